/*
 * Holds the device's network status under a mutex and hands it to one handler through the main run
 * loop. A status being set passes the path filter, is stored, and goes to report() only if it
 * differs from the stored one while monitoring is on. Posted reports carry the generation they
 * were made under; starting, stopping and resetting advance it, which voids those still queued.
 * Filter and handler run with the mutex released, so they can query this object without deadlock.
 */
#include "net/Reachability.h"

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "os/Timer.h"

namespace net {

std::string_view statusName(NetworkStatus status) {
    switch (status) {
        case NetworkStatus::NotReachable:
            return "none";
        case NetworkStatus::ReachableViaWWAN:
            return "cellular";
        case NetworkStatus::ReachableViaWiFi:
            return "wifi";
        case NetworkStatus::Unknown:
            break;
    }
    return "unknown";
}

std::optional<NetworkStatus> statusFromName(std::string_view name) {
    if (name == "none") return NetworkStatus::NotReachable;
    if (name == "cellular") return NetworkStatus::ReachableViaWWAN;
    if (name == "wifi") return NetworkStatus::ReachableViaWiFi;
    if (name == "unknown") return NetworkStatus::Unknown;
    return std::nullopt;
}

Reachability& Reachability::shared() {
    return os::shared<Reachability>();
}

void Reachability::setStatusChangeHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    // Held by shared pointer so that a report can copy the pointer under the lock and call the
    // handler after releasing it, even if it is replaced meanwhile. An empty function is stored as
    // null.
    handler_ = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
}

void Reachability::startMonitoring() {
    NetworkStatus status;
    {
        std::lock_guard lock(mutex_);
        // A second start changes nothing and posts no further report.
        if (monitoring_) return;
        monitoring_ = true;
        ++generation_;
        status = status_;
    }
    report(status);
}

void Reachability::stopMonitoring() {
    std::lock_guard lock(mutex_);
    monitoring_ = false;
    ++generation_;
}

bool Reachability::isMonitoring() const {
    std::lock_guard lock(mutex_);
    return monitoring_;
}

NetworkStatus Reachability::currentStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

bool Reachability::isReachable() const {
    auto status = currentStatus();
    return status == NetworkStatus::ReachableViaWiFi || status == NetworkStatus::ReachableViaWWAN;
}

bool Reachability::isReachableViaWiFi() const {
    return currentStatus() == NetworkStatus::ReachableViaWiFi;
}

bool Reachability::isReachableViaWWAN() const {
    return currentStatus() == NetworkStatus::ReachableViaWWAN;
}

void Reachability::setPathFilter(PathFilter filter) {
    std::lock_guard lock(mutex_);
    filter_ = filter ? std::make_shared<PathFilter>(std::move(filter)) : nullptr;
}

void Reachability::refresh() {
    NetworkStatus wanted;
    {
        std::lock_guard lock(mutex_);
        // Takes the status before filtering, not status_: if the filter turned Wi-Fi into
        // NotReachable, Wi-Fi is still remembered here and comes back once the filter allows it.
        wanted = wanted_;
    }
    setStatus(wanted);
}

void Reachability::setStatus(NetworkStatus wanted) {
    std::shared_ptr<PathFilter> filter;
    {
        std::lock_guard lock(mutex_);
        wanted_ = wanted;
        filter = filter_;
    }
    // Called outside the lock: the filter asks the device, which has locks of its own.
    const NetworkStatus status = filter ? (*filter)(wanted) : wanted;
    bool changed;
    {
        std::lock_guard lock(mutex_);
        changed = status_ != status;
        // Stored even when nobody is monitoring, so a later startMonitoring() reports the latest
        // status.
        status_ = status;
        changed = changed && monitoring_;
    }
    if (changed) report(status);
}

void Reachability::report(NetworkStatus status) {
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    os::RunLoop::main().post([this, status, generation] {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(mutex_);
            // Both tests run at delivery time. After a stop and a quick restart monitoring_ is
            // true again, but the generation has moved on by two, so only the restart's own report
            // gets through.
            if (generation != generation_ || !monitoring_) return;
            handler = handler_;
        }
        if (handler) (*handler)(status);
    });
}

// The caller must already hold mutex_; it is not recursive, so it cannot be locked again here.
void Reachability::cancelTimelineLocked() {
    timeline_.clear();
}

void Reachability::setTimeline(const std::vector<Change>& changes) {
    std::vector<os::TimerSlot> timers;
    for (const Change& change : changes) {
        NetworkStatus status = change.status;
        // Each delay counts from this call, not from the previous change: entries of 5 and 8 fire
        // after 5 and 8 seconds. Negative delays become 0.
        timers.emplace_back(os::Timer::once(change.after < 0 ? 0 : change.after,
                                            [this, status](os::Timer&) { setStatus(status); }));
    }
    std::lock_guard lock(mutex_);
    cancelTimelineLocked();
    timeline_ = std::move(timers);
}

void Reachability::reset() {
    std::lock_guard lock(mutex_);
    cancelTimelineLocked();
    status_ = NetworkStatus::ReachableViaWiFi;
    wanted_ = NetworkStatus::ReachableViaWiFi;
    handler_.reset();
    monitoring_ = false;
    ++generation_;
}

}  // namespace net
