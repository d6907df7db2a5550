#pragma once
// Where a test screen's countdown stands against the screen's pictures: its faint figure drawn
// behind a picture shows through the picture's gaps as grey blocks.
#include <string>

#include "framework/TestViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace kvtest {

// Why the countdown's figure lies behind one of the screen's pictures (anything it shows but the
// page's title, close button and hint); empty when it does not.
inline std::string countdownBehindAPicture(TestViewController& screen) {
    const auto& countdown = screen.countdownLabel();
    if (!countdown || countdown->text().empty() || countdown->isHidden()) return "";
    const gfx::Rect digits =
        countdown->convertRect(countdown->textRectForBounds(countdown->bounds()), nullptr);
    for (const auto& picture : screen.view()->subviews()) {
        if (picture == countdown || picture == screen.titleLabel() ||
            picture == screen.closeBtn() || picture == screen.hintView())
            continue;
        if (picture->isHidden() || picture->alpha() < 0.01) continue;
        const gfx::Rect frame = picture->convertRect(picture->bounds(), nullptr);
        if (!frame.intersection(digits).isEmpty())
            return "the countdown's \"" + countdown->text() + "\" (" +
                   std::to_string(digits.minY()) + " to " + std::to_string(digits.maxY()) +
                   ") lies behind a picture (" + std::to_string(frame.minY()) + " to " +
                   std::to_string(frame.maxY()) + ")";
    }
    return "";
}

}  // namespace kvtest
