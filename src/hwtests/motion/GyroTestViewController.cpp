/*
 * Counts sharp changes in the rotation rate while an animated phone shows the movement to make. A
 * timer polls the gyroscope at the rate it samples, and each tick compares the reading with the
 * one before. A large change counts as a twist, and a smaller one is stored as a measure of noise.
 * The third twist settles the test: the median of the stored changes decides whether it passes or
 * fails as noisy.
 */
#include "hwtests/motion/GyroTestViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Context.h"
#include "motion/MotionManager.h"
#include "os/Format.h"
#include "ui/ImageView.h"

namespace {

constexpr double kGyroTick = 1.0 / 60;

// The phone tipped by `degrees` about its centre: one frame of the turning picture.
gfx::Image turnedPhone(const gfx::Image& phone, double degrees, double side) {
    gfx::Context c({side, side});
    // The origin moves to the centre before the rotation, and the image is then drawn half a side
    // back. Without the move the phone would swing about the canvas corner.
    c.translate(side / 2, side / 2);
    c.rotate(degrees * std::numbers::pi / 180);
    c.drawImage(phone, {-side / 2, -side / 2, side, side});
    return c.makeImage();
}

// Frames from upright to the turned-most and back, drawn as the picture of a turning phone.
std::vector<gfx::Image> turningFrames(bool few) {
    constexpr double kSide = 240;
    // The phone is 96 by 192 with a diagonal of about 215, so it stays inside the 240 square at
    // any angle.
    const gfx::Image phone = CustomImageMaker::customImage_phoneSize_color_contentMode_shift(
        {kSide, kSide}, {kSide * 0.4, kSide * 0.8}, CustomSetting::customColor(14), 0, 0);
    const int half = few ? 8 : 12;
    std::vector<gfx::Image> frames;
    // Angles run from 0 to 40 degrees, in steps of 5 when half is 8. The way back reuses the
    // finished images and skips the turned-most one, so it is not shown twice in a row: 17 frames
    // in all, or 25 when half is 12.
    for (int i = 0; i <= half; ++i) frames.push_back(turnedPhone(phone, 40.0 * i / half, kSide));
    for (int i = half - 1; i >= 0; --i) frames.push_back(frames[static_cast<size_t>(i)]);
    return frames;
}

}  // namespace

GyroTestViewController::GyroTestViewController() = default;
GyroTestViewController::~GyroTestViewController() = default;

void GyroTestViewController::initString() {
    const std::string prefix = "LOCALIZE_GYROTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + "_HINT")}});
}

void GyroTestViewController::drawPicture() {
    const std::string model = CustomUtil::getMachRawName();
    const bool few =
        model.starts_with("iPhone3") || model.starts_with("iPhone4") || model.starts_with("iPad2");
    shakeImage_ = std::make_shared<ui::ImageView>(
        gfx::Rect{0, (viewHeight_ - viewWidth_) / 2, viewWidth_, viewWidth_});
    shakeImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto frames = turningFrames(few);
    // The still picture has to be taken before the frames are moved into the animation.
    shakeImage_->setImage(frames.front());
    shakeImage_->setAnimationImages(std::move(frames));
    shakeImage_->setAnimationDuration(0.6);
    shakeImage_->setAnimationRepeatCount(0);
    view()->addSubview(shakeImage_);
    shakeImage_->startAnimating();
}

void GyroTestViewController::beginTest() {
    initSensor();
    shakeCnt_ = 0;
}

void GyroTestViewController::initSensor() {
    cmManager_ = std::make_shared<motion::MotionManager>();
    if (!cmManager_->isGyroAvailable()) {
        // Nothing to sample: the countdown ends the test.
        noSensor_ = true;
        cmManager_.reset();
        return;
    }
    cmManager_->setGyroUpdateInterval(kGyroTick);
    cmManager_->startGyroUpdates();
    std::weak_ptr<GyroTestViewController> weak =
        std::static_pointer_cast<GyroTestViewController>(shared_from_this());
    cmTimer_ = os::Timer::repeating(kGyroTick, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->shackAction();
    });
}

void GyroTestViewController::shackAction() {
    if (!cmManager_) return;
    const auto data = cmManager_->gyroData();
    if (!data) return;
    const std::array<float, 3> now{static_cast<float>(data->value.x),
                                   static_cast<float>(data->value.y),
                                   static_cast<float>(data->value.z)};
    bool jump = false;
    // One axis is enough: a change from 0.5 to 5 rad/s about x is 4.5 and counts. The previous
    // sample starts as zeros, so a phone already turning faster than 4 rad/s counts on its first
    // reading.
    for (size_t i = 0; i < now.size() && !jump; ++i) jump = std::abs(previous_[i] - now[i]) > kJump;
    if (!jump) {
        float step = 0;
        for (size_t i = 0; i < now.size(); ++i)
            step = std::max(step, std::abs(previous_[i] - now[i]));
        steps_.push_back(step);
    }
    // Updated after jumps too, so a rate that goes 0, 5, 5 counts once, while 0, 5, 0 counts
    // twice.
    previous_ = now;
    // The counter grows on jumps alone, because the first operand returns early for steady
    // samples.
    if (!jump || ++shakeCnt_ < kTwists) return;
    if (typicalStep() > kNoisyStep) {
        stopTest();
        testFailedWithFailureMessage(CustomUtil::langStr("LOCALIZE_GYROTEST_NOISY"));
        return;
    }
    testPassed();
}

std::optional<std::string> GyroTestViewController::whatWasMissing() const {
    if (noSensor_) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_GYROSCOPE");
    // The plural form follows the number required, not the number sensed; after one twist the text
    // receives 3 and 1.
    return os::format(CustomUtil::langPlural("LOCALIZE_REPORT_MISSING_TWISTS", kTwists), kTwists,
                      std::min(shakeCnt_, kTwists));
}

double GyroTestViewController::typicalStep() const {
    if (steps_.empty()) return 0;
    // Works on a copy, because nth_element reorders its input and this method is const.
    std::vector<float> sorted = steps_;
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

void GyroTestViewController::stopTest() {
    TestViewController::stopTest();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopGyroUpdates();
    cmManager_.reset();
    if (shakeImage_) {
        shakeImage_->stopAnimating();
        shakeImage_->setAnimationImages({});
    }
}
