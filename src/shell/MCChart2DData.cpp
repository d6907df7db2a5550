/*
 * Keeps a series' points, its line path and its circle layers in step, and turns data values into
 * positions in the attached view. Adding points extends the stored path and, when animated, grows
 * the line and the new circles into place. Attaching to a view or changing the data range leads to
 * updatePointLocations, which drops the animations and rebuilds the shapes from the stored points.
 * Point i and circle layer i belong together, so both lists must grow in the same order.
 */
#include "shell/MCChart2DData.h"

#include "gfx/Context.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace {

constexpr double kGrowDuration = 0.25;

// The animation changes what is shown, not the layer's own path. Forward filling and staying
// attached after the end hold the final shape on screen; without them the layer would fall back to
// its earlier path. Code that sets a path directly has to remove these animations first, or they
// would cover it.
void addKeptPathAnimation(ui::Layer& layer, const gfx::Path& from, const gfx::Path& to) {
    auto animation = ui::BasicAnimation::make("path", from, to, kGrowDuration);
    animation->timing = ui::TimingFunction::Linear;
    animation->fillMode = ui::FillMode::Forwards;
    animation->removedOnCompletion = false;
    layer.addAnimation(animation);
}

}  // namespace

// lineLayer_ is declared before the colour and width, so the initialiser list could not read those
// yet; the body can. There is no fill, because a filled polyline would show as a closed area.
MCChart2DData::MCChart2DData() : lineLayer_(basicLayer()) {
    lineLayer_->setStrokeColor(lineColor_);
    lineLayer_->setFillColor(std::nullopt);
    lineLayer_->setLineWidth(lineWidth_);
}

std::shared_ptr<MCChart2DData> MCChart2DData::dataWithName(const std::string& name) {
    return dataWithPoints_name({}, name);
}

// No view is attached yet, so the first points are placed at (0, 0) until updatePointLocations
// moves them.
std::shared_ptr<MCChart2DData> MCChart2DData::dataWithPoints_name(
    const std::vector<gfx::Point>& points, const std::string& name) {
    auto data = std::make_shared<MCChart2DData>();
    data->setName(name);
    data->addPoints(points);
    return data;
}

// Circles already made keep their outline colour; the line and circles added later take the new
// one.
void MCChart2DData::setLineColor(const gfx::Color& c) {
    lineColor_ = c;
    lineLayer_->setStrokeColor(c);
}

void MCChart2DData::setLineWidth(double w) {
    lineWidth_ = w;
    lineLayer_->setLineWidth(w);
}

void MCChart2DData::addPoints(const std::vector<gfx::Point>& points) {
    addPoints_fillColors_animated(points, {}, true);
}

void MCChart2DData::addPoints_fillColors(const std::vector<gfx::Point>& points,
                                         const std::vector<gfx::Color>& colors) {
    addPoints_fillColors_animated(points, colors, true);
}

// Scales the point's share of the data range to the view's size and flips y, which grows downward
// in the view. With range (0, 0, 10, 50) and a 200 by 100 view, point (5, 10) has shares 0.5 and
// 0.2 and lands at (100, 80).
gfx::Point MCChart2DData::locationOfPoint(gfx::Point point) const {
    const auto view = superView_.lock();
    const gfx::Size size = view ? view->frame().size : gfx::Size{};
    const gfx::Rect& r = coodinateRect_;
    // Before the series is attached its range is empty; its points then wait at the origin.
    const double fx = r.width() != 0 ? (point.x - r.x()) / r.width() : 0;
    const double fy = r.height() != 0 ? (point.y - r.y()) / r.height() : 0;
    return {fx * size.width, size.height - fy * size.height};
}

gfx::Path MCChart2DData::circleAt(gfx::Point location, double radius) const {
    return gfx::Path::circle(location, radius);
}

void MCChart2DData::addPoints_fillColors_animated(const std::vector<gfx::Point>& points,
                                                  const std::vector<gfx::Color>& colors,
                                                  bool animated) {
    if (points.empty()) return;
    const auto view = superView_.lock();

    const gfx::Path oldPath = linePath_;
    // Joins the new stretch to the last old point. After A and B, adding C and D appends a move to
    // B and lines to C and D. This has to come before points_ grows, or back() would already be D.
    if (!points_.empty()) {
        linePath_.moveTo(locationOfPoint(points_.back()));
        for (const auto& p : points) linePath_.lineTo(locationOfPoint(p));
    } else {
        linePath_.moveTo(locationOfPoint(points.front()));
        for (size_t i = 1; i < points.size(); ++i) linePath_.lineTo(locationOfPoint(points[i]));
    }
    // Without a view the layers are only stored; setSuperview_coordinateRect_animated adds them
    // later.
    if (!lineLayer_->superlayer() && view) view->layer().addSublayer(lineLayer_);
    if (animated) {
        animationForPathFrom_to(oldPath, linePath_);
    } else {
        lineLayer_->removeAllAnimations();
        lineLayer_->setPath(linePath_);
    }

    points_.insert(points_.end(), points.begin(), points.end());

    for (size_t i = 0; i < points.size(); ++i) {
        // A short colour list is allowed: three points with one colour give point 0 that colour
        // and the other two pointFillColor_.
        const gfx::Color fill = i < colors.size() ? colors[i] : pointFillColor_;
        auto layer = basicLayer();
        layer->setFillColor(fill);
        layer->setStrokeColor(lineColor_);
        layer->setZPosition(1);
        if (view) view->layer().addSublayer(layer);
        const gfx::Point at = locationOfPoint(points[i]);
        const gfx::Path full = circleAt(at, pointRadius_);
        if (animated) {
            animationForPointLayer_from_to(*layer, circleAt(at, 0), full);
        } else {
            layer->removeAllAnimations();
            layer->setPath(full);
        }
        pointLayers_.push_back(std::move(layer));
    }
}

void MCChart2DData::animationForPathFrom_to(const gfx::Path& from, const gfx::Path& to) {
    addKeptPathAnimation(*lineLayer_, from, to);
}

void MCChart2DData::animationForPointLayer_from_to(ui::Layer& layer, const gfx::Path& from,
                                                   const gfx::Path& to) {
    addKeptPathAnimation(layer, from, to);
}

void MCChart2DData::setSuperview_coordinateRect(const std::shared_ptr<ui::View>& view,
                                                const gfx::Rect& rect) {
    setSuperview_coordinateRect_animated(view, rect, false);
}

void MCChart2DData::setSuperview_coordinateRect_animated(const std::shared_ptr<ui::View>& view,
                                                         const gfx::Rect& rect, bool) {
    const auto current = superView_.lock();
    // An unchanged view and range must stop here, since laying out again would cut short running
    // animations. A changed view size is not noticed by this test, so the chart calls
    // updatePointLocations itself after resizing.
    if (rect == coodinateRect_ && current && current == view) return;
    coodinateRect_ = rect;
    if (view != current) {
        superView_ = view;
        if (view) {
            view->layer().addSublayer(lineLayer_);
            for (const auto& layer : pointLayers_) view->layer().addSublayer(layer);
        }
    }
    updatePointLocations();
}

// Builds one unbroken path in place of the stretches appended by earlier additions, and stores it
// so that the next addition extends it. The circles also take the current pointRadius_ here.
void MCChart2DData::updatePointLocations() {
    gfx::Path path;
    for (size_t i = 0; i < points_.size(); ++i) {
        const gfx::Point at = locationOfPoint(points_[i]);
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
        if (i < pointLayers_.size()) {
            pointLayers_[i]->removeAllAnimations();
            pointLayers_[i]->setPath(circleAt(at, pointRadius_));
        }
    }
    lineLayer_->removeAllAnimations();
    lineLayer_->setPath(path);
    linePath_ = std::move(path);
}

void MCChart2DData::removeAllAnimations() {
    lineLayer_->removeAllAnimations();
    for (const auto& layer : pointLayers_) layer->removeAllAnimations();
}

gfx::Image MCChart2DData::legendItemImage() const {
    gfx::Context ctx({kLegendImageWidth, kLegendImageHeight}, ui::Screen::main().scale());
    ctx.setStrokeColor(lineColor_);
    ctx.setFillColor(pointFillColor_);
    if (lineStyle_ == 1) ctx.strokeLine({1, 8}, {31, 8});
    // Centred on the middle of the line at (16, 8): radius 3 gives a 6 by 6 box at (13, 5).
    const gfx::Rect circle{16 - pointRadius_, 8 - pointRadius_, 2 * pointRadius_, 2 * pointRadius_};
    if (pointStyle_ == PointStyleFilled) {
        ctx.fillEllipse(circle);
        ctx.strokeEllipse(circle);
    } else if (pointStyle_ == PointStyleOutlined) {
        ctx.strokeEllipse(circle);
    }
    return ctx.makeImage();
}
