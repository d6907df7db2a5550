// The monitor strip of the charge-rate screen: a time axis whose second marks scroll left at 80
// points per second and a decorative trace that wanders around a level drifting with the screen
// brightness. It measures nothing.
#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Path.h"
#include "hwtests/battery/BatteryChargeTestViewController.h"
#include "os/Format.h"
#include "os/Random.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

namespace {

// Marks and trace both turn seconds into x with this one scale, so they slide at the same speed; a
// separate number for either would make them drift apart.
constexpr double kPointsPerSecond = 80;

// The result is signed so that callers may subtract from it: stripRandomBelow(30) - 15 can go
// below zero, where an unsigned value would wrap.
int64_t stripRandomBelow(uint64_t n) {
    return static_cast<int64_t>(os::Random::shared().uniformInt(n));
}

// The frame comes back with a fitted size and no position; callers read that size to place the
// label.
std::shared_ptr<ui::Label> stripSmallLabel(const std::string& text) {
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(gfx::Font::systemFont(8));
    label->setTextColor(CustomSetting::customColor(23));
    label->sizeToFit();
    return label;
}

// Vertices keep the order of the list, and an empty list gives an empty path.
gfx::Path stripPathThrough(const std::vector<gfx::Point>& points) {
    gfx::Path path;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i]);
        else
            path.lineTo(points[i]);
    }
    return path;
}

// The frame's height is a minimum, so whatever is stacked below must start at the returned label's
// maxY and not at the height asked for.
std::shared_ptr<ui::Label> stripNoticeLabel(const gfx::Rect& frame, const std::string& text,
                                            double fontSize, const gfx::Color& color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setTextColor(color);
    // Zero lifts the limit on lines; without it the height measured below would not include
    // wrapped text.
    label->setNumberOfLines(0);
    label->setTextAlignment(gfx::TextAlignment::Center);
    // A notice that takes a third line (German) grows to hold it rather than losing its end.
    const double fitted = label->sizeThatFits({frame.width(), 10000}).height;
    // Grows but does not shrink, and rounds up so that a fractional height does not cut into the
    // last line.
    if (fitted > frame.height())
        label->setFrame({frame.x(), frame.y(), frame.width(), std::ceil(fitted)});
    return label;
}

}  // namespace

// Maps a level of 1 to the top edge and 0 to the axis, leaving the band below for the second
// labels. With a height of 128 and a band of 20, level 0 gives y 108 and 0.5 gives 54. Values
// outside 0 to 1 are not clamped; above 1 the y turns negative and the strip's clipping hides it.
double BatteryChargeTestViewController::getPointYFromDataY(double value) const {
    return (1 - value) * (monitorSize_.height - monitorScaleLabelHeight_);
}

// Builds the strip in its idle state and adds the notices and the back button.
// prepareForChargeTest calls it after resetAllData, whose clearMonitor has emptied the mark lists;
// mark "0" therefore becomes their first entry, which startMonitor relies on.
void BatteryChargeTestViewController::initializeObjects() {
    scaleLength_ = 5;
    // Has to be set before the first getPointYFromDataY call, which subtracts it to find the axis.
    monitorScaleLabelHeight_ = 20;
    const double width = view()->bounds().width(), height = view()->bounds().height();
    const double x0 = objectOriginXWithContainerWidth(width);
    // The 30 points taken off leave room for the axis caption at the right. The lower bound of 0
    // keeps a narrow view from giving a negative width.
    monitorSize_ = {std::max(0.0, width - 2 * x0 - 30), 128};
    monitorView_ = std::make_shared<ui::View>(
        gfx::Rect(x0, 0.3 * height - 60, monitorSize_.width, monitorSize_.height));
    // New marks and trace points start beyond the right edge and slide in, so without clipping
    // they would show over the rest of the screen.
    monitorView_->setClipsToBounds(true);
    view()->addSubview(monitorView_);

    anchorDataY_ = currentDataY_ = 0;
    const double axisY = getPointYFromDataY(0);
    lineLayer_ = ui::ShapeLayer::make();
    lineLayer_->setFrame({0, 0, monitorSize_.width, monitorSize_.height});
    lineLayer_->setStrokeColor(CustomSetting::customColor(14));
    lineLayer_->setLineWidth(1);
    lineLayer_->setFillColor(std::nullopt);
    // Two points on the axis give a flat trace across the full width, which the first batch then
    // pushes to the left.
    linePoints_ = {{0, axisY}, {monitorSize_.width, axisY}};
    lineLayer_->setPath(stripPathThrough(linePoints_));
    monitorView_->layer().addSublayer(lineLayer_);

    axisLayer_ = ui::ShapeLayer::make();
    axisLayer_->setFrame({0, 0, monitorSize_.width, monitorSize_.height});
    axisLayer_->setStrokeColor(CustomSetting::customColor(23));
    axisLayer_->setLineWidth(1);
    axisLayer_->setFillColor(std::nullopt);
    axisLayer_->setPath(gfx::Path::line({0, axisY}, {monitorSize_.width, axisY}));
    monitorView_->layer().addSublayer(axisLayer_);

    axisLabel_ = stripSmallLabel("Time (s)");
    const auto captionSize = axisLabel_->frame().size;
    // The caption belongs to the outer view, as the strip would clip it, so its position is worked
    // out from the strip's frame and centred on the axis.
    axisLabel_->setFrame({monitorView_->frame().maxX() + 5,
                          monitorView_->frame().minY() + axisY - captionSize.height / 2,
                          captionSize.width, captionSize.height});
    view()->addSubview(axisLabel_);

    // Mark "0" waits at the right edge, hidden by the clipping, until the first charging sample.
    auto zero = stripSmallLabel("0");
    const auto zeroSize = zero->frame().size;
    zero->setCenter(
        {monitorSize_.width + zeroSize.width / 2, monitorSize_.height - zeroSize.height / 2});
    zero->setHidden(true);
    auto zeroMark = std::make_shared<ui::View>(
        gfx::Rect(monitorSize_.width, axisY - scaleLength_ / 2, 1, scaleLength_));
    zeroMark->setBackgroundColor(CustomSetting::customColor(23));
    monitorView_->addSubview(zero);
    monitorView_->addSubview(zeroMark);
    // Both lists are filled in step, label and mark of one second at the same time.
    scaleLabels_.push_back(zero);
    scaleViews_.push_back(zeroMark);

    // The notices outlive a run, since clearMonitor leaves them in place; building them again on
    // "test again" would stack copies. resetAllData puts back the text of infoLabel_.
    if (!infoLabel_) {
        const gfx::Color text = CustomSetting::customColor(23);
        const double w = width - 90;
        infoLabel_ = stripNoticeLabel(
            {45, height / 2, w, 50},
            CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_TITLE_PLEASE_PLUG_IN"), 18, text);
        noticeLabel_ =
            stripNoticeLabel({45, 0.6 * height, w, 40},
                             CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_NOTICE"), 14, text);
        // Starts where the notice above really ends, so a notice that grew pushes the next ones
        // down.
        noticeLabel2_ =
            stripNoticeLabel({45, noticeLabel_->frame().maxY(), w, 40},
                             CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_NOTICE2"), 14, text);
        noticeLabel3_ = stripNoticeLabel(
            {45, noticeLabel2_->frame().maxY(), w, 40},
            CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_NOTICE3"), 14, gfx::Color(1, 0, 0));
        for (const auto& label : {infoLabel_, noticeLabel_, noticeLabel2_, noticeLabel3_})
            view()->addSubview(label);
    }
    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    const auto back = showBackButtonWithCompletion_notice(
        [weak] {
            if (auto self = weak.lock()) self->closePressed();
        },
        std::nullopt);
    // On a short screen, notices that took more lines rise until they end above the button.
    if (back && noticeLabel3_) {
        // The button's bounds are converted to the outer view because the notices' frames are in
        // its coordinates. If the last notice ends at 610 and the button starts at 600, the
        // overflow is 610 + 8 - 600 = 18, and the four notices rise by 18 together, keeping their
        // gaps.
        const double buttonTop = back->convertRect(back->bounds(), view().get()).minY();
        const double overflow = noticeLabel3_->frame().maxY() + 8 - buttonTop;
        if (overflow > 0)
            for (const auto& label : {infoLabel_, noticeLabel_, noticeLabel2_, noticeLabel3_})
                label->setFrame(label->frame().offsetBy(0, -overflow));
    }
}

// Called on the first charging tick. Lifting the level from 0 to 0.5 makes the trace climb off the
// axis; after this one drawNewPoints call the trace keeps itself going through its animation's
// completion.
void BatteryChargeTestViewController::startMonitor() {
    if (!monitorView_) return;
    currentDataY_ = anchorDataY_ = 0.5;
    drawNewPoints();
    if (!scaleViews_.empty() && !scaleLabels_.empty()) {
        scaleLabels_.front()->setHidden(false);
        moveAxisScaleView_label(scaleViews_.front(), scaleLabels_.front());
    }
}

// Creates the marks up to two seconds ahead of the elapsed time, so that with a tick each second
// they are waiting outside the right edge before they are due. At elapsed 0 it makes marks 1 and
// 2, placed 80 and 160 points beyond the edge. After a late tick, seconds already past get an x
// inside the strip, where they would have scrolled to by then.
void BatteryChargeTestViewController::addScaleMarksUpTo(double elapsed) {
    if (!monitorView_) return;
    const double axisY = getPointYFromDataY(0);
    // A negative double must not be cast to an unsigned type, hence the lower bound, which matters
    // if the clock is set back during a run.
    const auto last = static_cast<uint64_t>(std::max(0.0, std::floor(elapsed + 2)));
    for (uint64_t second = scaleLastTime_ + 1; second <= last; ++second) {
        const double x =
            monitorSize_.width + (static_cast<double>(second) - elapsed) * kPointsPerSecond;
        auto label = stripSmallLabel(os::format("%d", static_cast<int>(second)));
        const auto size = label->frame().size;
        label->setCenter({x, monitorSize_.height - size.height / 2});
        auto mark =
            std::make_shared<ui::View>(gfx::Rect(x, axisY - scaleLength_ / 2, 1, scaleLength_));
        mark->setBackgroundColor(CustomSetting::customColor(23));
        monitorView_->addSubview(label);
        monitorView_->addSubview(mark);
        scaleLabels_.push_back(label);
        scaleViews_.push_back(mark);
        moveAxisScaleView_label(mark, label);
        // Remembers the newest mark, so the next tick continues after it and no second is drawn
        // twice.
        scaleLastTime_ = second;
    }
}

// Moves a mark and its label at the common speed whatever the strip's width. For a width of 280
// the slide takes 3.5 + 4 = 7.5 seconds over 600 points; a mark that starts 160 beyond the right
// edge ends 160 left of the strip, out of sight before it is removed.
void BatteryChargeTestViewController::moveAxisScaleView_label(
    const std::shared_ptr<ui::View>& mark, const std::shared_ptr<ui::Label>& label) {
    const double seconds = monitorSize_.width / kPointsPerSecond + 4;
    const double shift = seconds * kPointsPerSecond;
    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    std::weak_ptr<ui::View> weakMark = mark;
    std::weak_ptr<ui::Label> weakLabel = label;
    ui::View::animate(
        seconds, 0, ui::AnimationOptions::CurveLinear,
        [mark, label, shift] {
            mark->setCenter({mark->center().x - shift, mark->center().y});
            label->setCenter({label->center().x - shift, label->center().y});
        },
        [weak, weakMark, weakLabel](bool) {
            // The views are taken down even when the controller is gone; the lists need a live
            // controller and come after that check. Erasing goes by pointer, so a slide left over
            // from a cleared strip does not touch the marks of a new run.
            auto markView = weakMark.lock();
            auto labelView = weakLabel.lock();
            if (markView) markView->removeFromSuperview();
            if (labelView) labelView->removeFromSuperview();
            auto self = weak.lock();
            if (!self) return;
            std::erase(self->scaleViews_, markView);
            std::erase(self->scaleLabels_, labelView);
        });
}

void BatteryChargeTestViewController::drawNewPoints() {
    std::vector<double> ys, delays;
    double delay = 0;
    for (int i = 0; i < 3; ++i) {
        if (targetDataDelayIndex_ < targetDataDelayTimes_) {
            ++targetDataDelayIndex_;
            anchorDataY_ += anchorSpeedDataY_;
        } else if (stripRandomBelow(30) == 0) {
            // The draw gives -0.15 to 0.14 around 0.5, and brightness shifts it by up to 0.1
            // either way, a brighter screen lowering the level. Full brightness gives 0.25 to
            // 0.54, a dark screen 0.45 to 0.74.
            targetDataY_ = static_cast<double>(stripRandomBelow(30) - 15) / 100 + 0.5 +
                           (0.5 - static_cast<double>(brightness_)) * 10 / 50;
            // Between 2 and 19 steps, so the division for the speed below cannot be by zero.
            targetDataDelayTimes_ = 2 + static_cast<uint64_t>(stripRandomBelow(18));
            targetDataDelayIndex_ = 0;
            anchorSpeedDataY_ =
                (targetDataY_ - anchorDataY_) / static_cast<double>(targetDataDelayTimes_);
        }
        // The jitter stays within 0.1 of the anchor and is not added to it, so it does not build
        // up from point to point.
        currentDataY_ = anchorDataY_ + static_cast<double>(stripRandomBelow(20) - 10) / 100 *
                                           static_cast<double>(stripRandomBelow(100)) / 100;
        ys.push_back(getPointYFromDataY(currentDataY_));
        // Delays add up from the start of the batch, 0.18 to 0.20 seconds a point, so a batch
        // lasts 0.54 to 0.60 seconds.
        delay += static_cast<double>(18 + stripRandomBelow(3)) / 100;
        delays.push_back(delay);
    }
    addPointsToLineWithY_delay(ys, delays);
}

// Scrolls the trace by animating between two paths. With delays 0.2, 0.4 and 0.6 and a width of
// 280, the new points start at 296, 312 and 328 and end at 248, 264 and 280; the older ones move
// by the same 48 points.
void BatteryChargeTestViewController::addPointsToLineWithY_delay(
    const std::vector<double>& ys, const std::vector<double>& delays) {
    if (!lineLayer_ || ys.empty() || ys.size() != delays.size()) return;
    // Pruning comes before the start path is copied, so both paths hold the same number of points
    // and each vertex pairs with itself.
    removeUnnessaryPoints();
    const double batch = delays.back();
    std::vector<gfx::Point> from = linePoints_;
    for (size_t i = 0; i < ys.size(); ++i)
        from.push_back({monitorSize_.width + delays[i] * kPointsPerSecond, ys[i]});
    for (auto& point : linePoints_) point.x -= batch * kPointsPerSecond;
    for (size_t i = 0; i < ys.size(); ++i)
        linePoints_.push_back({monitorSize_.width + (delays[i] - batch) * kPointsPerSecond, ys[i]});
    const gfx::Path to = stripPathThrough(linePoints_);
    auto animation = ui::BasicAnimation::make("path", stripPathThrough(from), to, batch);
    animation->timing = ui::TimingFunction::Linear;
    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    // clearMonitor raises the number, so a completion from a cleared strip finds a mismatch and
    // does not start a second chain of batches on the new one.
    const uint64_t generation = traceGeneration_;
    animation->completion = [weak, generation](bool) {
        auto self = weak.lock();
        if (!self || self->traceGeneration_ != generation || self->shouldStopAnimation_) return;
        self->drawNewPoints();
    };
    // The layer takes the end shape first, so it rests there when the animation is over instead of
    // falling back to the old path.
    lineLayer_->setPath(to);
    lineLayer_->addAnimation(animation, "path");
}

// With x values of -100, -50, -2 and 14, the first two points go and -2 becomes the new start.
void BatteryChargeTestViewController::removeUnnessaryPoints() {
    // Nothing left the strip, or the second point is still visible.
    if (linePoints_.size() < 2 || linePoints_[0].x >= 0 || linePoints_[1].x >= 0) return;
    size_t outside = 0;
    while (outside < linePoints_.size() && linePoints_[outside].x < 0) ++outside;
    // The last point left of the edge stays, so the trace still enters at the left.
    linePoints_.erase(linePoints_.begin(),
                      linePoints_.begin() + static_cast<std::ptrdiff_t>(outside - 1));
}

// Takes the strip down and returns its counters to their starting values; the notices stay. It
// also runs before a strip has been built, hence the null checks.
void BatteryChargeTestViewController::clearMonitor() {
    // Raised before the animations are removed, so a completion set off by the removal already
    // sees another number.
    ++traceGeneration_;
    if (lineLayer_) {
        lineLayer_->removeAllAnimations();
        lineLayer_->removeFromSuperlayer();
    }
    if (axisLayer_) axisLayer_->removeFromSuperlayer();
    if (monitorView_) monitorView_->removeFromSuperview();
    if (axisLabel_) axisLabel_->removeFromSuperview();
    for (auto& mark : scaleViews_) mark->removeFromSuperview();
    for (auto& label : scaleLabels_) label->removeFromSuperview();
    scaleViews_.clear();
    scaleLabels_.clear();
    linePoints_.clear();
    lineLayer_.reset();
    axisLayer_.reset();
    monitorView_.reset();
    axisLabel_.reset();
    scaleLastTime_ = 0;
    anchorDataY_ = currentDataY_ = targetDataY_ = 0;
    // Equal values mean there is no climb to finish, so the first point of the next run does not
    // add a stale speed.
    targetDataDelayTimes_ = targetDataDelayIndex_ = 0;
    anchorSpeedDataY_ = 0;
}
