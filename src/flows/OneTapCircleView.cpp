/*
 * Draws the progress ring with a percentage and a start or pause button inside it, and passes
 * presses on to the actions its host has set. The parts are made once, by whichever call needs
 * them first, and most public methods make sure of that before touching them. A progress value
 * goes into toPercent_, from which addChartAnimation moves the ring, and becomes the next starting
 * point once the animation completes. Starting, ending and breaking a test all go through
 * showState, which swaps the buttons, and then differ in how they colour the ring.
 */
#include "flows/OneTapCircleView.h"

#include <algorithm>
#include <numbers>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "gfx/Path.h"
#include "ui/Animation.h"

namespace {

const gfx::Color kProgressStroke = gfx::Color::rgb255(31, 122, 183);

}  // namespace

// From 1.5 pi to 3.5 pi is one full turn beginning at the top of the ring, so progress grows
// clockwise from twelve o'clock.
OneTapCircleView::OneTapCircleView(const gfx::Rect& frame)
    : ui::View(frame), startAngle_(1.5 * std::numbers::pi), endAngle_(3.5 * std::numbers::pi) {
    setBackgroundColor(gfx::Color::clear());
}

void OneTapCircleView::draw(gfx::Context& context) {
    ui::View::draw(context);
    buildIfNeeded();
}

// All sizes come from the bounds at the first call, so the frame must be final by then. built_ is
// set at once, which makes later calls return early and lets setupObjectsWithExamMode at the end
// do its work.
void OneTapCircleView::buildIfNeeded() {
    if (built_) return;
    built_ = true;
    const double w = bounds().width(), h = bounds().height();
    // Half the shorter side, less the line width and 15 percent of the height. For bounds of 392
    // by 248 and a line width of 10 this is 124 - 10 - 37.2 = 76.8.
    radius_ = static_cast<float>(std::min(w, h) * 0.5 - lineWidth_ - 0.15 * h);
    const double r = radius_;
    const double d = 2 * r + lineWidth_;
    circleLayerView_ = std::make_shared<ui::View>(gfx::Rect((w - d) / 2, (h - d) / 2, d, d));
    circleLayerView_->setUserInteractionEnabled(false);
    const gfx::Point centre{d / 2, (d - lineWidth_) / 2};
    // Both rings follow the same arc. The background is stroked in full, the progress ring starts
    // at 0, and the higher z position keeps progress on top.
    auto ring = [&](gfx::LineCap cap, double z, double strokeEnd) {
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setPath(gfx::Path::arc(centre, r, startAngle_, endAngle_, true));
        layer->setLineCap(cap);
        layer->setLineWidth(lineWidth_);
        layer->setStrokeColor(CustomSetting::customColor(15));
        layer->setStrokeStart(0);
        layer->setStrokeEnd(strokeEnd);
        layer->setZPosition(z);
        circleLayerView_->layer().addSublayer(layer);
        return layer;
    };
    circleBackground_ = ring(gfx::LineCap::Square, 1, 1);
    circleBackground_->setFillColor(CustomSetting::customColor(15));
    circleProgress_ = ring(gfx::LineCap::Round, 2, 0);
    circleProgress_->setFillColor(gfx::Color::clear());
    addSubview(circleLayerView_);

    valueLabel_ =
        std::make_shared<ui::Label>(gfx::Rect(w / 2 - r, h / 2 - r - r / 3, 2 * r, 2 * r));
    valueLabel_->setFont(gfx::Font::named("HelveticaNeue-Thin", r * 0.5)
                             .value_or(gfx::Font::systemFont(r * 0.5, gfx::FontWeight::Light)));
    valueLabel_->setTextAlignment(gfx::TextAlignment::Center);
    valueLabel_->setTextColor(gfx::Color(0.37, 0.43, 0.5));
    valueLabel_->setHidden(true);
    addSubview(valueLabel_);

    const gfx::Point c = circleLayerView_->center();
    startBtn_ = std::make_shared<ui::Button>(gfx::Rect(c.x - r / 2, c.y - r / 2, r, r));
    startBtn_->setImage(gfx::Image::named("onetap_start_btn.png")
                            .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    startBtn_->setTintColor(CustomSetting::customColor(14));
    startBtn_->setAccessibilityIdentifier("OneTap.start");
    // The button belongs to this view, so a shared_ptr in the action would make a cycle.
    // startAction_ is read at the press, so it can be set after the button is built, and a press
    // without one does nothing.
    startBtn_->addAction(
        [this](ui::Control&, const ui::Event*) {
            if (startAction_) startAction_();
        },
        ui::ControlEvent::TouchUpInside);
    addSubview(startBtn_);

    pauseBtn_ =
        std::make_shared<ui::Button>(gfx::Rect(w / 2 - r / 4, h / 2 + r / 2 - r / 4, r / 2, r / 2));
    pauseBtn_->setImage(gfx::Image::named("onetap_pause_btn.png"));
    pauseBtn_->setTintColor(CustomSetting::customColor(14));
    pauseBtn_->setAccessibilityIdentifier("OneTap.pause");
    pauseBtn_->addAction(
        [this](ui::Control&, const ui::Event*) {
            if (pauseAction_) pauseAction_();
        },
        ui::ControlEvent::TouchUpInside);
    pauseBtn_->setHidden(true);
    addSubview(pauseBtn_);

    // Takes no room below the chart; the text is there for hosts and the console.
    msgLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, h, w, 0));
    msgLabel_->setText(CustomUtil::langStr("LOCALIZE_ONETAP_ACTION_READY"));
    msgLabel_->setFont(gfx::Font::named("Helvetica", 14).value_or(gfx::Font::systemFont(14)));
    msgLabel_->setTextAlignment(gfx::TextAlignment::Center);
    msgLabel_->setTextColor(gfx::Color::white());
    // Not drawn: a line in no room would spill over the first row of the list below the chart.
    msgLabel_->setHidden(true);
    addSubview(msgLabel_);

    // Needs the layers and buttons made above. It also gives the progress ring its own stroke
    // colour in place of the one both rings were created with.
    setupObjectsWithExamMode(CustomSetting::sharedInstance().examMode());
}

// The value is a percentage from 0 to 100, and the text is shown as given, so the caller keeps the
// two in step.
void OneTapCircleView::setProgressValue_valueString(float value, const std::string& text) {
    buildIfNeeded();
    isAnimate_ = true;
    toPercent_ = value;
    addChartAnimation();
    valueLabel_->setText(text);
}

void OneTapCircleView::addChartAnimation() {
    // Going from 33 to 66 percent animates the stroke end from 0.33 to 0.66.
    auto animation = ui::BasicAnimation::make("strokeEnd", fromPercent_ / 100.0, toPercent_ / 100.0,
                                              animationDuration_);
    animation->timing = ui::TimingFunction::EaseInEaseOut;
    animation->removedOnCompletion = true;
    std::weak_ptr<ui::View> weak = shared_from_this();
    animation->completion = [weak](bool) {
        auto self = std::static_pointer_cast<OneTapCircleView>(weak.lock());
        if (!self) return;
        // Moved only on completion, so the next animation begins where this one ended.
        self->fromPercent_ = self->toPercent_;
        self->isAnimate_ = false;
    };
    // The layer itself must hold the final value, because the animation is removed when it
    // completes and the ring would otherwise jump back.
    circleProgress_->setStrokeEnd(toPercent_ / 100.0);
    circleProgress_->addAnimation(animation, "strokeEndAnimation");
}

void OneTapCircleView::showState(bool running, const char* messageKey) {
    buildIfNeeded();
    isStart_ = running;
    startBtn_->setHidden(running);
    pauseBtn_->setHidden(!running);
    valueLabel_->setHidden(!running);
    msgLabel_->setText(CustomUtil::langStr(messageKey));
}

// Expects built parts, which showState has ensured for both callers.
void OneTapCircleView::resetProgress() {
    setProgressValue_valueString(0, "0%");
    circleBackground_->setFillColor(CustomSetting::customColor(15));
    circleBackground_->setStrokeColor(CustomSetting::customColor(15));
}

// Leaves the progress value alone; the controller sets it to 0 right after this call.
void OneTapCircleView::startTest() {
    showState(true, "LOCALIZE_ONETAP_ACTION_WAIT");
    circleBackground_->setFillColor(gfx::Color::clear());
    circleBackground_->setStrokeColor(CustomSetting::customColor(15));
    circleProgress_->setFillColor(gfx::Color::clear());
}

void OneTapCircleView::endTest() {
    showState(false, "LOCALIZE_ONETAP_ACTION_FINISH");
    resetProgress();
    circleProgress_->setFillColor(gfx::Color::clear());
}

// Differs from endTest in its message and in filling the progress layer, which a normal end leaves
// clear.
void OneTapCircleView::breakTest() {
    showState(false, "LOCALIZE_ONETAP_ACTION_BREAK");
    resetProgress();
    circleProgress_->setFillColor(CustomSetting::customColor(15));
}

// Before the parts exist only the mode is remembered. Later, a ring at 0 percent is shown as a
// filled disc, while one with progress stays open in the middle.
void OneTapCircleView::setupObjectsWithExamMode(ExamMode mode) {
    currentMode_ = mode;
    if (!built_ || (mode != ExamModeGeneral && mode != ExamModeProfessional)) return;
    const auto filled = toPercent_ == 0 ? std::optional(CustomSetting::customColor(15))
                                        : std::optional(gfx::Color::clear());
    circleBackground_->setFillColor(filled);
    circleBackground_->setStrokeColor(CustomSetting::customColor(15));
    circleProgress_->setFillColor(filled);
    circleProgress_->setStrokeColor(kProgressStroke);
    startBtn_->setTintColor(CustomSetting::customColor(14));
    pauseBtn_->setTintColor(CustomSetting::customColor(14));
    valueLabel_->setTextColor(mode == ExamModeGeneral ? gfx::Color::black() : gfx::Color::white());
}

void OneTapCircleView::changeExamMode(ExamMode mode) {
    // The block holds the view weakly, so it does nothing if the view has gone by then. The view
    // must be owned by a shared_ptr for this call.
    std::weak_ptr<ui::View> weak = shared_from_this();
    ui::View::animate(0.25, [weak, mode] {
        if (auto self = std::static_pointer_cast<OneTapCircleView>(weak.lock()))
            self->setupObjectsWithExamMode(mode);
    });
}

void OneTapCircleView::setObjectsEnabled(bool enabled) {
    // The buttons are null until built, and a host may call this before the first draw.
    buildIfNeeded();
    startBtn_->setEnabled(enabled);
    pauseBtn_->setEnabled(enabled);
}
