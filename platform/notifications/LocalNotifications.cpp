/*
 * Holds notifications until their fire date and records what became of them.
 * scheduleLocalNotification() stores each with a timer; the timer calls fire(), which takes the
 * entry out and passes it to deliver(), and presentLocalNotificationNow() goes there directly. The
 * application state at that moment decides between receiver and banner. mutex_ guards the
 * containers and the receiver pointer, and is not held while the receiver runs, so a receiver may
 * call back into the center.
 */
#include "notifications/LocalNotifications.h"

#include <algorithm>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "services/PushClient.h"
#include "ui/Application.h"

namespace notifications {

LocalNotificationCenter& LocalNotificationCenter::shared() {
    return os::shared<LocalNotificationCenter>();
}

void LocalNotificationCenter::scheduleLocalNotification(const NotificationRef& notification) {
    if (!notification) return;
    const double wait = std::max(0.0, notification->fireDate - os::Clock::shared().now());
    const LocalNotification* key = notification.get();
    os::TimerSlot timer(os::Timer::once(wait, [this, key](os::Timer&) { fire(key); }));
    std::lock_guard lock(mutex_);
    // Drops an earlier place in the list, so that rescheduling leaves one entry, at the end; the
    // map entry with its timer is replaced likewise.
    std::erase(order_, notification);
    order_.push_back(notification);
    scheduled_[key] = {notification, std::move(timer)};
}

void LocalNotificationCenter::presentLocalNotificationNow(const NotificationRef& notification) {
    if (notification) deliver(notification);
}

void LocalNotificationCenter::cancelLocalNotification(const NotificationRef& notification) {
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        auto it = scheduled_.find(notification.get());
        if (it == scheduled_.end()) return;
        pending = std::move(it->second);
        scheduled_.erase(it);
        std::erase(order_, notification);
    }
    // The slot invalidates the timer as it goes, outside the lock.
}

void LocalNotificationCenter::cancelAllLocalNotifications() {
    // Declared before the lock, so it is destroyed after the lock is released and the timers go
    // outside it.
    std::map<const LocalNotification*, Pending> pending;
    std::lock_guard lock(mutex_);
    pending.swap(scheduled_);
    order_.clear();
}

std::vector<NotificationRef> LocalNotificationCenter::scheduledLocalNotifications() const {
    std::lock_guard lock(mutex_);
    return order_;
}

void LocalNotificationCenter::setReceiver(Receiver receiver) {
    std::lock_guard lock(mutex_);
    // Held by shared pointer so that deliver() can copy it under the lock and call it afterwards,
    // even if another receiver is set meanwhile.
    receiver_ = receiver ? std::make_shared<Receiver>(std::move(receiver)) : nullptr;
}

std::vector<LocalNotificationCenter::Delivery> LocalNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

void LocalNotificationCenter::fire(const LocalNotification* key) {
    NotificationRef notification;
    {
        std::lock_guard lock(mutex_);
        auto it = scheduled_.find(key);
        // The entry is gone when a cancellation came before the timer's callback took the lock.
        if (it == scheduled_.end()) return;
        notification = it->second.notification;
        // Invalidating the timer from its own callback is safe.
        scheduled_.erase(it);
        std::erase(order_, notification);
    }
    deliver(notification);
}

void LocalNotificationCenter::deliver(const NotificationRef& notification) {
    Delivery delivery{notification, os::Clock::shared().now()};
    const bool active =
        ui::Application::shared().applicationState() == ui::ApplicationState::Active;
    std::shared_ptr<Receiver> receiver;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
    }
    if (active) {
        delivery.handedToApp = receiver != nullptr;
    } else {
        // A permission without a value counts as not allowed. The delivery is recorded below even
        // when it was not shown.
        delivery.shown = !notification->alertBody.empty() &&
                         services::PushClient::shared().permission().value_or(false);
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the receiver runs, so a receiver that calls delivered() finds it.
        delivered_.push_back(delivery);
    }
    if (delivery.handedToApp) (*receiver)(*notification);
}

bool LocalNotificationCenter::openDelivered(size_t index) {
    NotificationRef notification;
    std::shared_ptr<Receiver> receiver;
    {
        std::lock_guard lock(mutex_);
        if (index >= delivered_.size() || !delivered_[index].shown) return false;
        notification = delivered_[index].notification;
        receiver = receiver_;
    }
    auto& app = ui::Application::shared();
    if (app.applicationState() == ui::ApplicationState::Background) app.enterForeground();
    // The state is read again, so an app that enterForeground() left inactive goes on to active
    // here.
    if (app.applicationState() == ui::ApplicationState::Inactive) app.becomeActive();
    if (receiver) (*receiver)(*notification);
    return true;
}

}  // namespace notifications
