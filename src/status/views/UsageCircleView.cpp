/*
 * Builds a gauge from two stacked stroke layers and its labels, then animates the stroke end of
 * the upper layer. Layout, drawing and a new value all lead to drawRect, and whichever comes first
 * fixes the geometry, so line width and prefix must be set before it. An accepted value raises
 * isAnimate_, which turns further values away until the animation's completion lowers it and makes
 * the percentage just shown the next starting point.
 */
#include "status/views/UsageCircleView.h"

#include <algorithm>
#include <numbers>

#include "gfx/Font.h"
#include "gfx/Path.h"
#include "gfx/Text.h"
#include "ui/Animation.h"

namespace {

// How far the arc's ends lie below its centre, as a share of the radius.
constexpr double kSin22 = 0.38268343236508984;  // sin 22.5 degrees

gfx::Font gaugeFont(const char* name, double size) {
    return gfx::Font::named(name, size)
        .value_or(gfx::Font::systemFont(size, gfx::FontWeight::Light));
}

}  // namespace

// The angles are 157.5 and 382.5 degrees, 225 apart; the end runs past a full turn so that it
// stays greater than the start.
UsageCircleView::UsageCircleView(const gfx::Rect& frame, bool hasPrefix)
    : ui::View(frame),
      startAngle_(7 * std::numbers::pi / 8),
      endAngle_(17 * std::numbers::pi / 8),
      lineColor_(gfx::Color::black()),
      hasPrefix_(hasPrefix) {
    setBackgroundColor(gfx::Color::clear());
}

std::shared_ptr<UsageCircleView> UsageCircleView::initWithFrame_IsNeedPrefix(const gfx::Rect& frame,
                                                                             bool hasPrefix) {
    return std::make_shared<UsageCircleView>(frame, hasPrefix);
}

// Before the build the colour is only stored, and drawRect picks it up; afterwards the progress
// layer has to be recoloured directly.
void UsageCircleView::setLineColor(const gfx::Color& color) {
    lineColor_ = color;
    if (circleProgress_) circleProgress_->setStrokeColor(color);
}

void UsageCircleView::layoutSubviews() {
    // An empty size is passed over because the build happens once and would keep a zero radius.
    if (!bounds().isEmpty()) drawRect(bounds());
}

void UsageCircleView::draw(gfx::Context& context) {
    ui::View::draw(context);
    drawRect(bounds());
}

std::shared_ptr<ui::Label> UsageCircleView::makeLabel(double y, double width, double height) const {
    auto label =
        std::make_shared<ui::Label>(gfx::Rect((bounds().width() - width) / 2, y, width, height));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::black());
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

void UsageCircleView::drawRect(const gfx::Rect& rect) {
    if (built_) return;
    built_ = true;
    const double w = rect.width(), h = rect.height(), lw = lineWidth_;
    // From its top to its ends the arc is 1.38 radii high, so the tighter of width and height
    // decides. A 200 x 200 gauge with line width 15 gives min(100, 144.6) - 15 = 85.
    const double r = std::max(0.0, std::min(w / 2, h / (1 + kSin22)) - lw);
    radius_ = static_cast<float>(r);
    const double d = 2 * r + lw;
    const double arcHeight = (2 - kSin22) * r;
    circleLayerView_ =
        std::make_shared<ui::View>(gfx::Rect((w - d) / 2, h - arcHeight, d, arcHeight));
    circleLayerView_->setUserInteractionEnabled(false);
    // In the gauge's own coordinates the centre is kSin22 * r above the bottom edge, which puts
    // the arc's ends exactly on that edge.
    const gfx::Point centre{d / 2, arcHeight - kSin22 * r};
    auto arc = [&](gfx::LineCap cap, double z, double strokeEnd) {
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setPath(gfx::Path::arc(centre, r, startAngle_, endAngle_, true));
        layer->setLineCap(cap);
        layer->setLineWidth(lw);
        layer->setStrokeStart(0);
        layer->setStrokeEnd(strokeEnd);
        layer->setZPosition(z);
        circleLayerView_->layer().addSublayer(layer);
        return layer;
    };
    circleBackground_ = arc(gfx::LineCap::Square, 1, 1);
    circleBackground_->setFillColor(gfx::Color(0.87, 0.87, 0.87));
    circleBackground_->setStrokeColor(gfx::Color(0.67, 0.67, 0.67));
    circleProgress_ = arc(gfx::LineCap::Round, 2, 0);
    // This layer lies above the grey one, so a fill here would cover it.
    circleProgress_->setFillColor(gfx::Color::clear());
    circleProgress_->setStrokeColor(lineColor_);
    addSubview(circleLayerView_);
    setClipsToBounds(true);

    const double labelWidth = 0.8 * d;
    auto valueText = [&](const char* font) {
        gfx::AttributedString text(valueSuffix_, {.font = gaugeFont(font, r / 2)});
        text.addAttributes({.font = gaugeFont(font, r / 3)}, 0, valueSuffix_.size());
        return text;
    };
    if (hasPrefix_) {
        // The factor is kSin22 - 0.25, so the value label, r / 2 high, is centred on the arc's
        // centre.
        const double top = h - 0.13268343236508984 * r;
        if (!valuePrefix_.empty()) {
            prefixLabel_ = makeLabel(top - r, labelWidth, r / 2);
            prefixLabel_->setFont(gaugeFont("Helvetica-Light", r / 8));
            prefixLabel_->setText(valuePrefix_);
            addSubview(prefixLabel_);
        }
        valueLabel_ = makeLabel(top - r / 2, labelWidth, r / 2);
        valueLabel_->setAttributedText(valueText("HelveticaNeue-Thin"));
        addSubview(valueLabel_);
    } else {
        valueLabel_ = makeLabel(h - r, labelWidth, r / 2);
        valueLabel_->setAttributedText(valueText("Helvetica-Light"));
        addSubview(valueLabel_);
        subValueLabel_ = makeLabel(h - r / 2, labelWidth, r / 2);
        subValueLabel_->setFont(gaugeFont("Helvetica-Light", r / 8));
        addSubview(subValueLabel_);
    }
}

void UsageCircleView::setProgressValue_Valuestring(float percent, const std::string& value) {
    if (isAnimate_) return;
    // The layers and labels must exist before the animation and the text below use them.
    drawRect(bounds());
    isAnimate_ = true;
    toPercent_ = percent;
    addChartAnimation();
    const double r = radius_;
    const std::string whole = value + valueSuffix_;
    gfx::AttributedString text(whole, {.font = gaugeFont("HelveticaNeue-Thin", r / 2)});
    if (!valueSuffix_.empty()) {
        if (const auto at = text.find(valueSuffix_))
            text.addAttributes({.font = gaugeFont("HelveticaNeue-Thin", r / 3)}, *at,
                               valueSuffix_.size());
    }
    valueLabel_->setAttributedText(text);
}

void UsageCircleView::setProgressValue_Valuestring_SubValuestring(float percent,
                                                                  const std::string& value,
                                                                  const std::string& subValue) {
    // Checked here too, or a dropped value would still change the second line.
    if (isAnimate_) return;
    setProgressValue_Valuestring(percent, value);
    if (subValueLabel_) subValueLabel_->setText(subValue);
}

void UsageCircleView::addChartAnimation() {
    auto animation = ui::BasicAnimation::make("strokeEnd", fromPercent_ / 100.0, toPercent_ / 100.0,
                                              animationDuration_);
    animation->timing = ui::TimingFunction::EaseInEaseOut;
    animation->removedOnCompletion = true;
    // The callback holds no ownership, so a gauge destroyed midway is simply skipped;
    // shared_from_this needs the gauge to be held by a shared_ptr.
    std::weak_ptr<ui::View> weak = shared_from_this();
    animation->completion = [weak](bool finished) {
        if (auto self = std::static_pointer_cast<UsageCircleView>(weak.lock()))
            self->animationDidStop_finished(finished);
    };
    // The layer itself takes the target, since the animation is removed at its end and the arc
    // would otherwise fall back. Going from 30 to 45 animates 0.30 to 0.45.
    circleProgress_->setStrokeEnd(toPercent_ / 100.0);
    circleProgress_->addAnimation(animation, "strokeEndAnimation");
}

// An interrupted animation counts like a finished one, so the gauge accepts values again either
// way.
void UsageCircleView::animationDidStop_finished(bool) {
    fromPercent_ = toPercent_;
    isAnimate_ = false;
}
