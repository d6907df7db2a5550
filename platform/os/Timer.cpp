#include "os/Timer.h"

#include <cmath>

#include "os/Clock.h"
#include "os/RunLoop.h"

namespace os {

Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(interval > 0 ? interval : 0), repeats_(repeats), callback_(std::move(callback)) {
    // A repeating timer needs a positive period, or it would fire in a tight loop.
    if (repeats_ && interval_ <= 0) interval_ = 0.0001;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback));
    timer->self_ = timer;
    RunLoop::main().scheduleTimer(timer, Clock::shared().now() + timer->interval_);
    return timer;
}

void Timer::invalidate() {
    valid_ = false;
    callback_ = nullptr;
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

}  // namespace os
