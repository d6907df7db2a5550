#pragma once
// The device's touch panel as the simulated user's fingers meet it: where it feels a finger (not
// in the dead zones of the "touch" fault, nowhere when the panel is dead), and how hard (only a
// pressure-sensitive panel reports force, scaled by the "forceTouch" fault, up to its maximum).
// Also the display's bad pixels (the "display" fault), which window snapshots show.
#include "gfx/Geometry.h"

namespace gfx {
class Context;
}

namespace ui {

class TouchPanel {
  public:
    // The force a full press reports on a pressure-sensitive panel (20/3 in single precision).
    static constexpr double kMaximumForce = 6.666666507720947;

    // Whether the panel feels a finger at `point` (screen points).
    static bool feels(gfx::Point point);
    // The force reported for a press of `force`; 0 on a panel without pressure sensing.
    static double reportedForce(double force);
    // The maximum a touch on this device can report (0 without pressure sensing).
    static double maximumPossibleForce();

    // Paints the display's bad pixels over a picture of the screen area `area` (points) drawn
    // into `context`, whose user space is in points; a dead display shows black.
    static void drawDisplayFaults(gfx::Context& context, const gfx::Rect& area);
};

}  // namespace ui
