#pragma once
// Layer animations of keys such as "opacity", "position", "bounds", "transform", "path" and
// "strokeEnd", and the view animation blocks built on them. The model value is set at once; the
// animation only changes what is drawn (the presentation) until it ends on the run loop's clock.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/Types.h"

namespace os {
class Timer;
}

namespace ui {

class Layer;

using AnimationValue =
    std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform, gfx::Path>;

// Straight-line blend of two values of the same kind (paths of the same shape move point by
// point; anything else switches at the end).
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t);

enum class TimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };
// The eased progress for a linear progress `t` (0..1).
double applyTiming(TimingFunction f, double t);

enum class FillMode { Removed, Forwards, Backwards, Both };

inline constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

class Animation {
  public:
    virtual ~Animation() = default;

    std::string keyPath;
    double duration = 0.25;
    double beginTime = 0;  // delay after being added, in seconds
    TimingFunction timing = TimingFunction::Default;
    double repeatCount = 0;  // kRepeatForever: never ends
    bool autoreverses = false;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    // Called once: true when it ran to its end, false when removed or replaced before.
    std::function<void(bool finished)> completion;

    // Seconds from being added to the end; infinite for endless repeats.
    double totalDuration() const;
    // The value shown `elapsed` seconds after being added, or nothing when the model shows.
    std::optional<AnimationValue> valueAt(double elapsed, const AnimationValue& model) const;

    // Set when added to a layer.
    double addedAt() const { return addedAt_; }
    bool isRunning() const { return running_; }

    // Layers keep their own copy of what they are given, as each run has its own timing.
    virtual std::shared_ptr<Animation> clone() const = 0;

  protected:
    // The value at progress `p` (0..1, after timing).
    virtual AnimationValue valueAtProgress(double p, const AnimationValue& model) const = 0;
    // Linear progress through one cycle before timing is applied.
    virtual double shapeProgress(double linear) const { return applyTiming(timing, linear); }

  private:
    friend class Layer;
    double addedAt_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    std::shared_ptr<os::Timer> endTimer_;
};

class BasicAnimation : public Animation {
  public:
    BasicAnimation() = default;
    BasicAnimation(std::string key, std::optional<AnimationValue> from,
                   std::optional<AnimationValue> to, double duration = 0.25);
    static std::shared_ptr<BasicAnimation> make(std::string key, std::optional<AnimationValue> from,
                                                std::optional<AnimationValue> to,
                                                double duration = 0.25);

    std::optional<AnimationValue> fromValue;
    std::optional<AnimationValue> toValue;

    std::shared_ptr<Animation> clone() const override {
        return std::make_shared<BasicAnimation>(*this);
    }

  protected:
    AnimationValue valueAtProgress(double p, const AnimationValue& model) const override;
};

// A damped spring from `fromValue` to `toValue` that settles at the end of its duration.
class SpringAnimation : public BasicAnimation {
  public:
    using BasicAnimation::BasicAnimation;
    double dampingRatio = 1;     // below 1 overshoots
    double initialVelocity = 0;  // in distances per second, relative to the whole move

    std::shared_ptr<Animation> clone() const override {
        return std::make_shared<SpringAnimation>(*this);
    }

  protected:
    double shapeProgress(double linear) const override;
};

class KeyframeAnimation : public Animation {
  public:
    std::vector<AnimationValue> values;
    std::vector<double> keyTimes;  // 0..1, one per value; evenly spread when empty

    std::shared_ptr<Animation> clone() const override {
        return std::make_shared<KeyframeAnimation>(*this);
    }

  protected:
    AnimationValue valueAtProgress(double p, const AnimationValue& model) const override;
};

// Options of a view animation block.
namespace AnimationOptions {
enum : uint32_t {
    None = 0,
    LayoutSubviews = 1 << 0,
    AllowUserInteraction = 1 << 1,
    BeginFromCurrentState = 1 << 2,
    Repeat = 1 << 3,
    Autoreverse = 1 << 4,
    CurveEaseInOut = 0 << 16,
    CurveEaseIn = 1 << 16,
    CurveEaseOut = 2 << 16,
    CurveLinear = 3 << 16,
};
}

// Collects the property changes made inside view animation blocks and turns them into layer
// animations. One per process, used on the main thread.
class Animator {
  public:
    static Animator& shared();
    Animator() = default;  // made by the environment

    struct Block {
        double duration = 0.25;
        double delay = 0;
        uint32_t options = 0;
        bool spring = false;
        double dampingRatio = 1;
        double initialVelocity = 0;
    };
    // Runs `changes`; animatable changes of views' properties inside it animate as `block` says.
    // `completion` runs on the run loop at the end (finished false when an animation was cut
    // short), also when nothing changed.
    void animate(const Block& block, const std::function<void()>& changes,
                 std::function<void(bool)> completion);
    // Runs `changes` with no animation, also inside an animation block.
    void withoutAnimation(const std::function<void()>& changes);

    // Instant mode for tests: blocks and layer animations end at once; completions are posted to
    // the run loop (finished true).
    void setInstant(bool instant) { instant_ = instant; }
    bool isInstant() const { return instant_; }
    // Switches view animations off as a whole (changes then apply without animation).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Called by layers when an animatable property of a view's layer changes.
    void propertyChanged(Layer& layer, const std::string& key, const AnimationValue& from,
                         const AnimationValue& to);
    bool isCollecting() const;

  private:
    struct Group;
    struct Frame {
        Block block;
        std::shared_ptr<Group> group;
        bool suppressed = false;
    };
    std::vector<Frame> frames_;
    bool instant_ = false;
    bool enabled_ = true;
};

}  // namespace ui
