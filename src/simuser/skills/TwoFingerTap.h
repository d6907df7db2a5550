#pragma once
// How a person goes on to the next colour of a test that fills the screen with one colour after
// another (the dead-pixel and the display tests): a tap with two fingers side by side, and what
// they do when the panel felt only one of them, or neither.
#include <functional>
#include <optional>
#include <string>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"

namespace ui {
class Tester;
}

namespace simuser {

// Whether the mark the test leaves where one finger touches shows at `p` (window points) in
// `shot`, a picture at `scale` pixels a point of the screen filled with `colour`.
using MarkShows = std::function<bool(const gfx::Image& shot, const gfx::Color& colour, gfx::Point p,
                                     double scale)>;

// What came of the two-finger taps.
struct TwoFingerTaps {
    bool wentOn = false;  // the next colour came, or the test's screen went
    int places = 0;       // the places across the screen where the fingers were put
};

// Goes on to the next colour with two fingers side by side at `at` on the test whose canvas (the
// view named `canvas`) fills `area`. Where the panel feels only one of them, that finger marks
// the place as a one-finger touch does, or takes away a mark there: the person sees the mark
// change while the colour stays, touches it back as it was and goes on a little lower, where
// both may be felt. Where the colour stays there too, both go to a few other places across the
// screen, until the next colour comes. `across`, where across the screen the fingers last went
// on, is tried first, and set to where they go on this time.
TwoFingerTaps goOnWithTwoFingers(ui::Tester& tester, const std::string& canvas,
                                 const gfx::Rect& area, gfx::Point at, const MarkShows& markShows,
                                 std::optional<double>& across);

}  // namespace simuser
