#include "hwtests/connection/RadioJoinWait.h"

#include <utility>

#include "os/Clock.h"

void RadioJoinWait::start(std::function<bool()> joined, std::function<void(bool)> done) {
    joined_ = std::move(joined);
    done_ = std::move(done);
    since_ = os::Clock::shared().now();
    // The timer belongs to this object; the screen owning it stops it before it goes.
    timer_ = os::Timer::repeating(kPoll, [this](os::Timer&) { poll(); });
    poll();
}

void RadioJoinWait::poll() {
    if (!timer_.isValid()) return;
    const bool joined = joined_();
    if (!joined && os::Clock::shared().now() - since_ < kSeconds) return;
    timer_.reset();
    auto done = std::move(done_);
    done(joined);
}
