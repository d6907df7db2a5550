#pragma once
// The rings both force-touch screens draw: circles stroked by shape layers, whose radius follows
// the force of a press and whose opacity marks a level reached.
#include <memory>

#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Geometry.h"
#include "gfx/Path.h"

namespace ui {
class Layer;
class ShapeLayer;
}  // namespace ui

namespace forcetouch {

// A full circle (0 to 2 pi).
gfx::Path ringPath(gfx::Point centre, double radius);
// A ring over `bounds` (the host's coordinates): no fill, stroked from start 0 to end 1.
std::shared_ptr<ui::ShapeLayer> makeRing(const gfx::Rect& bounds, gfx::Point centre, double radius,
                                         const gfx::Color& colour, double width, gfx::LineCap cap);
// Moves the ring to `radius` over `seconds`, linearly, and keeps it there.
void animateRingRadius(ui::ShapeLayer& ring, gfx::Point centre, double radius, double seconds);
// Fades the layer from `from` to `to` over `seconds`, linearly, and keeps the end.
void animateOpacity(ui::Layer& layer, double from, double to, double seconds);

}  // namespace forcetouch
