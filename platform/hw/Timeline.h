#pragma once
// Scripted changes on the main run loop's clock, cancelled together when a device reloads.
#include <functional>
#include <mutex>
#include <vector>

#include "os/CallSite.h"
#include "os/Timer.h"

namespace hw {

class Timeline {
  public:
    Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Runs `action` on main `after` clock seconds from now; `where` names it while it is pending.
    void add(double after, std::function<void()> action,
             os::CallSite where = os::CallSite::current());
    void cancel();

  private:
    std::mutex mutex_;
    std::vector<os::TimerSlot> timers_;
};

}  // namespace hw
