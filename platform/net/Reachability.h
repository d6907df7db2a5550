#pragma once
// The reachability monitor: whether the device reaches the network through Wi-Fi, cellular or not
// at all. The simulated device sets the status (from its profile, a timeline on the clock, or a
// test); while monitoring, each change is reported on the main thread in a later turn of the run
// loop, never inside the call that started monitoring.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "os/Timer.h"

namespace net {

enum class NetworkStatus {
    Unknown = -1,
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2
};

std::string_view statusName(NetworkStatus status);  // "unknown", "none", "cellular", "wifi"
std::optional<NetworkStatus> statusFromName(std::string_view name);

class Reachability {
  public:
    using Handler = std::function<void(NetworkStatus)>;

    static Reachability& shared();

    Reachability() = default;  // made by the environment

    // The one status-change handler (replaces an earlier one).
    void setStatusChangeHandler(Handler handler);
    // Reports the current status once, then every change, until stopMonitoring().
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;

    NetworkStatus currentStatus() const;
    bool isReachable() const;
    bool isReachableViaWiFi() const;
    bool isReachableViaWWAN() const;

    // Device side. The path filter is the device's say on which paths exist (a dead radio gives
    // none): every status set passes through it, and refresh() passes the last one through again
    // after a radio died or was mended.
    using PathFilter = std::function<NetworkStatus(NetworkStatus)>;
    void setPathFilter(PathFilter filter);
    void refresh();
    void setStatus(NetworkStatus status);
    struct Change {
        double after;  // seconds of clock time from now
        NetworkStatus status;
    };
    // Schedules changes on the main run loop, replacing a timeline given before.
    void setTimeline(const std::vector<Change>& changes);
    // Wi-Fi, no handler, not monitoring, no timeline.
    void reset();

  private:
    void report(NetworkStatus status);
    void cancelTimelineLocked();

    mutable std::mutex mutex_;
    NetworkStatus status_ = NetworkStatus::ReachableViaWiFi;
    NetworkStatus wanted_ = NetworkStatus::ReachableViaWiFi;  // as set, before the filter
    std::shared_ptr<PathFilter> filter_;
    std::shared_ptr<Handler> handler_;
    bool monitoring_ = false;
    uint64_t generation_ = 0;  // reports posted under an older generation are dropped
    std::vector<os::TimerSlot> timeline_;
};

}  // namespace net
