/*
 * Turns elapsed time into animated values and property changes into animations.
 * Animation::valueAt() reduces the time to progress within one cycle, shapeProgress() eases it and
 * valueAtProgress() picks the value; no result means the model value shows. Animator::animate()
 * opens a frame and runs the changes; while it is open, propertyChanged() attaches an animation
 * per layer and key and adds it to the count of the block's group. The group calls the completion
 * once, after the last of them has stopped.
 */
#include "ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "ui/Layer.h"

namespace ui {

// ---- values and timing --------------------------------------------------------------------------

namespace {
// t is not limited to 0..1: mix(10, 20, 1.1) gives 21, which a spring's overshoot relies on.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}
}  // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t) {
    if (from.index() != to.index()) return t >= 1 ? to : from;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return mix(a, b, t);
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point{mix(a.x, b.x, t), mix(a.y, b.y, t)};
            } else if constexpr (std::is_same_v<T, Size>) {
                return Size{mix(a.width, b.width, t), mix(a.height, b.height, t)};
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect{mix(a.x(), b.x(), t), mix(a.y(), b.y(), t),
                            mix(a.width(), b.width(), t), mix(a.height(), b.height(), t)};
            } else if constexpr (std::is_same_v<T, Color>) {
                return Color{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t),
                             mix(a.a, b.a, t)};
            } else if constexpr (std::is_same_v<T, AffineTransform>) {
                return AffineTransform{mix(a.a, b.a, t), mix(a.b, b.b, t),   mix(a.c, b.c, t),
                                       mix(a.d, b.d, t), mix(a.tx, b.tx, t), mix(a.ty, b.ty, t)};
            } else if constexpr (std::is_same_v<T, gfx::Path>) {
                return gfx::Path::interpolate(a, b, t);
            } else {
                return a;
            }
        },
        from);
}

namespace {
// y of the cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x = t.
double bezierTiming(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Bisection for the curve parameter s whose x is t. It needs x to rise with s, which holds for
    // x1 and x2 within 0..1; 40 halvings narrow s to about 1e-12. EaseInEaseOut at t = 0.5 finds s
    // = 0.5 and gives 0.5, while EaseIn gives about 0.32.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return coord(y1, y2, s);
}
}  // namespace

double applyTiming(TimingFunction f, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // The ends are returned exactly, so no rounding from the search shows at the start or the end.
    if (t == 0 || t == 1) return t;
    switch (f) {
        case TimingFunction::Linear:
            return t;
        case TimingFunction::EaseIn:
            return bezierTiming(0.42, 0, 1, 1, t);
        case TimingFunction::EaseOut:
            return bezierTiming(0, 0, 0.58, 1, t);
        case TimingFunction::EaseInEaseOut:
            return bezierTiming(0.42, 0, 0.58, 1, t);
        case TimingFunction::Default:
            return bezierTiming(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

// ---- animations ---------------------------------------------------------------------------------

double Animation::totalDuration() const {
    double cycle = std::max(0.0, duration) * (autoreverses ? 2 : 1);
    double repeats = repeatCount > 0 ? repeatCount : 1;
    // Left early because a duration of 0 times infinity would be NaN. A finite case: delay 1,
    // duration 0.25, autoreverse and 3 repeats give 1 + 0.5 * 3 = 2.5.
    if (std::isinf(repeats)) return kRepeatForever;
    return std::max(0.0, beginTime) + cycle * repeats;
}

std::optional<AnimationValue> Animation::valueAt(double elapsed,
                                                 const AnimationValue& model) const {
    double local = elapsed - std::max(0.0, beginTime);
    bool backwards = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    bool forwards = fillMode == FillMode::Forwards || fillMode == FillMode::Both;
    if (local < 0) {
        if (!backwards) return std::nullopt;
        return valueAtProgress(shapeProgress(0), model);
    }
    double cycle = std::max(1e-9, duration);
    double span = cycle * (autoreverses ? 2 : 1);
    double repeats = repeatCount > 0 ? repeatCount : 1;
    if (!std::isinf(repeats) && local >= span * repeats) {
        if (!forwards) return std::nullopt;
        return valueAtProgress(shapeProgress(autoreverses ? 0 : 1), model);
    }
    double t = std::fmod(local, span);
    // Folds the way back onto the way out: with a duration of 0.25 and no delay, an elapsed 0.4
    // becomes 0.5 - 0.4 = 0.1, which is progress 0.4.
    if (autoreverses && t > cycle) t = span - t;
    return valueAtProgress(shapeProgress(t / cycle), model);
}

BasicAnimation::BasicAnimation(std::string key, std::optional<AnimationValue> from,
                               std::optional<AnimationValue> to, double d)
    : fromValue(std::move(from)), toValue(std::move(to)) {
    keyPath = std::move(key);
    duration = d;
}

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string key,
                                                     std::optional<AnimationValue> from,
                                                     std::optional<AnimationValue> to, double d) {
    return std::make_shared<BasicAnimation>(std::move(key), std::move(from), std::move(to), d);
}

AnimationValue BasicAnimation::valueAtProgress(double p, const AnimationValue& model) const {
    // A missing end is the model value, so setting only fromValue animates from there to what the
    // layer already holds.
    const AnimationValue& a = fromValue ? *fromValue : model;
    const AnimationValue& b = toValue ? *toValue : model;
    if (p <= 0) return a;
    if (p == 1) return b;
    return interpolate(a, b, p);  // a spring's overshoot extrapolates
}

double SpringAnimation::shapeProgress(double linear) const {
    if (linear <= 0) return 0;
    if (linear >= 1) return 1;
    // Settles to 0.1% of the move at the end of the duration.
    double T = std::max(1e-9, duration), t = linear * T, v0 = initialVelocity;
    // The floor keeps omega finite. Ratios of 1 and above share the critically damped branch, so 1
    // and 3 give the same curve.
    double zeta = std::max(0.01, dampingRatio);
    if (zeta < 1) {
        // omega is picked so that the decay reaches 1/1000 at t = T. With a ratio of 0.5, T = 1
        // and no initial velocity, omega is about 13.8 and progress peaks near 1.16 at t = 0.26.
        double omega = std::log(1000.0) / (zeta * T);
        double wd = omega * std::sqrt(1 - zeta * zeta);
        double decay = std::exp(-zeta * omega * t);
        return 1 - decay * (std::cos(wd * t) + ((zeta * omega - v0) / wd) * std::sin(wd * t));
    }
    double omega = 9.0 / T;  // critically damped: (1 + w t) e^(-w t) ~ 0.1% at w t = 9
    return 1 - (1 + (omega - v0) * t) * std::exp(-omega * t);
}

AnimationValue KeyframeAnimation::valueAtProgress(double p, const AnimationValue& model) const {
    if (values.empty()) return model;
    if (values.size() == 1) return values.front();
    size_t n = values.size();
    auto timeOf = [&](size_t i) {
        // Key times count only when there is one per value; otherwise three values sit at 0, 0.5
        // and 1, and p = 0.75 is halfway between the second and the third.
        return keyTimes.size() == n ? keyTimes[i] : double(i) / double(n - 1);
    };
    if (p <= timeOf(0)) return values.front();
    for (size_t i = 1; i < n; ++i) {
        double t0 = timeOf(i - 1), t1 = timeOf(i);
        if (p <= t1) {
            double local = t1 > t0 ? (p - t0) / (t1 - t0) : 1;
            return interpolate(values[i - 1], values[i], local);
        }
    }
    return values.back();
}

// ---- view animation blocks ----------------------------------------------------------------------

struct Animator::Group {
    std::vector<std::pair<const Layer*, std::string>> animated;
    int pending = 0;
    bool finished = true;
    bool fired = false;
    std::function<void(bool)> completion;

    // One false result makes the whole block unfinished. With two animations pending is 3:
    // animate() lets go of its own hold, then each animation counts down, and the completion runs
    // at 0.
    void stopped(bool f) {
        finished = finished && f;
        if (--pending > 0 || fired) return;
        fired = true;
        if (completion) completion(finished);
    }
};

Animator& Animator::shared() {
    return os::shared<Animator>();
}

// Only the innermost frame counts: withoutAnimation() inside a block silences it, and its pop
// brings the outer block back.
bool Animator::isCollecting() const {
    return !frames_.empty() && !frames_.back().suppressed;
}

void Animator::animate(const Block& block, const std::function<void()>& changes,
                       std::function<void(bool)> completion) {
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    group->pending = 1;  // held until the changes have been collected
    // A nested block gets its own frame and group, so its animations do not hold up the outer
    // completion.
    frames_.push_back({block, group, !enabled_ || instant_});
    if (changes) changes();
    frames_.pop_back();
    if (group->pending > 1 || !group->completion) {
        group->stopped(true);
        return;
    }
    // Nothing animates: the completion still comes at the end of the block's time.
    double wait =
        (instant_ || !enabled_) ? 0 : std::max(0.0, block.delay) + std::max(0.0, block.duration);
    // Posted even for a wait of 0, so the completion comes from the run loop and not from within
    // animate().
    os::RunLoop::main().postAfter(wait, [group] { group->stopped(true); });
}

void Animator::withoutAnimation(const std::function<void()>& changes) {
    frames_.push_back({Block{}, nullptr, true});
    if (changes) changes();
    frames_.pop_back();
}

void Animator::propertyChanged(Layer& layer, const std::string& key, const AnimationValue& from,
                               const AnimationValue& to) {
    if (!isCollecting()) return;
    Frame& frame = frames_.back();
    const Block& b = frame.block;
    if (b.duration <= 0 && b.delay <= 0) return;
    std::shared_ptr<BasicAnimation> anim;
    if (b.spring) {
        auto spring = std::make_shared<SpringAnimation>(key, from, to, b.duration);
        spring->dampingRatio = b.dampingRatio;
        spring->initialVelocity = b.initialVelocity;
        anim = spring;
    } else {
        anim = BasicAnimation::make(key, from, to, b.duration);
    }
    anim->beginTime = std::max(0.0, b.delay);
    // The curve is a two-bit number, not flags, so the field is masked and compared as a whole;
    // CurveEaseInOut is 0 and falls to the default. A spring's own shapeProgress() does not use
    // the result.
    switch (b.options & (3u << 16)) {
        case AnimationOptions::CurveEaseIn:
            anim->timing = TimingFunction::EaseIn;
            break;
        case AnimationOptions::CurveEaseOut:
            anim->timing = TimingFunction::EaseOut;
            break;
        case AnimationOptions::CurveLinear:
            anim->timing = TimingFunction::Linear;
            break;
        default:
            anim->timing = TimingFunction::EaseInEaseOut;
            break;
    }
    if (b.options & AnimationOptions::Repeat) anim->repeatCount = kRepeatForever;
    if (b.options & AnimationOptions::Autoreverse) anim->autoreverses = true;
    // The model already holds the new value, so without this fill the target would show during the
    // delay and then jump back.
    anim->fillMode = FillMode::Backwards;
    auto group = frame.group;
    // A second change of the same property in one block only moves the target.
    for (const auto& [l, k] : group->animated) {
        // Changes 0 to 50 and 50 to 100 thus make one run from 0 to 100, counted once in pending.
        // The animation is looked up in the layer, which keeps its own copy.
        if (l == &layer && k == key) {
            if (auto running =
                    std::dynamic_pointer_cast<BasicAnimation>(layer.animationForKey(key))) {
                running->toValue = to;
                return;
            }
        }
    }
    group->animated.emplace_back(&layer, key);
    ++group->pending;
    anim->completion = [group](bool finished) { group->stopped(finished); };
    layer.addAnimation(anim, key);
}

}  // namespace ui
