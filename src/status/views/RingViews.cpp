/*
 * Draws a ring gauge as two stacked stroked arcs, a fixed track and a progress arc whose stroke
 * end is animated, with optional text lines. Layers and labels are built once, by whichever comes
 * first of layout with a non-empty size, drawing or a progress call. The progress setters all pass
 * through begin, which turns a new value away while an animation runs. The animation's completion
 * makes the reached value the next starting point and opens the gate again.
 */
#include "status/views/RingViews.h"

#include <algorithm>
#include <numbers>

#include "gfx/Font.h"
#include "gfx/Path.h"
#include "os/Format.h"
#include "ui/Animation.h"

namespace {

const gfx::Color kRingOrange(1.0, 0.58, 0.0);

std::shared_ptr<ui::Label> ringLabel(const gfx::Rect& frame, double size) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::boldSystemFont(size));
    label->setTextColor(gfx::Color(0.5, 0.5, 0.5));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

}  // namespace

RingChartView::RingChartView(const gfx::Rect& frame, double startAngle, double endAngle, bool half)
    : ui::View(frame), startAngle_(startAngle), endAngle_(endAngle), half_(half) {
    setBackgroundColor(gfx::Color::clear());
}

// Angles grow clockwise on screen because y points down: pi/2 is the bottom, and the sweep to 5
// pi/2 is one whole turn.
CircleView::CircleView(const gfx::Rect& frame)
    : RingChartView(frame, std::numbers::pi / 2, 5 * std::numbers::pi / 2, false) {}

HalfCircleView::HalfCircleView(const gfx::Rect& frame)
    : RingChartView(frame, std::numbers::pi, 2 * std::numbers::pi, true) {}

void RingChartView::draw(gfx::Context& context) {
    ui::View::draw(context);
    buildIfNeeded();
}

void RingChartView::layoutSubviews() {
    // An empty size is skipped here because the build happens once and would fix the ring at
    // radius 0.
    if (!bounds().isEmpty()) buildIfNeeded();
}

// Later changes to the bounds, line width, chart name, font sizes or customizeLevel do not reach
// parts already built, so these must be final before the first call.
void RingChartView::buildIfNeeded() {
    if (built_) return;
    built_ = true;
    const double w = bounds().width(), h = bounds().height(), lw = lineWidth;
    // The name line takes 1.2 times its font size off the bottom, and the ring gets the remaining
    // space.
    const double n = chartName ? 1.2 * chartNameFontSize : 0;
    const double space = std::max(0.0, h - n);
    // For the full ring r comes from the whole side, not half of it, and the scale below brings it
    // back to size. With w 200, h 240, a 20-point name and line width 15, space is 216, r is 185
    // and the layer view is 400 wide, so the scale is 0.5.
    const double r = std::max(0.0, (half_ ? std::min(w / 2, space) : std::min(w, space)) - lw);
    radius_ = static_cast<float>(r);
    // The half ring sits in a layer view as tall as it; the full ring (placed as this system
    // chooses) in a square one. Either is centred above the name line and scaled to fill it.
    const double layerWidth = 2 * r + 2 * lw;
    const double layerHeight = half_ ? r + lw : 2 * r + 2 * lw;
    // The half ring's centre lies half a line width above the lower edge, which leaves room for
    // the square caps: with r 85 and line width 15 it is at y 92.5 in a view 100 high.
    const gfx::Point centre = half_ ? gfx::Point{r + lw, r + lw / 2} : gfx::Point{r + lw, r + lw};
    circleLayerView_ = std::make_shared<ui::View>(
        gfx::Rect((w - layerWidth) / 2, (space - layerHeight) / 2, layerWidth, layerHeight));
    circleLayerView_->setUserInteractionEnabled(false);
    // Guards the divisions below against a zero-sized layer view.
    if (layerWidth > 0 && layerHeight > 0) {
        const double scale = std::min(w / layerWidth, space / layerHeight);
        circleLayerView_->setTransform(gfx::AffineTransform::scale(scale, scale));
    }
    // Both arcs share one path and differ in width, depth, stroke end and colour. The progress arc
    // lies on top at 0.7 of the track's width, so the track shows on both sides of it.
    auto ring = [&](double width, double z, double strokeEnd, const gfx::Color& stroke) {
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setPath(gfx::Path::arc(centre, r, startAngle_, endAngle_, true));
        layer->setLineCap(gfx::LineCap::Square);
        layer->setFillColor(gfx::Color::clear());
        layer->setStrokeColor(stroke);
        layer->setLineWidth(width);
        layer->setStrokeStart(0);
        layer->setStrokeEnd(strokeEnd);
        layer->setZPosition(z);
        circleLayerView_->layer().addSublayer(layer);
        return layer;
    };
    circleBackground_ = ring(lw, 1, 1, gfx::Color(1, 0, 0));
    circleProgress_ = ring(0.7 * lw, 2, 0, gfx::Color(0, 1, 0));
    addSubview(circleLayerView_);

    if (chartName) {
        auto name = ringLabel(gfx::Rect(0, h - n, w, n), chartNameFontSize);
        name->setText(*chartName);
        addSubview(name);
    }
    const double nameLine = h - n;
    // Levels 0 and 1 create one value line, level 2 creates two, and other levels create none,
    // which is why the setters test the labels before writing.
    if (customizeLevel == 0 || customizeLevel == 1) {
        value1Label_ =
            ringLabel(gfx::Rect((w - r) / 2, nameLine - 0.75 * r, r, r / 2), valueFontSize);
        value1Label_->setText(customizeLevel == 0
                                  ? os::format("%.0f%%", toPercent_)
                                  : os::format("%@ %@", value1Prefix, value1Suffix));
        addSubview(value1Label_);
    } else if (customizeLevel == 2) {
        const double bottom = nameLine - lw;
        value1Label_ = ringLabel(gfx::Rect((w - r) / 2, bottom - r / 2, r, r / 4), valueFontSize);
        value1Label_->setText(os::format("%@ %@", value1Prefix, value1Suffix));
        value2Label_ = ringLabel(gfx::Rect((w - r) / 2, bottom - r / 4, r, r / 4), valueFontSize);
        value2Label_->setText(os::format("%@ %@", value2Prefix, value2Suffix));
        addSubview(value1Label_);
        addSubview(value2Label_);
    }
}

// Returns false while an animation runs, and the caller then leaves text and colour untouched, so
// the rejected value is dropped, not queued. Otherwise it builds the layers if needed, since the
// animation works on circleProgress_, and stores the target before the animation reads it.
bool RingChartView::begin(float percent) {
    if (isAnimate_) return false;
    buildIfNeeded();
    isAnimate_ = true;
    toPercent_ = percent;
    addChartAnimation();
    return true;
}

void RingChartView::setProgressValue(float percent) {
    if (!begin(percent)) return;
    // The limits belong to the lower band: 60 is still green, 60.5 is orange, 90 is still orange
    // and 90.5 is red. The two text setters leave the colour as it is.
    circleProgress_->setStrokeColor(percent <= 60   ? gfx::Color(0, 1, 0)
                                    : percent <= 90 ? kRingOrange
                                                    : gfx::Color(1, 0, 0));
    if (value1Label_) value1Label_->setText(os::format("%.0f%%", percent));
}

void RingChartView::setProgressValue_valuestring(float percent, const std::string& text) {
    if (!begin(percent)) return;
    if (value1Label_) value1Label_->setText(value1Prefix + text + value1Suffix);
}

void RingChartView::setProgressValue_value1string_value2string(float percent,
                                                               const std::string& text1,
                                                               const std::string& text2) {
    if (!begin(percent)) return;
    if (value1Label_) value1Label_->setText(value1Prefix + text1 + value1Suffix);
    if (value2Label_) value2Label_->setText(value2Prefix + text2 + value2Suffix);
}

void RingChartView::addChartAnimation() {
    auto animation = ui::BasicAnimation::make("strokeEnd", fromPercent_ / 100.0, toPercent_ / 100.0,
                                              animationDuration);
    // The view must already be owned by a shared_ptr here. The completion holds it weakly, so a
    // running animation does not keep a discarded view alive.
    std::weak_ptr<ui::View> weak = shared_from_this();
    animation->completion = [weak](bool finished) {
        if (auto self = std::static_pointer_cast<RingChartView>(weak.lock()))
            self->animationDidStop_finished(finished);
    };
    animation->removedOnCompletion = true;
    // The layer itself takes the final value, so the arc stays at the target once the finished
    // animation is removed.
    circleProgress_->setStrokeEnd(toPercent_ / 100.0);
    circleProgress_->addAnimation(animation, "strokeEndAnimation");
}

// The finished flag is ignored: an interrupted animation also counts as having reached its target,
// and new values are accepted again.
void RingChartView::animationDidStop_finished(bool) {
    fromPercent_ = toPercent_;
    isAnimate_ = false;
}
