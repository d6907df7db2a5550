#pragma once
// One-shot and repeating timers on the main run loop. A repeating timer that falls several periods
// behind fires once and is re-armed for its next slot. An owner holds its timer in a TimerSlot,
// which invalidates it when the owner goes, so a callback never outlives what it works on.
#include <functional>
#include <memory>

#include "os/CallSite.h"

namespace os {

class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Callback = std::function<void(Timer&)>;

    // Schedule on the main run loop, which keeps the timer alive while it is valid. `where` names
    // the timer while it is pending.
    static std::shared_ptr<Timer> once(double interval, Callback callback,
                                       CallSite where = CallSite::current());
    static std::shared_ptr<Timer> repeating(double interval, Callback callback,
                                            CallSite where = CallSite::current());
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback,
                                            CallSite where = CallSite::current());

    void invalidate();  // safe inside its own callback
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }
    double fireDate() const { return due_; }
    const CallSite& origin() const { return origin_; }  // where it was scheduled
    void fire();  // fires now; a one-shot timer is then invalid

    Timer(double interval, bool repeats, Callback callback, CallSite where = CallSite::current());

  private:
    friend class RunLoop;
    void fireFromLoop();

    double interval_;
    bool repeats_;
    Callback callback_;
    CallSite origin_;
    bool valid_ = true;
    double due_ = 0;
    std::shared_ptr<Timer> self_;  // kept while scheduled
};

// The timer of an owner: reassigning it, reset() and destruction invalidate the timer it held.
// Move-only, as two owners of one timer would cancel each other's.
class TimerSlot {
  public:
    TimerSlot() = default;
    explicit TimerSlot(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}
    ~TimerSlot() { reset(); }
    TimerSlot(TimerSlot&& other) noexcept : timer_(std::move(other.timer_)) {}
    TimerSlot& operator=(TimerSlot&& other) noexcept;
    TimerSlot& operator=(std::shared_ptr<Timer> timer);
    TimerSlot(const TimerSlot&) = delete;
    TimerSlot& operator=(const TimerSlot&) = delete;

    // Invalidates the timer held, if any, and lets go of it.
    void reset();
    // Whether it holds a timer that will still fire.
    bool isValid() const { return timer_ && timer_->isValid(); }
    explicit operator bool() const { return timer_ != nullptr; }
    Timer* get() const { return timer_.get(); }
    Timer* operator->() const { return timer_.get(); }
    const std::shared_ptr<Timer>& shared() const { return timer_; }

  private:
    std::shared_ptr<Timer> timer_;
};

}  // namespace os
