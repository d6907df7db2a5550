#pragma once
// Pictures of the button and plug screens: a phone seen from the front with what the person is
// asked to use drawn on it.
#include <string>
#include <vector>

#include "gfx/Image.h"

namespace buttonpictures {

// The phone's lower half in a square of `side` points, a headset plug or a charging cable going
// into its bottom edge. With `jackOnTop` the headset picture shows the phone's upper half instead,
// the plug coming down into its top edge.
gfx::Image phoneWithHeadset(double side, bool jackOnTop = false);
// Whether the model (its identifier, "iPad13,16") has its headphone jack on its top edge: the
// tablets and the earliest phone of the catalogue with a jack there.
bool headphoneJackOnTop(const std::string& modelIdentifier);
gfx::Image phoneWithCable(double side);
// The phone's front (`width` × `height` points), its earpiece and proximity sensor at the top.
gfx::Image phoneFront(double width, double height);
// An open hand of that size, palm towards the phone.
gfx::Image hand(double width, double height);
// The phone raised to an ear, in `count` frames from afar to against the ear.
std::vector<gfx::Image> earFrames(double width, double height, int count);
// The home button's phone and the finger pressing it (frames of the guide).
gfx::Image homePhone(double side);
gfx::Image homeFinger(double side, bool pressed);

}  // namespace buttonpictures
