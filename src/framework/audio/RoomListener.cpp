#include "framework/audio/RoomListener.h"

#include <algorithm>
#include <utility>

RoomListener::RoomListener(std::vector<CheckType> microphones, double interval, Hooks hooks,
                           Done done)
    : microphones_(std::move(microphones)),
      interval_(interval),
      hooks_(std::move(hooks)),
      done_(std::move(done)) {}

void RoomListener::start() {
    listenTo(0);
}

void RoomListener::listenTo(size_t index) {
    index_ = index;
    while (index_ < microphones_.size() && !hooks_.listenOn(microphones_[index_])) ++index_;
    if (index_ >= microphones_.size()) {
        timer_.reset();
        // Called last: the owner may start the tones, or end the check, from here.
        const Done done = done_;
        done(rooms_);
        return;
    }
    levels_.clear();
    // The timer is this listener's own: it ends with it, so `this` outlives every report.
    timer_ = os::Timer::repeating(interval_, [this](os::Timer&) { tick(); });
}

void RoomListener::tick() {
    if (hooks_.cancelled && hooks_.cancelled()) {
        timer_.reset();
        return;
    }
    levels_.push_back(hooks_.lastLevel());
    if (levels_.size() < kSettle + kHeard) return;
    rooms_[microphones_[index_]] = *std::max_element(levels_.begin() + kSettle, levels_.end());
    listenTo(index_ + 1);
}
