#pragma once
// In-app notifications by name. Delivery is synchronous on the posting thread. An observation lasts
// as long as the token that addObserver returns is held.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/Value.h"

namespace os {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender's identity, or null
    Value userInfo;
};

class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::shared_ptr<void>;

    static NotificationCenter& defaultCenter();

    // Observes `name` (empty: every name) from `object` (null: any sender).
    [[nodiscard]] Token addObserver(const std::string& name, const void* object, Handler handler);
    void removeObserver(const Token& token);
    void post(const std::string& name, const void* object = nullptr, Value userInfo = nullptr);

    void removeAll();

  private:
    struct Observer {
        std::string name;
        const void* object;
        Handler handler;
    };
    std::mutex mutex_;
    std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace os
