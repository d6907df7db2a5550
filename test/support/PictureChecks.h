#pragma once
// What a picture of a screen must show a person: the view they need is on screen, wholly inside
// the window and whatever clips it, no drawn view lies in front of it, and a label's or a
// button's text is shown whole (not cut at its edge nor shortened with an ellipsis).
#include <string>

#include "tester/Tester.h"
#include "ui/View.h"

namespace kvtest {

// Why a person would not see all of `view` in the Tester's window; empty when they would.
std::string unseenReason(const ui::Tester& tester, const ui::View& view);

// The same for the visible view showing `text` (exactly); says so when there is none.
std::string unseenTextReason(const ui::Tester& tester, const std::string& text);

}  // namespace kvtest
