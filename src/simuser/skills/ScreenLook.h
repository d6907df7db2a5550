#pragma once
// How a person looks at a screen filled with one colour: which colour fills it, and where dots of
// another colour show (a dead or stuck pixel), as opposed to what the phone draws over it (words,
// a hint bubble, an icon, the status bar).
#include <optional>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"

namespace ui {
class Tester;
}

namespace simuser {

// Dots closer than this (points) are one place to point at.
inline constexpr double kSamePlace = 45;

// Whether two colours look different to the eye.
bool looksDifferent(const gfx::Color& a, const gfx::Color& b);
// The colour most of the picture shows, sampled on a coarse grid.
gfx::Color mainColour(const gfx::Image& shot);
// Whether nothing at all shows: every pixel looks black (no colour, no words, no bar).
bool wholeScreenDark(const gfx::Image& shot);
// The places (window points) where small patches of a colour other than `colour` show in `shot`,
// one per neighbourhood of kSamePlace points: what a person would point at as bad dots.
std::vector<gfx::Point> badDots(const ui::Tester& tester, const gfx::Image& shot,
                                const gfx::Color& colour);

// A close look at the whole screen, down to single pixels: the picture at the screen's own scale
// and the colour most of it shows.
struct CloseLook {
    gfx::Image shot;
    gfx::Color colour;
};
CloseLook lookClosely(const ui::Tester& tester);

// A person watching a test that fills the screen with one colour after another: they glance at
// most every `interval` seconds, and note when the colour changes. A glance takes in the colour
// from a coarse picture (a pixel a point); a screen that looks wholly dark is looked at closely,
// where a single lit pixel shows.
class ColourWatch {
  public:
    struct Look {
        gfx::Color colour;
        bool changed = false;  // a new colour since the last glance (or the first glance)
        double since = 0;      // when the colour showing was first seen
        double darkFor = 0;    // how long every glance has shown a wholly dark screen (0: lit)
    };
    // A glance, when one is due and the window can be pictured; nullopt otherwise.
    std::optional<Look> glance(const ui::Tester& tester, double interval);
    // The test has gone: the next glance starts afresh.
    void forget();

  private:
    std::optional<gfx::Color> colour_;
    double since_ = 0;
    std::optional<double> glanced_;
    std::optional<double> darkSince_;
};

}  // namespace simuser
