#pragma once
// The bar at the foot of a screen that asks the person a question (is the picture clear, is the
// signal good): a Yes and a No button, side by side.
#include <functional>
#include <memory>

#include "gfx/Color.h"

namespace ui {
class Button;
class View;
}  // namespace ui

struct AnswerBar {
    std::shared_ptr<ui::Button> yes, no;
};

// Adds the bar, an eighth of the screen high, to the bottom of `root` (W x H points).
AnswerBar addAnswerBar(ui::View& root, double W, double H, const gfx::Color& color,
                       std::function<void()> onYes, std::function<void()> onNo);
