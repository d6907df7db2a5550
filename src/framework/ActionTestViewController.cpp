/*
 * Runs the set-up of a one-event test and remembers what the subclass drew, so the next set-up can
 * take it away. viewWillAppear leads to setupView, which calls the subclass's hooks in a fixed
 * order and finds their additions by comparing the view's contents before and after.
 */
#include "framework/ActionTestViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "gfx/Font.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

void ActionTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    // Built afresh each time it is about to appear; a test that has ended stays as it ended.
    if (setUp_ && hasEnded()) return;
    setupView();
}

void ActionTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}

void ActionTestViewController::setupView() {
    setUp_ = true;
    // What the previous set-up drew gives way to the new picture.
    for (const auto& drawn : pictureViews_) drawn->removeFromSuperview();
    for (const auto& drawn : pictureLayers_) drawn->removeFromSuperlayer();
    pictureViews_.clear();
    pictureLayers_.clear();
    setupWithFrame(view()->frame());
    initString();
    setupLayout();
    // These are copies taken after the layout, so the title and countdown count as already there.
    // What drawPicture and beginTest add is the difference.
    const std::vector<std::shared_ptr<ui::View>> views = view()->subviews();
    const std::vector<std::shared_ptr<ui::Layer>> layers = view()->layer().sublayers();
    drawPicture();
    beginTest();
    // The instruction label is left out because setInstructionText adds it just once; if removed
    // here, it would not come back.
    for (const auto& v : view()->subviews())
        if (std::find(views.begin(), views.end(), v) == views.end() && v != instructionLabel_)
            pictureViews_.push_back(v);
    for (const auto& l : view()->layer().sublayers()) {
        // A subview's layer is also among the sublayers; it goes with its view and must not be
        // listed twice.
        const bool ofView = std::any_of(view()->subviews().begin(), view()->subviews().end(),
                                        [&l](const auto& v) { return &v->layer() == l.get(); });
        if (!ofView && std::find(layers.begin(), layers.end(), l) == layers.end())
            pictureLayers_.push_back(l);
    }
    keepCountdownClearOfContent();
}

// With a 300 by 600 view and ratio 0.9, the side is 270, x is 15 and y is 110.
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
