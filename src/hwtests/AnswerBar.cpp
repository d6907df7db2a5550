/*
 * Builds the bar from a background view and two square buttons made by one local helper, then
 * returns the buttons so that the caller can reach them later.
 */
#include "hwtests/AnswerBar.h"

#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "ui/Button.h"
#include "ui/View.h"

AnswerBar addAnswerBar(ui::View& root, double W, double H, const gfx::Color& color,
                       std::function<void()> onYes, std::function<void()> onNo) {
    auto bar = std::make_shared<ui::View>(gfx::Rect(0, H - H / 8, W, H / 8));
    bar->setBackgroundColor(color);
    root.addSubview(bar);
    const double side = H / 16;
    auto makeAnswer = [&](const char* image, const char* label, double x,
                          std::function<void()> pressed) {
        auto button = std::make_shared<ui::Button>(gfx::Rect(x, (H / 8 - side) / 2, side, side));
        button->setImage(gfx::Image::named(image));
        button->setAccessibilityLabel(CustomUtil::langStr(label));
        // Both callbacks must be set: calling an empty std::function throws.
        button->addAction(
            [pressed = std::move(pressed)](ui::Control&, const ui::Event*) { pressed(); },
            ui::ControlEvent::TouchUpInside);
        bar->addSubview(button);
        return button;
    };
    // On a 320 x 480 screen the side is 30, Yes starts at 97 and No at 193, so both stand 33
    // points from the middle.
    return {makeAnswer("checkup_yes.png", "LOCALIZE_COMMON_YES", W / 10 + (W / 2 - side) / 2,
                       std::move(onYes)),
            makeAnswer("checkup_no.png", "LOCALIZE_COMMON_NO", W / 2 + (W / 2 - side) / 2 - W / 10,
                       std::move(onNo))};
}
