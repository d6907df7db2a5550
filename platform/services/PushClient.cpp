/*
 * Keeps the push client's settings, tags and permission state, and simulates the prompt. The first
 * prompt waits for a scripted answer on the main run loop, requests made meanwhile queue behind
 * it, and later ones get the stored answer. Starting the client normally triggers that prompt.
 * Completions and the opened handler run on the main run loop with the mutex released.
 */
#include "services/PushClient.h"

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"

namespace services {

namespace {
// How long the simulated user takes to answer the prompt.
constexpr double kAnswerDelay = 0.5;
}  // namespace

PushClient& PushClient::shared() {
    return os::shared<PushClient>();
}

void PushClient::initWithLaunchOptions(const os::Value&, const std::string& appId,
                                       OpenedHandler handler, const os::Value& settings) {
    bool autoPrompt;
    {
        std::lock_guard lock(mutex_);
        initialized_ = true;
        appId_ = appId;
        // Settings that are not an object are replaced by an empty one, so the lookup below falls
        // back to prompting.
        settings_ = settings.is_object() ? settings : os::Value::object();
        handler_ = handler ? std::make_shared<OpenedHandler>(std::move(handler)) : nullptr;
        autoPrompt = os::boolValue(settings_.value(kSettingAutoPrompt, os::Value(true)));
    }
    os::SystemLog::shared().write("Push: started for " + appId);
    // Must come after the lock is released, since the prompt takes the same mutex, which is not
    // recursive.
    if (autoPrompt) promptForPushNotifications(nullptr);
}

bool PushClient::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::string PushClient::appId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

os::Value PushClient::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void PushClient::setInFocusDisplayType(int type) {
    std::lock_guard lock(mutex_);
    displayType_ = type;
}

int PushClient::inFocusDisplayType() const {
    std::lock_guard lock(mutex_);
    return displayType_;
}

void PushClient::sendTags(const os::Value& tags) {
    if (!tags.is_object()) return;
    std::lock_guard lock(mutex_);
    // Overwrites key by key: {a: 1, b: 2} followed by {b: 3} leaves {a: 1, b: 3}.
    for (const auto& [key, value] : tags.items()) tags_[key] = value;
}

os::Value PushClient::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

void PushClient::promptForPushNotifications(std::function<void(bool accepted)> completion) {
    std::unique_lock lock(mutex_);
    if (permission_) {
        bool accepted = *permission_;
        lock.unlock();
        // Posted even though the answer is known, so a completion never runs inside the caller's
        // own call.
        if (completion) os::RunLoop::main().post([completion, accepted] { completion(accepted); });
        return;
    }
    if (completion) waiting_.push_back(std::move(completion));
    // One prompt serves everyone who asks while it is open: three calls in that time count as one
    // prompt and get three completions.
    if (prompting_) return;
    prompting_ = true;
    ++prompts_;
    uint64_t generation = generation_;
    lock.unlock();
    os::RunLoop::main().postAfter(kAnswerDelay, [this, generation] {
        std::vector<std::function<void(bool)>> waiting;
        bool accepted;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_) return;
            prompting_ = false;
            // The answer is read when the delay ends, so setPermissionAnswer still counts while
            // the prompt is open. Afterwards the stored permission holds until a reset.
            permission_ = answer_;
            accepted = answer_;
            // Takes the queue out under the lock and runs it outside, so a completion may prompt
            // again without deadlock.
            waiting.swap(waiting_);
        }
        for (auto& done : waiting) done(accepted);
    });
}

std::optional<bool> PushClient::permission() const {
    std::lock_guard lock(mutex_);
    return permission_;
}

int PushClient::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

void PushClient::setEmail(const std::string& email) {
    std::lock_guard lock(mutex_);
    email_ = email;
}

std::string PushClient::email() const {
    std::lock_guard lock(mutex_);
    return email_;
}

void PushClient::setPermissionAnswer(bool accept) {
    std::lock_guard lock(mutex_);
    answer_ = accept;
}

void PushClient::openNotification(const os::Value& payload) {
    std::shared_ptr<OpenedHandler> handler;
    {
        std::lock_guard lock(mutex_);
        // Sharing the handler keeps it alive for the posted call, even if a reset or a new start
        // replaces it first.
        handler = handler_;
    }
    if (!handler) return;
    os::RunLoop::main().post([handler, payload] { (*handler)(payload); });
}

void PushClient::reset() {
    std::lock_guard lock(mutex_);
    initialized_ = false;
    appId_.clear();
    settings_ = os::Value::object();
    handler_.reset();
    displayType_ = kDisplayAlert;
    tags_ = os::Value::object();
    permission_.reset();
    answer_ = true;
    prompting_ = false;
    prompts_ = 0;
    // Completions still waiting are discarded without being called.
    waiting_.clear();
    email_.clear();
    // With prompting_ cleared, a new prompt can open before the old timer fires. The new number
    // makes the old timer leave without answering the new prompt early.
    ++generation_;
}

}  // namespace services
