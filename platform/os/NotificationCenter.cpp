#include "os/NotificationCenter.h"

#include <algorithm>

#include "os/EnvironmentSlot.h"

namespace os {

NotificationCenter& NotificationCenter::defaultCenter() {
    return os::shared<NotificationCenter>();
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name,
                                                          const void* object, Handler handler) {
    auto observer = std::make_shared<Observer>(Observer{name, object, std::move(handler)});
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

void NotificationCenter::removeObserver(const Token& token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::weak_ptr<Observer>& o) {
        auto alive = o.lock();
        return !alive || alive == token;
    });
    if (token) static_cast<Observer*>(token.get())->handler = nullptr;
}

void NotificationCenter::post(const std::string& name, const void* object, Value userInfo) {
    Notification notification{name, object, std::move(userInfo)};
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const std::weak_ptr<Observer>& o) { return o.expired(); });
        for (const auto& weak : observers_) {
            auto observer = weak.lock();
            if (!observer) continue;
            if (!observer->name.empty() && observer->name != name) continue;
            if (observer->object && observer->object != object) continue;
            targets.push_back(std::move(observer));
        }
    }
    // Handlers run outside the lock so they may add or remove observers.
    for (const auto& observer : targets) {
        auto handler = observer->handler;
        if (handler) handler(notification);
    }
}

void NotificationCenter::removeAll() {
    std::lock_guard lock(mutex_);
    observers_.clear();
}

}  // namespace os
