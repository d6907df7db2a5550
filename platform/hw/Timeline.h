#pragma once
// Scripted changes on the main run loop's clock, cancelled together when a device reloads.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace os {
class Timer;
}

namespace hw {

class Timeline {
  public:
    Timeline() = default;
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Runs `action` on main `after` clock seconds from now.
    void add(double after, std::function<void()> action);
    void cancel();

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<os::Timer>> timers_;
};

}  // namespace hw
