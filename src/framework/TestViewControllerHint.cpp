// The test screen's hint bubble and preparation alerts.
#include <algorithm>
#include <memory>
#include <string>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/TestViewController.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

// Shows one hint bubble at a time and asks the user to get ready before a test. layOutHint
// measures the text for both hintTop and the showing methods, so the space reported and the bubble
// drawn agree when the default widths are used. A bubble fades in, waits and fades out through
// delayed blocks; hintView_ names the current one and hintHiding_ tells whether its fade-out has
// begun, and the blocks check both before acting. The preparation alerts lead on to the hint and
// the caller's block, or, when declined, to testInitialized.
constexpr double kHintWidthRatio = 0.9, kHintMaxWidth = 600;

// The hint's text, laid out as its bubble shows it: `f` is both its font size and its margin.
struct HintLayout {
    double f = 0, width = 0;
    std::shared_ptr<ui::Label> label;
    // The margin counts twice, above and below the text: with `f` 12 and a label 30 high the
    // bubble is 54 high.
    double height() const { return 2 * f + label->frame().height(); }
};

// The bubble takes its share of the view's width up to a limit: at 0.9 and 600, a view 390 wide
// gives 351, while one 1024 wide gives 600 instead of 921.6. The label is narrower by one margin
// on each side.
HintLayout layOutHint(const std::string& text, double viewWidth, double ratio, double maxWidth) {
    HintLayout out;
    out.f = CustomSetting::scaledSizeOf_referredSizeFunction_maximumReferredSize(
        12, [ratio](double width) { return width * ratio; }, maxWidth);
    out.width = std::min(viewWidth * ratio, maxWidth);
    const double f = out.f;
    out.label = std::make_shared<ui::Label>(gfx::Rect(f, f, out.width - 2 * f, f));
    out.label->setFont(gfx::Font::systemFont(f));
    out.label->setTextColor(gfx::Color::white());
    out.label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    out.label->setText(text);
    CustomSetting::setLabel_withLines_alignment(*out.label, 0, gfx::TextAlignment::Center);
    return out;
}

}  // namespace

void TestViewController::showHint() {
    showHintAboveOriginY_withWidthRatio_maxWidth(hintBottom(), kHintWidthRatio, kHintMaxWidth);
}

double TestViewController::hintBottom() const {
    return viewHeight_ - 0.05 * viewWidth_;
}

// Measures the hint without showing it, so a screen can keep its content above this line. With no
// hint the full height is free. A bubble shown with another ratio, limit or position is not
// reflected here.
double TestViewController::hintTop() const {
    const auto hint = stringFor(kTestStringHint);
    if (!hint) return viewHeight_;
    const HintLayout layout =
        layOutHint(CustomUtil::langStr(*hint), viewWidth_, kHintWidthRatio, kHintMaxWidth);
    return hintBottom() - layout.height();
}

void TestViewController::showHintAboveOriginY(double y) {
    showHintAboveOriginY_withWidthRatio_maxWidth(y, kHintWidthRatio, kHintMaxWidth);
}

// `y` is the bubble's bottom edge; it grows upwards with its text.
void TestViewController::showHintAboveOriginY_withWidthRatio_maxWidth(double y, double ratio,
                                                                      double maxWidth) {
    auto hint = stringFor(kTestStringHint);
    if (!hint) return;
    const std::string text = CustomUtil::langStr(*hint);
    // A screen shows a given hint once, even after its bubble has gone.
    if (hintLabel_ && hintLabel_->text() == text) {
        os::SystemLog::shared().write("Warning: Hint message is the same. Not to show again.");
        return;
    }
    const HintLayout layout = layOutHint(text, viewWidth_, ratio, maxWidth);
    const double f = layout.f;
    if (hintView_) {
        os::SystemLog::shared().write(
            "Warning: Hint view exists. Hiding it before assigning the new hint view.");
        auto old = hintView_;
        std::weak_ptr<ui::View> fading = old;
        ui::View::animate(
            0.5, [old] { old->setAlpha(0); },
            [fading](bool) {
                if (auto gone = fading.lock()) gone->removeFromSuperview();
            });
        // Letting go of the old bubble at once makes its pending hide block find a different
        // hintView_ and stop, so that block cannot hide the new one.
        hintView_.reset();
    }
    const double W = viewWidth_;
    const double w = layout.width;
    auto bubble = std::make_shared<ui::View>();
    bubble->setBackgroundColor(gfx::Color::darkGray());
    bubble->setAlpha(0);
    bubble->setClipsToBounds(true);
    const auto& label = layout.label;
    bubble->addSubview(label);
    bubble->setFrame({(W - w) / 2, y - layout.height(), w, layout.height()});
    bubble->layer().setCornerRadius(f);
    view()->addSubview(bubble);
    hintView_ = bubble;
    hintLabel_ = label;
    // The replaced bubble may have been fading out with this flag set, and its completion leaves
    // the flag alone once it is no longer current. Without this reset the new bubble would never
    // be hidden.
    hintHiding_ = false;

    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    std::weak_ptr<ui::View> weakBubble = bubble;
    ui::View::animate(
        0.5, 0.5, ui::AnimationOptions::CurveLinear, [bubble] { bubble->setAlpha(1); },
        [weak, weakBubble](bool finished) {
            auto self = weak.lock();
            auto shown = weakBubble.lock();
            // The three seconds start only for a bubble that finished fading in, is still the
            // current one and is not already on its way out.
            if (!finished || !self || !shown || self->hintView_ != shown || self->hintHiding_)
                return;
            self->hideHintWithDelay(3);
        });
}

// Several delays may be pending for one bubble, and the first to fire wins: after calls with 3 and
// 1 seconds made together, the fade starts after 1 and the other block does nothing.
void TestViewController::hideHintWithDelay(double seconds) {
    if (!hintView_ || hintHiding_) return;
    auto bubble = hintView_;
    // A bubble still waiting to fade in is made visible at once, so that the delay is time in
    // which it can be read.
    if (bubble->alpha() == 0) bubble->setAlpha(1);
    os::SystemLog::shared().write(
        os::format("hintView.tag (hideHintWithDelay) = %ld", static_cast<long>(bubble->tag())));
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    // The block holds the bubble itself, so its address cannot be reused by a newer bubble and the
    // comparison below stays reliable.
    os::Queue::main().after(seconds, [weak, bubble] {
        auto self = weak.lock();
        // A newer bubble replaced it, or it is already fading.
        if (!self || self->hintView_ != bubble || self->hintHiding_) return;
        self->hintHiding_ = true;
        os::SystemLog::shared().write(os::format("hintView.tag (animateWithDuration) = %ld",
                                                 static_cast<long>(bubble->tag())));
        // The bubble's layer holds the fade, so the fade holds the bubble only weakly: a run that
        // ends mid-fade lets both go.
        std::weak_ptr<ui::View> fading = bubble;
        ui::View::animate(
            0.5, 0, ui::AnimationOptions::BeginFromCurrentState, [bubble] { bubble->setAlpha(0); },
            [weak, fading](bool) {
                CustomUtil::runBlockInMainThread([weak, fading] {
                    auto bubble = fading.lock();
                    if (!bubble) return;
                    // The bubble leaves its parent even if the screen is gone or a newer bubble
                    // has taken over; the members are cleared only if they still refer to this
                    // one.
                    bubble->removeFromSuperview();
                    auto screen = weak.lock();
                    if (screen && screen->hintView_ == bubble) {
                        screen->hintView_.reset();
                        screen->hintHiding_ = false;
                    }
                });
            });
    });
}

void TestViewController::presentPreparationAlert(
    const std::shared_ptr<ui::AlertController>& alert) {
    auto presenter = alertPresenter();
    if (presenter) presenter->presentViewController(alert, true);
}

// The flag is set before the switch to the main thread, so it is already true while the alert is
// still on its way. Either button clears it.
void TestViewController::checkPreparationWithTitle_message_confirmationBlock(
    const std::string& title, const std::string& message, Block confirmation) {
    showingPreparationCheckAlert_ = true;
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak, title, message, confirmation] {
        auto self = weak.lock();
        if (!self) return;
        self->applyTitleText();
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            title, message, ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_SKIP"), ui::AlertActionStyle::Cancel,
            [weak](ui::AlertAction&) {
                auto screen = weak.lock();
                if (!screen) return;
                screen->showingPreparationCheckAlert_ = false;
                // Declining ends the test as not tested, or as skipped in a one-tap run.
                screen->testInitialized();
            }));
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_YES"), ui::AlertActionStyle::Default,
            [weak, confirmation](ui::AlertAction&) {
                auto screen = weak.lock();
                if (!screen) return;
                // Cleared before the hint and the block run, so a test started by the block no
                // longer sees the alert as open. An empty block is allowed.
                screen->showingPreparationCheckAlert_ = false;
                screen->showHint();
                if (confirmation) confirmation();
            }));
        self->presentPreparationAlert(alert);
    });
}

// Unlike the check above, this offers a single button, so the user can only go on to the hint and
// the test.
void TestViewController::checkPreparationNoticeWithTitle_message_confirmationBlock(
    const std::string& title, const std::string& message, Block confirmation) {
    showingPreparationCheckAlert_ = true;
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak, title, message, confirmation] {
        auto self = weak.lock();
        if (!self) return;
        self->applyTitleText();
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            title, message, ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Default,
            [weak, confirmation](ui::AlertAction&) {
                auto screen = weak.lock();
                if (!screen) return;
                screen->showingPreparationCheckAlert_ = false;
                screen->showHint();
                if (confirmation) confirmation();
            }));
        // In a one-tap run the delegate (the runner) presents the notice.
        std::shared_ptr<ui::ViewController> presenter = self;
        // The runner replaces the screen as presenter even when the cast gives null, that is,
        // without a delegate or with one that is no view controller; then nothing is presented.
        if (self->isOneTap())
            presenter =
                std::dynamic_pointer_cast<ui::ViewController>(self->testViewControllerDelegate());
        if (presenter) presenter->presentViewController(alert, true);
    });
}
