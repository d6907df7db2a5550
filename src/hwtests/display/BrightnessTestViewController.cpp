/*
 * Steps the screen through six brightness levels and counts the Yes answers. viewWillAppear sets
 * the screen up once, saving the user's brightness before the first level is applied; each answer
 * then calls advance until the last level, where the outcome is decided. stage_ drives both the
 * brightness and the label, so the two change together. stopTest puts the saved brightness back,
 * once.
 */
#include "hwtests/display/BrightnessTestViewController.h"

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "hwtests/AnswerBar.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/Label.h"

void BrightnessTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    // A second setup would save a test level as the original brightness and start the count again.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void BrightnessTestViewController::initString() {
    strDict_[kTestStringTitle] = CustomUtil::langStr("LOCALIZE_BRIGHTNESSTEST_TITLE");
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_BRIGHTNESSTEST_FAILED");
    setupString(strDict_);
}

void BrightnessTestViewController::setScreenBrightness(double brightness) {
    hw::Device::current().screen().setBrightness(brightness);
}

void BrightnessTestViewController::setupView() {
    initString();
    setupWithFrame(view()->frame());
    applyTitleText();
    drawView();
    stage_ = 0;
    passCnt_ = 0;
    // Must be read before the next line changes the brightness, or there would be nothing true to
    // restore.
    origBrightness_ = hw::Device::current().screen().brightness();
    setScreenBrightness(static_cast<double>(stage_) / kLastStage);
    showLevel();
}

void BrightnessTestViewController::drawView() {
    const double W = viewWidth_, H = viewHeight_;
    brightnessLevelLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, H / 3, W, H / 3));
    // The digits take 80 % of the label's height: with H = 900 the label is 300 tall and the font
    // 240. Text too wide at that size, such as "100%", is shrunk to fit.
    const double size = 0.8 * H / 3;
    brightnessLevelLabel_->setFont(
        gfx::Font::named("Helvetica", size).value_or(gfx::Font::systemFont(size)));
    brightnessLevelLabel_->setTextAlignment(gfx::TextAlignment::Center);
    brightnessLevelLabel_->setTextColor(gfx::Color(0, 0, 0, 0.8));
    brightnessLevelLabel_->setAdjustsFontSizeToFitWidth(true);
    view()->addSubview(brightnessLevelLabel_);
    std::weak_ptr<BrightnessTestViewController> weak =
        std::static_pointer_cast<BrightnessTestViewController>(shared_from_this());
    const AnswerBar bar = addAnswerBar(
        *view(), W, H, gfx::Color(0.27, 0.65, 0.88),
        [weak] {
            if (auto self = weak.lock()) self->yesPressed();
        },
        [weak] {
            if (auto self = weak.lock()) self->noPressed();
        });
    yesBtn_ = bar.yes;
    noBtn_ = bar.no;
}

void BrightnessTestViewController::showLevel() {
    if (brightnessLevelLabel_) brightnessLevelLabel_->setText(os::format("%d%%", stage_ * 20));
}

void BrightnessTestViewController::yesPressed() {
    if (hasEnded()) return;
    ++passCnt_;
    if (stage_ < kLastStage) {
        advance();
        return;
    }
    yesBtn_->setEnabled(false);
    noBtn_->setEnabled(false);
    // Six levels, 0 to 5, need six Yes answers. A single No leaves passCnt_ at 5 at most, and the
    // test fails here.
    if (passCnt_ == kLastStage + 1)
        testPassed();
    else
        testFailed();
}

void BrightnessTestViewController::noPressed() {
    if (hasEnded()) return;
    // An early No does not end the test; the remaining levels are still shown, and the missing Yes
    // decides at the end.
    if (stage_ < kLastStage) {
        advance();
        return;
    }
    yesBtn_->setEnabled(false);
    noBtn_->setEnabled(false);
    testFailed();
}

void BrightnessTestViewController::advance() {
    ++stage_;
    // The cast keeps the fraction: stage 3 gives 0.6, where whole-number division would give 0.
    setScreenBrightness(static_cast<double>(stage_) / kLastStage);
    showLevel();
}

void BrightnessTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}

void BrightnessTestViewController::stopTest() {
    TestViewController::stopTest();
    // Without setUp_, origBrightness_ is still 0 and restoring it would darken the screen.
    // restored_ keeps a repeated stop from overriding a brightness set since.
    if (!setUp_ || restored_) return;
    restored_ = true;
    setScreenBrightness(origBrightness_);
}
