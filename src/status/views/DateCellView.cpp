/*
 * Builds a day cell from a circle, a number label and a dot, and sizes all three from the cell's
 * current bounds. The constructor creates the parts without frames, and the layout pass gives them
 * their geometry, so a resize needs no other work. Selection and the enabled flag share the
 * label's text colour: showing the circle overrides it, and hiding the circle restores it from the
 * flag.
 */
#include "status/views/DateCellView.h"

#include <algorithm>

#include "gfx/Font.h"
#include "gfx/Path.h"

const gfx::Color DateCellView::kEnabledTextColor(0.11, 0.18, 0.29);
const gfx::Color DateCellView::kDisabledTextColor(0.8, 0.8, 0.8);

// Subviews go in back to front, so the number is drawn over the circle. The closing layout call
// gives the parts their first frames.
DateCellView::DateCellView(const gfx::Rect& frame) : ui::View(frame) {
    selectedCircleView_ = std::make_shared<ui::View>();
    selectedCircleView_->setUserInteractionEnabled(false);
    selectedCircleView_->setAlpha(0);
    circleLayer_ = std::make_shared<ui::ShapeLayer>();
    circleLayer_->setFillColor(gfx::Color(0.1, 0.1, 0.1, 0.9));
    circleLayer_->setStrokeColor(std::nullopt);
    selectedCircleView_->layer().addSublayer(circleLayer_);
    addSubview(selectedCircleView_);

    dateLabel_ = std::make_shared<ui::Label>();
    dateLabel_->setTextAlignment(gfx::TextAlignment::Center);
    dateLabel_->setTextColor(kEnabledTextColor);
    addSubview(dateLabel_);

    pointView_ = std::make_shared<ui::View>();
    pointView_->setUserInteractionEnabled(false);
    pointView_->setHidden(true);
    pointLayer_ = std::make_shared<ui::ShapeLayer>();
    pointLayer_->setStrokeColor(std::nullopt);
    pointView_->layer().addSublayer(pointLayer_);
    addSubview(pointView_);
    layoutSubviews();
}

void DateCellView::layoutSubviews() {
    const double w = bounds().width(), h = bounds().height();
    // The middle two thirds hold circle and number, the sixth below holds the dot. A 30 by 60 cell
    // gives a band from y 10 to 50, a circle of radius 15, and an 8-point dot at (11, 51).
    const gfx::Rect band(0, h / 6, w, 2 * h / 3);
    selectedCircleView_->setFrame(band);
    const double radius = std::min(w, 2 * h / 3) / 2;
    circleLayer_->setFrame(gfx::Rect(0, 0, band.width(), band.height()));
    circleLayer_->setPath(gfx::Path::arc({w / 2, h / 3}, radius, 0, 2 * 3.141592653589793, true));
    dateLabel_->setFrame(band);
    dateLabel_->setFont(
        gfx::Font::named("Helvetica", 0.4 * h).value_or(gfx::Font::systemFont(0.4 * h)));
    const double below = h - (h / 6 + 2 * h / 3);
    const double side = 0.8 * std::min(w, below);
    pointView_->setFrame(gfx::Rect((w - side) / 2, h - below + (below - side) / 2, side, side));
    pointLayer_->setFrame(gfx::Rect(0, 0, side, side));
    pointLayer_->setPath(
        gfx::Path::arc({side / 2, side / 2}, side / 2, 0, 2 * 3.141592653589793, true));
}

void DateCellView::setDateText(const std::string& text) {
    dateLabel_->setText(text);
}

void DateCellView::setPointColor(std::optional<gfx::Color> color) {
    pointColor_ = color;
    if (color) pointLayer_->setFillColor(*color);
    pointView_->setHidden(!color);
}

void DateCellView::setEnable() {
    isEnabled_ = true;
    dateLabel_->setTextColor(kEnabledTextColor);
}

void DateCellView::setDisable() {
    isEnabled_ = false;
    dateLabel_->setTextColor(kDisabledTextColor);
}

// Leaves isEnabled_ alone, so hideCircle can still tell which colour to bring back.
void DateCellView::showCircle() {
    dateLabel_->setTextColor(gfx::Color::white());
    // The animation captures the circle itself, not the cell, so it does not depend on the cell
    // staying alive.
    auto circle = selectedCircleView_;
    ui::View::animate(0.3, [circle] { circle->setAlpha(1); });
}

void DateCellView::hideCircle() {
    auto circle = selectedCircleView_;
    ui::View::animate(0.3, [circle] { circle->setAlpha(0); });
    dateLabel_->setTextColor(isEnabled_ ? kEnabledTextColor : kDisabledTextColor);
}
