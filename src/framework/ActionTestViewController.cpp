#include "framework/ActionTestViewController.h"

#include "core/CustomSetting.h"
#include "gfx/Font.h"
#include "ui/Label.h"

void ActionTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    if (setUp_ && !setsUpAtEveryAppearance()) return;
    setupView();
}

void ActionTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}

void ActionTestViewController::setupView() {
    setUp_ = true;
    setupWithFrame(view()->frame());
    initString();
    setupLayout();
    drawPicture();
    beginTest();
}

gfx::Rect ActionTestViewController::pictogramFrame(double ratio) const {
    const double side = ratio * viewWidth_;
    return {(viewWidth_ - side) / 2, 2.0 / 3.0 * (viewHeight_ - side) / 2, side, side};
}

void ActionTestViewController::setInstructionText(const std::string& text) {
    const gfx::Rect picture = pictogramFrame();
    if (!instructionLabel_) {
        instructionLabel_ = std::make_shared<ui::Label>();
        instructionLabel_->setTextColor(gfx::Color::black());
        view()->addSubview(instructionLabel_);
    }
    instructionLabel_->setFrame({picture.x(), picture.maxY() + 10, picture.width(), 0});
    instructionLabel_->setFont(gfx::Font::systemFont(CustomSetting::scaledSizeOf(14)));
    instructionLabel_->setText(text);
    CustomSetting::setLabel_withLines_alignment(*instructionLabel_, 0, gfx::TextAlignment::Center);
}
