/*
 * Draws a fixed-size two-state control and flips it when a touch ends inside it. setOn stores the
 * new state at once, plus a start time if animated. draw works out the thumb position and track
 * colour from the time passed since then, so a slide keeps no progress of its own.
 */
#include "ui/Switch.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/Clock.h"

namespace ui {

namespace {
constexpr double kWidth = 51, kHeight = 31, kFlip = 0.25;
}

Switch::Switch() {
    setFrame({0, 0, kWidth, kHeight});
}

Switch::Switch(const Rect& frame) : Switch() {
    setFrame({frame.origin, {kWidth, kHeight}});
}

void Switch::setOn(bool on, bool animated) {
    // Setting the same state again must not restart or cut short a slide in progress.
    if (on == on_) return;
    on_ = on;
    flipTime_ = animated ? os::Clock::shared().now() : -1;
}

Size Switch::sizeThatFits(Size) const {
    return {kWidth, kHeight};
}

void Switch::endTracking(const Touch&, const Event&) {
    if (!isTouchInside()) return;
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::draw(gfx::Context& ctx) {
    Rect b = bounds();
    Rect track{b.minX(), b.midY() - kHeight / 2, kWidth, kHeight};
    // The thumb slides over a quarter of a second after an animated flip.
    double t = 1;
    if (flipTime_ >= 0) t = std::clamp((os::Clock::shared().now() - flipTime_) / kFlip, 0.0, 1.0);
    double onness = on_ ? t : 1 - t;
    Color onColor = onTint_.value_or(Color::rgb255(52, 199, 89));
    Color offColor = Color::white(0.91);
    ctx.setFillColor(offColor.blended(onColor, onness));
    ctx.fill(gfx::Path::roundedRect(track, kHeight / 2));
    double d = kHeight - 4;
    // With d = 27 the thumb travels 20, from 2 when off to 22 when on, which leaves 2 at either
    // end.
    double x = track.minX() + 2 + (kWidth - 4 - d) * onness;
    Rect thumb{x, track.minY() + 2, d, d};
    ctx.drawShadow(gfx::Path::ellipse(thumb), {0, 2}, 4, Color::black().withAlpha(0.2));
    ctx.setFillColor(thumbTint_.value_or(Color::white()));
    ctx.fillEllipse(thumb);
    if (!isEnabled()) {
        ctx.setFillColor(Color::white(1, 0.5));
        ctx.fill(gfx::Path::roundedRect(track, kHeight / 2));
    }
}

}  // namespace ui
