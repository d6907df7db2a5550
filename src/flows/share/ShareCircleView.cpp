/*
 * Draws one share row by building its subviews once, on demand. Both draw and a direct
 * buildIfNeeded call take the same path, and circleLayerView_ marks that it has been taken. The
 * icon and title names must therefore be set before the first build, which is the only place they
 * are read.
 */
#include "flows/share/ShareCircleView.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

ShareCircleView::ShareCircleView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
}

void ShareCircleView::draw(gfx::Context& context) {
    ui::View::draw(context);
    buildIfNeeded();
}

void ShareCircleView::buildIfNeeded() {
    if (circleLayerView_) return;
    const double w = bounds().width(), h = bounds().height();
    // The shorter side sets the icon's size: a 375 by 40 tile gives radius 20 and a 40-point icon
    // square.
    radius_ = static_cast<float>(std::min(w, h) / 2);
    const double d = 2.0 * radius_;
    const double fontSize = CustomSetting::scaledSizeOf(12);

    circleLayerView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, d, d));
    circleLayerView_->setUserInteractionEnabled(false);
    iconImg_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, d, d));
    // Template rendering drops the picture's own colours, so the black tint below shows.
    iconImg_->setImage(
        gfx::Image::named(iconName_).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    iconImg_->setContentMode(ui::ContentMode::ScaleAspectFill);
    iconImg_->setTintColor(gfx::Color::black());
    addSubview(iconImg_);
    if (!chartName_) return;

    // Two lines of the system font set the label's height; it sits beside the icon, centred
    // 2 points above the icon's centre.
    gfx::TextLayoutOptions measure;
    measure.font = gfx::Font::systemFont(fontSize);
    measure.numberOfLines = 0;
    const double t = gfx::measureText(" \n ", 0, measure).size.height;
    // The gap is 15% of the icon and x is kept free at both ends: with d 40 and w 375, x is 46 and
    // the label 283 wide.
    const double x = d + 0.15 * d;
    titleLabel_ = std::make_shared<ui::Label>(gfx::Rect(x, d / 2 - 2 - t / 2, w - 2 * x, t));
    titleLabel_->setText(*chartName_);
    titleLabel_->setFont(
        gfx::Font::named("PingFangTC-Regular", fontSize).value_or(gfx::Font::systemFont(fontSize)));
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setTextColor(gfx::Color::black());
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(titleLabel_);
}
