/*
 * Answers touch, force and display questions from the current hw::Device, reading its components
 * and faults anew on each call and keeping no state of its own.
 */
#include "ui/TouchPanel.h"

#include <algorithm>

#include "gfx/Context.h"
#include "hw/Device.h"
#include "ui/Responder.h"

namespace ui {

bool TouchPanel::feels(gfx::Point point) {
    hw::Device& device = hw::Device::current();
    if (!device.hasComponent(hw::Component::Touch)) return false;
    const hw::Fault fault = device.fault("touch");
    if (fault.dead) return false;
    return std::none_of(fault.zones.begin(), fault.zones.end(),
                        [&](const hw::FaultZone& z) { return z.contains(point.x, point.y); });
}

double TouchPanel::reportedForce(double force) {
    hw::Device& device = hw::Device::current();
    // Written as a negation so that NaN also gives 0, as zero and negative forces do.
    if (!device.hasComponent(hw::Component::ForceTouch) || !(force > 0)) return 0;
    // The gain applies before the limit: a force of 4 with gain 2 makes 8 and is reported as
    // kMaximumForce.
    return std::clamp(force * device.fault("forceTouch").gain(), 0.0, kMaximumForce);
}

double TouchPanel::maximumPossibleForce() {
    return hw::Device::current().hasComponent(hw::Component::ForceTouch) ? kMaximumForce : 0;
}

void TouchPanel::drawDisplayFaults(gfx::Context& context, const gfx::Rect& area) {
    hw::Device& device = hw::Device::current();
    const hw::Fault fault = device.fault("display");
    if (fault.dead) {
        context.setFillColor(gfx::Color::black());
        context.fillRect(area);
        return;
    }
    if (fault.pixels.empty()) return;
    const double scale = device.profile().screen.scale;
    if (!(scale > 0)) return;
    // At scale 2 a pixel is half a point wide, so pixel column 100 covers 50 to 50.5 points.
    const double side = 1.0 / scale;  // one screen pixel, in points
    for (const hw::FaultPixel& p : fault.pixels) {
        const gfx::Rect dot{p.x * side, p.y * side, side, side};
        // Skips dots wholly outside the area; one that only touches its edge counts as outside.
        if (dot.origin.x >= area.origin.x + area.size.width ||
            dot.origin.y >= area.origin.y + area.size.height ||
            dot.origin.x + side <= area.origin.x || dot.origin.y + side <= area.origin.y)
            continue;
        context.setFillColor(gfx::Color::rgb255(p.r, p.g, p.b));
        context.fillRect(dot);
    }
}

double Touch::deviceMaximumPossibleForce() {
    return TouchPanel::maximumPossibleForce();
}

}  // namespace ui
