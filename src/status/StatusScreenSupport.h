#pragma once
// What the status screens share: the content height under the bars, the floating tab bar of the
// tab shell that holds their navigation controller, and the analytics screen name.
#include <optional>
#include <string>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Text.h"

namespace ui {
class ViewController;
}

namespace status {

// The main screen's height less the status bar and the navigation bar.
double contentHeight();
double screenWidth();
// Hides or shows the floating tab bar of the shell that holds the controller's navigation
// controller; nothing when there is none.
void setFloatingTabBarHidden(const ui::ViewController& controller, bool hidden);
// Draws the status screens' 1-point grey line along the bottom edge of the navigation bar that
// holds the controller; nothing when there is none.
void drawNavigationBarLine(const ui::ViewController& controller);
// Records a screen view under `name` with the controller's class name.
void recordScreen(const ui::ViewController& controller, const std::string& name);
// Text attributes of a font and a colour (either may be left out).
gfx::TextAttributes textAttributes(std::optional<gfx::Font> font,
                                   std::optional<gfx::Color> colour = std::nullopt);
// The grey of the line under the navigation bar and of the tiles' watermarks.
inline constexpr gfx::Color kLineGrey{232 / 255.0, 232 / 255.0, 232 / 255.0, 1};
// The heading blue of the status tab.
inline constexpr gfx::Color kTitleBlue{31 / 255.0, 122 / 255.0, 183 / 255.0, 1};

}  // namespace status
