#pragma once
// How a person goes on to the next colour of a test that fills the screen with one colour after
// another (the dead-pixel and the display tests): a tap with two fingers side by side, and what
// they do when the panel felt only one of them, or neither.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"

namespace ui {
class Tester;
}

namespace simuser {

class SimulatedUser;

// Whether the mark the test leaves where one finger touches shows at `p` (window points) in
// `shot`, a picture at `scale` pixels a point of the screen filled with `colour`.
using MarkShows = std::function<bool(const gfx::Image& shot, const gfx::Color& colour, gfx::Point p,
                                     double scale)>;

// What the person keeps in mind of their two-finger taps on one test.
struct TwoFingerHabit {
    std::optional<double> wentOnAt;   // where across the screen two fingers last went on
    std::vector<double> triedInVain;  // where they have not since, on this colour or before
};

// What came of the two-finger taps.
enum class TwoFingerTaps {
    WentOn,              // the next colour came, the test's screen went, or nothing showed to tell
    LeftToTheCountdown,  // its last second was showing: the colour is left to it, and the
                         // places not yet tried to the next colour
    NowhereWentOn,       // no place across the screen took the colour on
};

// Goes on to the next colour with two fingers side by side at `at` on the test whose canvas (the
// view named `canvas`) fills `area`. Where the panel feels only one of them, that finger marks
// the place as a one-finger touch does, or takes away a mark there: the person sees the mark
// change while the colour stays, touches it back as it was and goes on a little lower, where
// both may be felt. Where the colour stays there too, both go to a few other places across the
// screen, until the next colour comes; where they last went on is tried first, and the places
// tried in vain are not tried again.
TwoFingerTaps goOnWithTwoFingers(ui::Tester& tester, const std::string& canvas,
                                 const gfx::Rect& area, gfx::Point at, const MarkShows& markShows,
                                 TwoFingerHabit& habit);

// What the person did on a colour, said once they are done with it: each text as a journal key and
// its English, once for a colour taken on to the next and once for one that stayed.
struct ColourDeed {
    const char* wentOnKey;
    const char* wentOn;
    const char* stayedKey;
    const char* stayed;
};

// Notes what came of one colour: `marked` when the person marked what looked wrong there, else
// that it looked fine, each with "went on" only when `taps` took it on, pictured as `seen` (the
// colour before the taps, which may take the test's screen away); where no place across `area`
// took it on, that too (the places tried are the habit's).
void noteColourDone(SimulatedUser& person, const std::optional<ColourDeed>& marked,
                    TwoFingerTaps taps, const gfx::Rect& area, const TwoFingerHabit& habit,
                    std::string seen = {});

}  // namespace simuser
