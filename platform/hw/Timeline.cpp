/*
 * Each add() starts a one-shot timer and keeps its slot, so that cancel() can drop them all
 * together.
 */
#include "hw/Timeline.h"

namespace hw {

void Timeline::add(double after, std::function<void()> action, os::CallSite where) {
    os::TimerSlot timer(os::Timer::once(
        after < 0 ? 0 : after, [action = std::move(action)](os::Timer&) { action(); }, where));
    std::lock_guard lock(mutex_);
    // Slots that are no longer valid go here, which keeps the list from growing with every add().
    std::erase_if(timers_, [](const os::TimerSlot& t) { return !t.isValid(); });
    timers_.push_back(std::move(timer));
}

void Timeline::cancel() {
    std::vector<os::TimerSlot> timers;  // invalidated as they go, outside the lock
    std::lock_guard lock(mutex_);
    timers.swap(timers_);
}

}  // namespace hw
