#include "hw/Timeline.h"

#include "os/Timer.h"

namespace hw {

Timeline::~Timeline() {
    cancel();
}

void Timeline::add(double after, std::function<void()> action) {
    auto timer = os::Timer::scheduled(after < 0 ? 0 : after, false,
                                      [action = std::move(action)](os::Timer&) { action(); });
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [](const auto& t) { return !t->isValid(); });
    timers_.push_back(std::move(timer));
}

void Timeline::cancel() {
    std::vector<std::shared_ptr<os::Timer>> timers;
    {
        std::lock_guard lock(mutex_);
        timers.swap(timers_);
    }
    for (auto& timer : timers) timer->invalidate();
}

}  // namespace hw
