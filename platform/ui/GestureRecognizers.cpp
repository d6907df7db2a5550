/*
 * Turns streams of touch events into taps, long presses, pans and swipes. Each recogniser keeps
 * window positions in maps keyed by touch identifier and moves its state from Possible to an
 * outcome, with long press and pan passing through Began and Changed on the way. Touches are
 * recorded on the way down, compared with their starting points as they move, and judged as they
 * lift; reset clears the records for the next attempt. Tap and long press also use one-shot
 * timers, whose callbacks hold only weak pointers and check the state again before acting.
 */
#include "ui/GestureRecognizers.h"

#include <cmath>

#include "os/Clock.h"
#include "os/Timer.h"
#include "ui/View.h"

namespace ui {

namespace {
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
// An empty map returns early, which avoids dividing by zero. Points (0,0) and (10,20) give (5,10).
Point centroidOf(const std::map<uint64_t, Point>& points) {
    Point c;
    if (points.empty()) return c;
    for (auto& [id, p] : points) c = c + p;
    return c * (1.0 / static_cast<double>(points.size()));
}
}  // namespace

// ---- tap ----------------------------------------------------------------------------------------

TapGestureRecognizer::TapGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

// The flag is cleared along with the timer because the timer callback tests it before failing the
// gesture.
void TapGestureRecognizer::stopWaiting() {
    waitingForNextTap_ = false;
    timer_.reset();
}

// The tap count restarts in every state, but only a Possible gesture becomes Failed, so an outcome
// already reached is not overwritten.
void TapGestureRecognizer::fail() {
    stopWaiting();
    taps_ = 0;
    if (state() == State::Possible) setState(State::Failed);
}

void TapGestureRecognizer::touchesBegan(const Touches& touches, const Event&) {
    // The next tap has started in time. The timer must stop here, or it could fail the gesture
    // while the finger is still down; taps_ is kept.
    if (waitingForNextTap_) stopWaiting();
    for (const Touch& t : touches) {
        starts_[t.identifier] = t.locationInWindow;
        down_.insert(t.identifier);
    }
    // down_ is empty by the time the tap is judged, so the largest number of fingers held together
    // is remembered separately.
    maxDown_ = std::max(maxDown_, down_.size());
    // Too many fingers fail at once; too few can only be known when they lift.
    if (down_.size() > static_cast<size_t>(touchesRequired_)) fail();
}

void TapGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    for (const Touch& t : touches) {
        auto it = starts_.find(t.identifier);
        // Distance is measured from where this finger went down, not from its last event, so slow
        // drift adds up. Exactly 10 is still allowed.
        if (it != starts_.end() && distance(it->second, t.locationInWindow) > kAllowableMovement)
            return fail();
    }
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    for (const Touch& t : touches) down_.erase(t.identifier);
    // Fingers of one tap may lift in separate events; only the last one completes it.
    if (!down_.empty()) return;
    if (maxDown_ != static_cast<size_t>(touchesRequired_)) return fail();
    ++taps_;
    maxDown_ = 0;
    starts_.clear();
    // With two taps required, the first lift makes taps_ 1 and starts the timer below; the second
    // makes it 2 and ends the gesture.
    if (taps_ >= tapsRequired_) {
        taps_ = 0;
        setState(State::Ended);
        return;
    }
    // Wait for the next tap; without it in time the gesture fails.
    waitingForNextTap_ = true;
    // A strong pointer in the callback would keep the recogniser alive for as long as its own
    // timer is pending.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = os::Timer::once(kTapInterval, [weak](os::Timer&) {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        if (!self || !self->waitingForNextTap_) return;
        self->timer_.reset();
        self->fail();
        // No touch event is being handled when the timer fires, so the callback asks for the reset
        // itself.
        self->resetIfFinished();
    });
}

void TapGestureRecognizer::touchesCancelled(const Touches&, const Event&) {
    fail();
}

void TapGestureRecognizer::reset() {
    starts_.clear();
    down_.clear();
    maxDown_ = 0;
    // Keeps taps_ and the running timer. Clearing them here would make a double tap start again
    // from zero after its first tap.
    if (waitingForNextTap_ && state() == State::Possible) return;  // between the taps
    stopWaiting();
    taps_ = 0;
}

// ---- long press ---------------------------------------------------------------------------------

LongPressGestureRecognizer::LongPressGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

void LongPressGestureRecognizer::stopTimer() {
    timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const Touches& touches, const Event&) {
    // Recorded before the state check, so fingers that arrive after the press has begun are
    // tracked too.
    for (const Touch& t : touches) starts_[t.identifier] = t.locationInWindow;
    if (state() != State::Possible) return;
    if (starts_.size() > static_cast<size_t>(touchesRequired_)) {
        stopTimer();
        setState(State::Failed);
        return;
    }
    // Timing starts when the last required finger lands: with two required, the duration counts
    // from the second one.
    if (starts_.size() == static_cast<size_t>(touchesRequired_)) {
        stopTimer();
        std::weak_ptr<GestureRecognizer> weak = weak_from_this();
        timer_ = os::Timer::once(minimumDuration_, [weak](os::Timer&) {
            auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
            if (!self) return;
            self->timer_.reset();
            // The state is tested again on firing, since the press may have been decided while the
            // timer was pending.
            if (self->state() == State::Possible && !self->starts_.empty())
                self->setState(State::Began);
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    // Once the press has begun, movement of any size is reported as a change; allowableMovement_
    // limits only the wait before it.
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
        return;
    }
    if (state() != State::Possible) return;
    for (const Touch& t : touches) {
        auto it = starts_.find(t.identifier);
        if (it != starts_.end() && distance(it->second, t.locationInWindow) > allowableMovement_) {
            stopTimer();
            setState(State::Failed);
            return;
        }
    }
}

// Lifting any one finger ends a press that has begun, even if others stay down. Before the timer
// fires, the same lift is a failure.
void LongPressGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    for (const Touch& t : touches) starts_.erase(t.identifier);
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        stopTimer();
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::touchesCancelled(const Touches& touches, const Event&) {
    for (const Touch& t : touches) starts_.erase(t.identifier);
    stopTimer();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Cancelled);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    starts_.clear();
}

// ---- pan ----------------------------------------------------------------------------------------

PanGestureRecognizer::PanGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

Point PanGestureRecognizer::centroid() const {
    return centroidOf(points_);
}

// Converting both the vector and the zero point and subtracting cancels the view's position,
// leaving only its axes. For an unscaled view at (100,50), (5,0) gives (-95,-50) - (-100,-50) =
// (5,0).
Point PanGestureRecognizer::toView(Point v, const View* in) {
    if (!in) return v;
    return in->convertPointFrom(v, nullptr) - in->convertPointFrom({0, 0}, nullptr);
}

Point PanGestureRecognizer::fromView(Point v, const View* in) {
    if (!in) return v;
    return in->convertPoint(v, nullptr) - in->convertPoint({0, 0}, nullptr);
}

Point PanGestureRecognizer::translationInView(const View* in) const {
    Point t = offset_;
    // After the last finger lifts, offset_ already holds the whole travel, so there is no centroid
    // to add.
    if (!points_.empty()) t = t + (centroid() - origin_);
    return toView(t, in);
}

// Taking the present centroid as the origin makes the given value the current translation. Old
// samples go, so velocity is measured afresh.
void PanGestureRecognizer::setTranslation(Point translation, const View* in) {
    offset_ = fromView(translation, in);
    origin_ = centroid();
    samples_.clear();
}

void PanGestureRecognizer::restartFrom(Point before) {
    // A finger joining or leaving moves the centroid; the translation carries on from where it was.
    offset_ = offset_ + (before - origin_);
    // With origin (0,0) and a finger at (20,0), a second landing at (60,0) moves the centroid to
    // (40,0). The offset becomes (20,0) and so does the origin difference lost, leaving the
    // translation at 20.
    origin_ = centroid();
}

Point PanGestureRecognizer::velocityInView(const View* in) const {
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    // Compares the clock with event timestamps, so both must count from the same time base.
    if (os::Clock::shared().now() - last.time > 0.1) return {};  // the finger has stopped
    const Sample* first = nullptr;
    // Takes the oldest sample within a tenth of a second of the last. With x = 0, 10, 40 at 0.00,
    // 0.05 and 0.12 s, it picks the second: 30 / 0.07, about 429 points per second. The small
    // tolerance admits a gap of exactly 0.1 despite rounding, and requiring a positive gap avoids
    // dividing by zero.
    for (const Sample& s : samples_)
        if (last.time - s.time <= 0.1 + 1e-9 && last.time - s.time > 0) {
            first = &s;
            break;
        }
    // With sparse events nothing may fall inside that window, so the nearest earlier sample serves
    // instead.
    if (!first) {
        for (auto it = samples_.rbegin(); it != samples_.rend(); ++it)
            if (last.time - it->time > 0) {
                first = &*it;
                break;
            }
    }
    if (!first) return {};
    double dt = last.time - first->time;
    Point v = (last.p - first->p) * (1.0 / dt);
    return toView(v, in);
}

void PanGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    // Must be read before the map changes; restartFrom needs the old centroid.
    Point before = centroid();
    bool hadPoints = !points_.empty();
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    if (state() == State::Possible && !hadPoints) {
        origin_ = centroid();
        offset_ = {};
        samples_.clear();
    } else {
        restartFrom(before);
    }
    samples_.push_back({event.timestamp, centroid()});
}

void PanGestureRecognizer::touchesMoved(const Touches& touches, const Event& event) {
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    Point c = centroid();
    // History is kept longer than the tenth of a second velocity looks at, which leaves older
    // samples for its fallback.
    while (!samples_.empty() && event.timestamp - samples_.front().time > 0.25)
        samples_.pop_front();
    if (!samples_.empty() && samples_.back().time == event.timestamp)
        samples_.back().p = c;
    else
        samples_.push_back({event.timestamp, c});
    int n = static_cast<int>(points_.size());
    if (state() == State::Possible) {
        // The finger limits only hold back the start; a pan that has begun is not checked against
        // them again.
        if (n < minTouches_ || n > maxTouches_) return;
        Point t = offset_ + (c - origin_);
        // The length counts, not each axis: (6,8) is exactly 10 and begins the pan.
        if (std::hypot(t.x, t.y) >= kHysteresis) setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    Point before = centroid();
    for (const Touch& t : touches) points_.erase(t.identifier);
    if (state() == State::Began || state() == State::Changed) {
        if (points_.empty()) {
            // Folds the final travel into offset_, so translationInView still answers correctly
            // once points_ is empty. The samples stay too, so velocity can be read at Ended.
            offset_ = offset_ + (before - origin_);
            origin_ = {};
            setState(State::Ended);
        } else {
            restartFrom(before);
            samples_.clear();  // the centroid jumped; speed counts afresh
        }
    } else if (state() == State::Possible && points_.empty()) {
        setState(State::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const Touches& touches, const Event&) {
    for (const Touch& t : touches) points_.erase(t.identifier);
    if (state() == State::Began || state() == State::Changed)
        setState(State::Cancelled);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void PanGestureRecognizer::reset() {
    points_.clear();
    samples_.clear();
    origin_ = offset_ = {};
}

// ---- swipe --------------------------------------------------------------------------------------

SwipeGestureRecognizer::SwipeGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

void SwipeGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    // The time limit runs from the first finger, not from the last one to join.
    if (starts_.empty()) startTime_ = event.timestamp;
    for (const Touch& t : touches) {
        starts_[t.identifier] = t.locationInWindow;
        points_[t.identifier] = t.locationInWindow;
    }
    maxDown_ = std::max(maxDown_, points_.size());
    if (maxDown_ > static_cast<size_t>(touchesRequired_) && state() == State::Possible)
        setState(State::Failed);
}

// Decides the swipe from the centroid's travel. While fingers are moving an unclear result leaves
// the state Possible; with `ending` set it becomes a failure.
void SwipeGestureRecognizer::check(bool ending) {
    if (state() != State::Possible) return;
    if (os::Clock::shared().now() - startTime_ > kMaximumDuration) {
        setState(State::Failed);
        return;
    }
    // More fingers may still join, so a short count is not a failure until the end.
    if (maxDown_ != static_cast<size_t>(touchesRequired_)) {
        if (ending) setState(State::Failed);
        return;
    }
    Point d = centroidOf(points_) - centroidOf(starts_);
    uint32_t dir = 0;
    // The other axis may have at most half the travel. (60,-20) is Right, as 20 <= 30; (60,-40)
    // matches nothing, as 40 > 30 and 40 is below the minimum distance. Positive y is Down.
    if (std::abs(d.x) >= kMinimumDistance && std::abs(d.y) <= std::abs(d.x) / 2)
        dir = d.x > 0 ? Right : Left;
    else if (std::abs(d.y) >= kMinimumDistance && std::abs(d.x) <= std::abs(d.y) / 2)
        dir = d.y > 0 ? Down : Up;
    // direction_ is a bit mask, so several directions can be accepted at once.
    if (dir && (dir & direction_))
        setState(State::Ended);
    else if (ending)
        setState(State::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    check(false);
}

void SwipeGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    for (const Touch& t : touches) points_[t.identifier] = t.locationInWindow;
    // The final positions are stored before this call, and the fingers are erased only after it,
    // because check reads both maps.
    check(points_.size() <= touches.size());  // the last finger decides
    for (const Touch& t : touches) {
        points_.erase(t.identifier);
        starts_.erase(t.identifier);
    }
}

void SwipeGestureRecognizer::touchesCancelled(const Touches&, const Event&) {
    if (state() == State::Possible) setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    starts_.clear();
    points_.clear();
    maxDown_ = 0;
}

}  // namespace ui
