/*
 * Draws a spinning wheel of eight spokes whose opacity steps round with the shared clock. Starting
 * records the time, and each draw derives the current step from the time elapsed since then, so no
 * frame counter is kept. Visibility follows the animation: starting shows the view, and stopping
 * hides it if it is set to hide when stopped. The style determines the default color and the
 * preferred size.
 */
#include "ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "gfx/Context.h"
#include "os/Clock.h"

namespace ui {

namespace {
bool isLarge(ActivityIndicatorView::Style s) {
    return s == ActivityIndicatorView::Style::Large ||
           s == ActivityIndicatorView::Style::WhiteLarge;
}
Color defaultColor(ActivityIndicatorView::Style s) {
    return s == ActivityIndicatorView::Style::White || s == ActivityIndicatorView::Style::WhiteLarge
               ? Color::white()
               : Color::gray();
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : style_(style), color_(defaultColor(style)) {
    // The size depends on style_, which the initializer list has already set; the argument is
    // ignored.
    Size s = sizeThatFits({});
    setFrame({{0, 0}, s});
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::setStyle(Style s) {
    // This also overwrites the current color with the style's default. The frame stays as it is,
    // so a caller who wants the new style's size must set it.
    style_ = s;
    color_ = defaultColor(s);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // While the wheel spins the choice is only stored, and stopAnimating applies it. When stopped
    // it takes effect at once, and passing false shows the resting wheel.
    if (!animating_) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
    // A second start must not reset start_, or the wheel would jump back to its first step.
    if (animating_) return;
    animating_ = true;
    start_ = os::Clock::shared().now();
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return isLarge(style_) ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(gfx::Context& ctx) {
    constexpr int spokes = 8;
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    if (r <= 0) return;
    // One step per 1/8 s while spinning.
    int step =
        animating_
            ? static_cast<int>(std::floor((os::Clock::shared().now() - start_) * spokes)) % spokes
            : 0;
    gfx::Context::Saved saved(ctx);
    ctx.translate(b.midX(), b.midY());
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineWidth(r * 0.22);
    for (int i = 0; i < spokes; ++i) {
        // Spokes are 45 degrees apart, and the quarter turn taken off puts spoke 0 at the top.
        double angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        // The remainder of a negative number is negative in C++, hence the added 8: at step 3,
        // spoke 2 gives -1, then 7. Age 0 is drawn at full opacity and age 7 at 1 - 0.85 * 7 / 8,
        // about 0.26 of the color's own alpha.
        int age = ((i - step) % spokes + spokes) % spokes;
        ctx.setStrokeColor(color_.withAlpha(color_.a * (1.0 - 0.85 * age / spokes)));
        Point a{std::cos(angle) * r * 0.45, std::sin(angle) * r * 0.45};
        Point z{std::cos(angle) * r * 0.88, std::sin(angle) * r * 0.88};
        ctx.strokeLine(a, z);
    }
}

}  // namespace ui
