#pragma once
// Two-finger recognisers: pinch (scale: the fingers' distance against where they started) and
// rotation (angle: the turn of the line between them, radians, clockwise on screen positive).
// Both begin once the fingers have moved far enough, change with every move and end when a
// finger lifts; velocity is per second over the last tenth of a second.
#include <deque>
#include <map>

#include "ui/GestureRecognizer.h"
#include "ui/Types.h"

namespace ui {

class TwoFingerGestureRecognizer : public GestureRecognizer {
  public:
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

  protected:
    // The measure (scale or angle) of the current pair against the first one.
    virtual double measure(Point a0, Point b0, Point a, Point b) const = 0;
    // How far the measure must move from its start before the gesture begins.
    virtual bool pastThreshold(double value) const = 0;
    virtual double restingValue() const = 0;

    double value() const { return base_ + current_; }
    double currentVelocity() const;
    void setValue(double v);

  private:
    bool pair(Point& a, Point& b) const;
    void startPair();

    std::map<uint64_t, Point> points_;
    Point startA_, startB_;
    bool tracking_ = false;
    double base_ = 0;     // what setValue left, counted before the current pair
    double current_ = 0;  // the current pair's own measure, from its resting value
    struct Sample {
        double time, value;
    };
    std::deque<Sample> samples_;
};

class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
  public:
    explicit PinchGestureRecognizer(Action action = {});
    // The fingers' distance over their starting distance (1 at rest).
    double scale() const { return value(); }
    void setScale(double s) { setValue(s); }
    double velocity() const { return currentVelocity(); }  // scale per second
    // How far the fingers' distance must change before the pinch begins, in points.
    static constexpr double kHysteresis = 8;

  protected:
    double measure(Point a0, Point b0, Point a, Point b) const override;
    bool pastThreshold(double value) const override;
    double restingValue() const override { return 1; }

  private:
    mutable double startDistance_ = 0;
};

class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
  public:
    explicit RotationGestureRecognizer(Action action = {});
    double rotation() const { return value(); }  // radians
    void setRotation(double r) { setValue(r); }
    double velocity() const { return currentVelocity(); }  // radians per second
    // The turn before the rotation begins, in radians.
    static constexpr double kHysteresis = 0.07;

  protected:
    double measure(Point a0, Point b0, Point a, Point b) const override;
    bool pastThreshold(double value) const override;
    double restingValue() const override { return 0; }
};

}  // namespace ui
