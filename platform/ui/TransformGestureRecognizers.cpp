/*
 * Turns the movement of two fingers into one number, which the pinch and rotation classes define
 * through measure, pastThreshold and restingValue. The base class records where the pair started,
 * measures each move against that start and drives the gesture's state. The reported value is
 * base_ plus current_, so setValue can rebase it in mid-gesture.
 */
#include "ui/TransformGestureRecognizers.h"

#include <cmath>
#include <numbers>

namespace ui {

// ---- two fingers --------------------------------------------------------------------------------

bool TwoFingerGestureRecognizer::pair(Point& a, Point& b) const {
    // The map is sorted by identifier, so the same two fingers come out in the same order on each
    // call.
    if (points_.size() < 2) return false;
    auto it = points_.begin();
    a = it->second;
    b = (++it)->second;
    return true;
}

void TwoFingerGestureRecognizer::startPair() {
    tracking_ = pair(startA_, startB_);
    current_ = 0;
    samples_.clear();
}

void TwoFingerGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    // A further finger does not restart a pair already being tracked.
    if (!tracking_ && points_.size() >= 2) {
        startPair();
        samples_.push_back({event.timestamp, value()});
    }
}

void TwoFingerGestureRecognizer::touchesMoved(const Touches& touches, const Event& event) {
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    Point a, b;
    if (!tracking_ || !pair(a, b)) return;
    // Must run before pastThreshold: the pinch's measure stores the starting distance that its
    // threshold reads.
    const double m = measure(startA_, startB_, a, b);
    while (!samples_.empty() && event.timestamp - samples_.front().time > 0.1) samples_.pop_front();
    if (state() == State::Possible) {
        if (!pastThreshold(m)) return;
        base_ = restingValue();
        // The first value includes the movement that passed the threshold: fingers going from 100
        // to 110 points apart begin at scale 1.1.
        current_ = m - restingValue();
        samples_.push_back({event.timestamp, value()});
        setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        current_ = m - restingValue();
        // Recorded before the state changes, so a handler reading the velocity gets this move too.
        samples_.push_back({event.timestamp, value()});
        setState(State::Changed);
    }
}

void TwoFingerGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    for (const Touch& t : touches) points_.erase(t.identifier);
    if (points_.size() >= 2) return;
    tracking_ = false;
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible && points_.empty())
        setState(State::Failed);
}

void TwoFingerGestureRecognizer::touchesCancelled(const Touches& touches, const Event&) {
    for (const Touch& t : touches) points_.erase(t.identifier);
    // One cancelled touch ends the tracking, even if other fingers stay down.
    tracking_ = false;
    if (state() == State::Began || state() == State::Changed)
        setState(State::Cancelled);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void TwoFingerGestureRecognizer::reset() {
    points_.clear();
    samples_.clear();
    tracking_ = false;
    base_ = restingValue();
    current_ = 0;
}

double TwoFingerGestureRecognizer::currentVelocity() const {
    // One sample has no span to divide by. From 1.0 to 1.2 in 0.1 seconds gives 2 per second.
    if (samples_.size() < 2) return 0;
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const double dt = last.time - first.time;
    return dt > 0 ? (last.value - first.value) / dt : 0;
}

void TwoFingerGestureRecognizer::setValue(double v) {
    // The next moves count on from `v`, as after a reset of the start.
    base_ = v;
    current_ = 0;
    Point a, b;
    if (tracking_ && pair(a, b)) {
        startA_ = a;
        startB_ = b;
    }
    // Older samples were counted from the former base, and mixing them in would show the jump as
    // speed.
    samples_.clear();
}

// ---- pinch --------------------------------------------------------------------------------------

PinchGestureRecognizer::PinchGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
    // base_ starts at 0, so this makes scale() read 1 before any gesture.
    setValue(1);
}

double PinchGestureRecognizer::measure(Point a0, Point b0, Point a, Point b) const {
    const double d0 = std::hypot(b0.x - a0.x, b0.y - a0.y);
    startDistance_ = d0;
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    // Fingers that started on the same point have no ratio, so the scale stays at rest.
    return d0 > 0 ? d / d0 : 1;
}

bool PinchGestureRecognizer::pastThreshold(double value) const {
    // Turns the ratio back into points: from 100 apart, 1.05 is 5 points and too little, while 1.1
    // is 10 and enough.
    return std::fabs(value - 1) * startDistance_ >= kHysteresis;
}

// ---- rotation -----------------------------------------------------------------------------------

RotationGestureRecognizer::RotationGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
    setValue(0);
}

// The difference of two atan2 angles can pass half a turn, so it is wrapped: from 170 to -170
// degrees gives -340, which becomes 20.
double RotationGestureRecognizer::measure(Point a0, Point b0, Point a, Point b) const {
    // Screen y grows downwards, so a positive angle turns clockwise as seen.
    double turn = std::atan2(b.y - a.y, b.x - a.x) - std::atan2(b0.y - a0.y, b0.x - a0.x);
    while (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    while (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    return turn;
}

bool RotationGestureRecognizer::pastThreshold(double value) const {
    // Either direction counts; 0.07 radians is about 4 degrees.
    return std::fabs(value) >= kHysteresis;
}

}  // namespace ui
