#pragma once
// The push notification client of the hosted push service: started with an application identifier
// and settings, device tags, the permission prompt (the user's answer is scripted), the user's
// e-mail, and the handler for an opened notification, which tests trigger with a payload.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Value.h"

namespace services {

class PushClient {
  public:
    using OpenedHandler = std::function<void(const os::Value& payload)>;

    // Settings keys.
    static constexpr const char* kSettingAutoPrompt =
        "autoPrompt";  // prompt at start (default true)
    // In-focus display types.
    static constexpr int kDisplayNone = 0, kDisplayAlert = 1, kDisplayNotification = 2;

    static PushClient& shared();

    PushClient() = default;  // made by the environment

    void initWithLaunchOptions(const os::Value& launchOptions, const std::string& appId,
                               OpenedHandler handler, const os::Value& settings);
    bool isInitialized() const;
    std::string appId() const;
    os::Value settings() const;

    void setInFocusDisplayType(int type);
    int inFocusDisplayType() const;

    // Tags are merged into what was sent before.
    void sendTags(const os::Value& tags);
    os::Value tags() const;

    // Asks the user once; later calls answer with the first answer. The completion runs on main.
    void promptForPushNotifications(std::function<void(bool accepted)> completion);
    std::optional<bool> permission() const;
    int prompts() const;

    void setEmail(const std::string& email);
    std::string email() const;

    // Scripting: the user's answer to the prompt (default: accepts) and an opened notification.
    void setPermissionAnswer(bool accept);
    void openNotification(const os::Value& payload);

    void reset();

  private:
    mutable std::mutex mutex_;
    bool initialized_ = false;
    std::string appId_;
    os::Value settings_ = os::Value::object();
    std::shared_ptr<OpenedHandler> handler_;
    int displayType_ = kDisplayAlert;
    os::Value tags_ = os::Value::object();
    std::optional<bool> permission_;
    bool answer_ = true;
    bool prompting_ = false;
    int prompts_ = 0;
    std::vector<std::function<void(bool)>> waiting_;
    std::string email_;
    uint64_t generation_ = 0;  // a reset drops a prompt still on screen
};

}  // namespace services
