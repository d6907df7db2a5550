#pragma once
// The concrete recognisers: tap (taps and touches required), long press, pan (translation and
// velocity) and swipe (directions). Discrete ones (tap, swipe) end at once; continuous ones (long
// press, pan) begin, change and end.
#include <deque>
#include <memory>
#include <set>

#include "os/Timer.h"
#include "ui/GestureRecognizer.h"
#include "ui/Types.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
  public:
    explicit TapGestureRecognizer(Action action = {});

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = std::max(1, n); }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    // How long the next tap of a multi-tap may wait, and how far a finger may wander.
    static constexpr double kTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10;

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

  private:
    void fail();
    void stopWaiting();

    int tapsRequired_ = 1, touchesRequired_ = 1;
    int taps_ = 0;
    size_t maxDown_ = 0;
    std::map<uint64_t, Point> starts_;
    std::set<uint64_t> down_;
    bool waitingForNextTap_ = false;
    os::TimerSlot timer_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    explicit LongPressGestureRecognizer(Action action = {});

    double minimumPressDuration() const { return minimumDuration_; }
    void setMinimumPressDuration(double d) { minimumDuration_ = d; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double m) { allowableMovement_ = m; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

  private:
    void stopTimer();

    double minimumDuration_ = 0.5, allowableMovement_ = 10;
    int touchesRequired_ = 1;
    std::map<uint64_t, Point> starts_;
    os::TimerSlot timer_;
};

class PanGestureRecognizer : public GestureRecognizer {
  public:
    explicit PanGestureRecognizer(Action action = {});

    int minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(int n) { minTouches_ = std::max(1, n); }
    int maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(int n) { maxTouches_ = std::max(1, n); }

    // How far the touches move from where they went down before the pan begins.
    static constexpr double kHysteresis = 10;

    // How far the touches have moved since they went down (or since setTranslation), in `in`'s
    // coordinate directions (the window's when null).
    Point translationInView(const View* in) const;
    void setTranslation(Point translation, const View* in);
    // Points per second over the last tenth of a second of movement.
    Point velocityInView(const View* in) const;

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

  private:
    Point centroid() const;
    // A window-space vector expressed in `in`'s axes.
    static Point toView(Point vector, const View* in);
    static Point fromView(Point vector, const View* in);
    // Rebases after the set of fingers changed; `before` is the centroid before the change.
    void restartFrom(Point before);

    int minTouches_ = 1, maxTouches_ = 1 << 20;
    std::map<uint64_t, Point> points_;
    Point origin_;  // window coordinates the translation counts from
    Point offset_;  // translation set by setTranslation, window axes
    struct Sample {
        double time;
        Point p;
    };
    std::deque<Sample> samples_;
};

class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    enum Direction : uint32_t { Right = 1 << 0, Left = 1 << 1, Up = 1 << 2, Down = 1 << 3 };

    explicit SwipeGestureRecognizer(Action action = {});

    uint32_t direction() const { return direction_; }
    void setDirection(uint32_t d) { direction_ = d; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    // A swipe covers this distance within the time, mostly along its axis.
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

  private:
    void check(bool ending);

    uint32_t direction_ = Right;
    int touchesRequired_ = 1;
    std::map<uint64_t, Point> starts_, points_;
    double startTime_ = 0;
    size_t maxDown_ = 0;
};

}  // namespace ui
