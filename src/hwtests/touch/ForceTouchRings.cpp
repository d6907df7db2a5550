/*
 * Makes stroked circles as shape layers and animates them. Both animating functions follow one
 * pattern: set the layer's own property to the end value, then add a linear animation to that
 * value under a fixed key, so the ring still has the end state once the animation is gone.
 */
#include "hwtests/touch/ForceTouchRings.h"

#include <numbers>

#include "ui/Animation.h"
#include "ui/Layer.h"

namespace forcetouch {

gfx::Path ringPath(gfx::Point centre, double radius) {
    return gfx::Path::arc(centre, radius, 0, 2 * std::numbers::pi, true);
}

std::shared_ptr<ui::ShapeLayer> makeRing(const gfx::Rect& bounds, gfx::Point centre, double radius,
                                         const gfx::Color& colour, double width, gfx::LineCap cap) {
    auto ring = ui::ShapeLayer::make();
    ring->setFrame(bounds);
    ring->setPath(ringPath(centre, radius));
    ring->setFillColor(std::nullopt);
    ring->setStrokeColor(colour);
    ring->setLineWidth(width);
    ring->setLineCap(cap);
    ring->setStrokeStart(0);
    ring->setStrokeEnd(1);
    return ring;
}

void animateRingRadius(ui::ShapeLayer& ring, gfx::Point centre, double radius, double seconds) {
    const gfx::Path to = ringPath(centre, radius);
    // The start is the path now on screen, read before setPath below replaces the layer's own
    // value, so a new target during a move carries on from there instead of jumping.
    auto move = ui::BasicAnimation::make("path", ring.presentationValue("path"), to, seconds);
    move->timing = ui::TimingFunction::Linear;
    move->fillMode = ui::FillMode::Forwards;
    ring.setPath(to);
    ring.addAnimation(move, "path");
}

void animateOpacity(ui::Layer& layer, double from, double to, double seconds) {
    auto fade = ui::BasicAnimation::make("opacity", from, to, seconds);
    fade->timing = ui::TimingFunction::Linear;
    fade->fillMode = ui::FillMode::Forwards;
    layer.setOpacity(to);
    layer.addAnimation(fade, "opacity");
}

}  // namespace forcetouch
