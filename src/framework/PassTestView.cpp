#include "framework/PassTestView.h"

#include <algorithm>
#include <numbers>

#include "gfx/Path.h"

PassTestView::PassTestView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
}

// The badge builds itself at its first drawing pass; a snapshot lays a view out first, so the
// first layout stands for it. Later passes add nothing.
void PassTestView::layoutSubviews() {
    build();
}

void PassTestView::draw(gfx::Context& context) {
    build();
    ui::View::draw(context);
}

void PassTestView::build() {
    if (built_) return;
    built_ = true;
    const gfx::Size size = bounds().size;
    const double b = borderWidth_;
    const double r = std::min(size.width, size.height) / 2 - b;
    const double s = 2 * r + b;
    const gfx::Rect square((size.width - s) / 2, (size.height - s) / 2, s, s);
    const gfx::Path circle = gfx::Path::arc({s / 2, s / 2}, r, 0, 2 * std::numbers::pi, true);

    circleBackgroundView_ = std::make_shared<ui::View>(square);
    circleBackgroundView_->setBackgroundColor(gfx::Color::clear());
    auto disc = std::make_shared<ui::ShapeLayer>();
    disc->setPath(circle);
    disc->setFillColor(gfx::Color::white());
    disc->setStrokeColor(gfx::Color::clear());
    disc->setLineWidth(b);
    disc->setLineCap(gfx::LineCap::Square);
    disc->setZPosition(0);
    circleBackgroundView_->layer().addSublayer(disc);

    auto picture = std::make_shared<ui::ImageView>(square);
    picture->setImage(gfx::Image::named("yellow_out.png"));
    picture->layer().setCornerRadius(s / 2);
    picture->setClipsToBounds(true);

    circleLayerView_ = std::make_shared<ui::View>(square);
    circleLayerView_->setBackgroundColor(gfx::Color::clear());
    circleLayer_ = std::make_shared<ui::ShapeLayer>();
    circleLayer_->setPath(circle);
    circleLayer_->setFillColor(gfx::Color::clear());
    circleLayer_->setStrokeColor(gfx::Color::white());
    circleLayer_->setLineWidth(b);
    circleLayer_->setLineCap(gfx::LineCap::Square);
    circleLayer_->setZPosition(2);
    circleLayerView_->layer().addSublayer(circleLayer_);

    // Back to front: disc, picture, ring; what the list added before stays in front.
    insertSubview(circleLayerView_, 0);
    insertSubview(picture, 0);
    insertSubview(circleBackgroundView_, 0);
}
