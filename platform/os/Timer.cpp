#include "os/Timer.h"

#include <cmath>
#include <utility>

#include "os/Clock.h"
#include "os/RunLoop.h"

namespace os {

Timer::Timer(double interval, bool repeats, Callback callback, CallSite where)
    : interval_(interval > 0 ? interval : 0),
      repeats_(repeats),
      callback_(std::move(callback)),
      origin_(where) {
    // A repeating timer needs a positive period, or it would fire in a tight loop.
    if (repeats_ && interval_ <= 0) interval_ = 0.0001;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback,
                                        CallSite where) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback), where);
    timer->self_ = timer;
    RunLoop::main().scheduleTimer(timer, Clock::shared().now() + timer->interval_);
    return timer;
}

std::shared_ptr<Timer> Timer::once(double interval, Callback callback, CallSite where) {
    return scheduled(interval, false, std::move(callback), where);
}

std::shared_ptr<Timer> Timer::repeating(double interval, Callback callback, CallSite where) {
    return scheduled(interval, true, std::move(callback), where);
}

void Timer::invalidate() {
    valid_ = false;
    // Settle the state first: the callback's captures may reach this timer again as they go, and
    // letting go of self_ may end the timer itself.
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    std::shared_ptr<Timer> self = std::move(self_);
    self_.reset();
}

void Timer::fire() {
    if (!valid_) return;
    auto keep = shared_from_this();
    if (callback_) {
        auto callback = callback_;  // the callback may invalidate (and so clear) itself
        callback(*this);
    }
    if (!repeats_) invalidate();
}

void Timer::fireFromLoop() {
    if (!valid_) return;
    auto keep = shared_from_this();
    double due = due_;
    fire();
    if (valid_ && repeats_) {
        // Missed periods are dropped: fire once, then re-arm for the next slot after now.
        double now = Clock::shared().now();
        double next = due + interval_;
        if (next <= now) next = due + interval_ * (std::floor((now - due) / interval_) + 1);
        RunLoop::main().scheduleTimer(keep, next);
    }
}

TimerSlot& TimerSlot::operator=(TimerSlot&& other) noexcept {
    if (this != &other) *this = std::move(other.timer_);
    return *this;
}

TimerSlot& TimerSlot::operator=(std::shared_ptr<Timer> timer) {
    if (timer == timer_) return *this;
    // The slot holds the new timer before the old one lets go of its callback, which may reach
    // the owner (and so this slot) as it goes.
    std::shared_ptr<Timer> old = std::exchange(timer_, std::move(timer));
    if (old) old->invalidate();
    return *this;
}

void TimerSlot::reset() {
    std::shared_ptr<Timer> old = std::move(timer_);
    timer_.reset();
    if (old) old->invalidate();
}

}  // namespace os
