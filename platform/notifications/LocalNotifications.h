#pragma once
// Local notifications: the app schedules one for a fire date and may cancel it before; at its fire
// date on the run loop's clock it is delivered. While the app is active it goes to the app's
// receiver (the app delegate's handler) and is not shown; otherwise it is shown to the user, when
// the user allows notifications. The shared instance belongs to the platform environment.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/Timer.h"
#include "os/Value.h"

namespace notifications {

inline constexpr const char* kDefaultSoundName = "DefaultNotificationSound";

struct LocalNotification {
    double fireDate = 0;    // clock seconds since 1970
    std::string timeZone;   // the zone the fire date was set in; empty: none
    std::string alertBody;  // empty: nothing is shown
    std::string alertAction;
    bool hasAction = true;
    std::string soundName;  // kDefaultSoundName, a file name, or empty for silence
    int applicationIconBadgeNumber = 0;
    os::Value userInfo;
};
using NotificationRef = std::shared_ptr<const LocalNotification>;

class LocalNotificationCenter {
  public:
    struct Delivery {
        NotificationRef notification;
        double at = 0;             // clock time it fired
        bool shown = false;        // as a banner, with its sound
        bool handedToApp = false;  // the receiver had it (the app was active)
    };
    using Receiver = std::function<void(const LocalNotification&)>;

    static LocalNotificationCenter& shared();
    LocalNotificationCenter() = default;  // made by the environment

    // Fires at its date (at once when that has passed). Scheduling the same one again moves it.
    void scheduleLocalNotification(const NotificationRef& notification);
    void presentLocalNotificationNow(const NotificationRef& notification);
    // Only a notification not yet fired can be cancelled.
    void cancelLocalNotification(const NotificationRef& notification);
    void cancelAllLocalNotifications();
    std::vector<NotificationRef> scheduledLocalNotifications() const;

    void setReceiver(Receiver receiver);
    std::vector<Delivery> delivered() const;
    // The user taps a shown notification: a running app comes to the front, and the receiver has
    // it (as the app's launch would, when it was not running).
    bool openDelivered(size_t index);

  private:
    void fire(const LocalNotification* key);
    void deliver(const NotificationRef& notification);

    mutable std::mutex mutex_;
    struct Pending {
        NotificationRef notification;
        os::TimerSlot timer;
    };
    std::map<const LocalNotification*, Pending> scheduled_;
    std::vector<NotificationRef> order_;  // scheduling order, for the list
    std::vector<Delivery> delivered_;
    std::shared_ptr<Receiver> receiver_;
};

}  // namespace notifications
