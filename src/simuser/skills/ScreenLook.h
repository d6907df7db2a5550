#pragma once
// How a person looks at a screen filled with one colour: which colour fills it, and where dots of
// another colour show (a dead or stuck pixel), as opposed to what the phone draws over it (words,
// a hint bubble, an icon, the status bar).
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"

namespace gfx {
class Image;
}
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
// The places (window points) where small patches of a colour other than `colour` show in `shot`,
// one per neighbourhood of kSamePlace points: what a person would point at as bad dots.
std::vector<gfx::Point> badDots(const ui::Tester& tester, const gfx::Image& shot,
                                const gfx::Color& colour);

}  // namespace simuser
