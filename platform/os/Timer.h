#pragma once
// One-shot and repeating timers on the main run loop. A repeating timer that falls several periods
// behind fires once and is re-armed for its next slot.
#include <functional>
#include <memory>

namespace os {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules on the main run loop. The loop keeps the timer alive while it is valid.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);

    void invalidate();  // safe inside its own callback
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }
    double fireDate() const { return due_; }
    void fire();  // fires now; a one-shot timer is then invalid

    Timer(double interval, bool repeats, Callback callback);

private:
    friend class RunLoop;
    void fireFromLoop();

    double interval_;
    bool repeats_;
    Callback callback_;
    bool valid_ = true;
    double due_ = 0;
    std::shared_ptr<Timer> self_;  // kept while scheduled
};

}  // namespace os
