#pragma once
// What a picture of a screen must show of the element a person needs: the element is on screen,
// wholly inside the window, not covered by anything drawn in front of it, and its text (a label's,
// or a button's title) is not cut. Used beside the PNGs the picture tests write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/Color.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace kvtest {

// Each channel of `seen`, its opacity too, lies within `tolerance` of `expected`'s.
bool coloursNear(const gfx::Color& seen, const gfx::Color& expected, double tolerance);

// `what` names the element in the failure message.
::testing::AssertionResult seenWhole(const ui::Tester& tester, const ui::View& view,
                                     const std::string& what);

// The same as a text: why a person would not see all of `view`; empty when they would.
std::string unseenReason(const ui::Tester& tester, const ui::View& view);
// The same for the visible view showing `text` (exactly); says so when there is none.
std::string unseenTextReason(const ui::Tester& tester, const std::string& text);
// Why each text meant to show (a label's, or a button's title, not hidden, and each paragraph of
// the page a web view on show draws) would not be read whole, a line each: not on show at all,
// cut, clipped by what holds it, reaching out of the window, covered, under the status bar, or
// drawn over another text. Empty when each would. Texts a person brings into view by scrolling
// (the scroll views that hold them can rest where they show whole) are left out.
std::vector<std::string> unseenTexts(const ui::Tester& tester);

// Why a ring `screen` draws on a layer (a stroked, unfilled shape: a circle a person presses) lies
// under a text or a bubble of the screen, a line each; empty when none does. The view the ring is
// drawn on and what holds it are its background.
std::vector<std::string> coveredRings(const ui::Tester& tester, const ui::View& screen);

}  // namespace kvtest
