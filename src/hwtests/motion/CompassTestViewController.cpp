/*
 * Asks for a full turn of the device and tracks it on a ring of sixteen arcs around a compass
 * dial. Headings from the location manager are mapped to an arc, and touchBorder lights it if it
 * adjoins the arcs already lit or starts the ring over if one was skipped. The pointer is faded in
 * first, and headings mark nothing until isStart_ is set at the end of that. A complete ring stops
 * the countdown and passes after a short wait. stopTest releases the sensors and the timer.
 */
#include "hwtests/motion/CompassTestViewController.h"

#include <cmath>
#include <numbers>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Path.h"
#include "motion/MotionManager.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/Animation.h"
#include "ui/ImageView.h"
#include "ui/Layer.h"

namespace {

// 360 / 22.5 gives 16 arcs. The mask of 15 in segmentForHeading relies on this, so the angle, the
// mask and kSegments must change together.
constexpr double kSegmentDegrees = 22.5;
constexpr int kIdleColour = 16, kLitColour = 14;

// A 0.5-s linear move of a layer's key to `value`, which stays once it ends.
void animateLayerKey(ui::ShapeLayer& layer, const std::string& key, ui::AnimationValue value) {
    // The current value is read here, before setValueForKey replaces it; in the other order the
    // animation would run from the new value to itself.
    auto animation = ui::BasicAnimation::make(key, layer.valueForKey(key), value, 0.5);
    animation->timing = ui::TimingFunction::Linear;
    animation->fillMode = ui::FillMode::Forwards;
    layer.setValueForKey(key, value);
    layer.addAnimation(animation, key);
}

}  // namespace

CompassTestViewController::CompassTestViewController() = default;

CompassTestViewController::~CompassTestViewController() {
    if (locationManager_) locationManager_->stopUpdatingHeading();
}

int CompassTestViewController::segmentForHeading(double heading) {
    // Arc numbers fall as the heading rises. The 450 keeps the difference positive up to 360, and
    // the mask wraps it into 0 to 15: heading 0 gives 20 and so arc 4, 45 gives 18 and so 2, 90
    // gives 16 and so 0, and 360 gives 4 again.
    return static_cast<int>(std::trunc((450.0 - heading) / kSegmentDegrees)) & 15;
}

void CompassTestViewController::setMotionManager(std::shared_ptr<motion::MotionManager> manager) {
    motionManager_ = std::move(manager);
    // Records that the manager came from outside, so that stopTest leaves its gyro running for the
    // other users. A null manager clears the flag and initSensor then makes one of its own.
    isSharedMotionManager_ = motionManager_ != nullptr;
}

void CompassTestViewController::initString() {
    const std::string prefix = "LOCALIZE_COMPASSTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + "_HINT")}});
}

void CompassTestViewController::setupLayout() {
    // The dial goes in before the countdown's layout, as the ring sits under the title.
    drawCompass();
    setupActionTest();
}

void CompassTestViewController::drawCompass() {
    // The dial is a centred square with whole-point edges: a width of 375 gives a side of 300 at x
    // = 37.
    const double side = std::trunc(viewWidth_ * 0.8);
    const gfx::Rect square{std::trunc((viewWidth_ - side) * 0.5),
                           std::trunc((viewHeight_ - side) * 0.5), side, side};
    const std::string model = CustomUtil::getMachRawName();
    const bool small = model.starts_with("iPhone3") || model.starts_with("iPhone4");
    compassBgImg_ = std::make_shared<ui::ImageView>(square);
    compassBgImg_->setImage(CustomImageMaker::customImage(
        small ? "CustomImageTestCompassBackgroundSmall" : "CustomImageTestCompassBackgroundBig"));
    compassPtrImg_ = std::make_shared<ui::ImageView>(square);
    compassPtrImg_->setImage(CustomImageMaker::customImage(
        small ? "CustomImageTestCompassPointerSmall" : "CustomImageTestCompassPointerBig"));
    // Hidden and fully transparent, the state from which showPointer fades it in.
    compassPtrImg_->setHidden(true);
    compassPtrImg_->setAlpha(0);
    view()->addSubview(compassBgImg_);
    view()->addSubview(compassPtrImg_);

    // Relative to the dial and not to the screen, because the arcs are added to the dial's own
    // layer.
    compassCenter_ = {side / 2, side / 2};
    compassRadius_ = static_cast<double>(static_cast<int>(side) / 2);
    for (int i = 0; i < kSegments; ++i) {
        // Arc i runs from i to i + 1 times 22.5 degrees, so arc 4 covers 90 to 112.5 and shares an
        // edge with arcs 3 and 5.
        const auto from = static_cast<float>(i * kSegmentDegrees * std::numbers::pi / 180);
        const auto to = static_cast<float>((i + 1) * kSegmentDegrees * std::numbers::pi / 180);
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setPath(gfx::Path::arc(compassCenter_, compassRadius_, from, to, true));
        layer->setMasksToBounds(false);
        layer->setLineCap(gfx::LineCap::Square);
        layer->setStrokeColor(CustomSetting::customColor(kIdleColour));
        layer->setFillColor(gfx::Color::clear());
        layer->setLineWidth(10);
        // Only the middle half is drawn, 11.25 of the 22.5 degrees, which leaves gaps between the
        // arcs. touchBorder closes a gap once the arcs on both sides of it are lit.
        layer->setStrokeStart(0.25);
        layer->setStrokeEnd(0.75);
        layer->setZPosition(1);
        compassBgImg_->layer().addSublayer(layer);
        compassBorderLayer_[static_cast<size_t>(i)] = std::move(layer);
        isHit_[static_cast<size_t>(i)] = false;
    }
    // hitCnt_ must equal the number of true entries in isHit_; touchBorder and resetCompass change
    // the two together.
    hitCnt_ = 0;
}

void CompassTestViewController::beginTest() {
    initSensor();
    // Until this turns true, headings are only remembered in lastHeading_ and light no arc.
    isStart_ = false;
    sameTrueHeadingTimes_ = 0;
    useMagneticHeading_ = false;
    std::weak_ptr<CompassTestViewController> weak =
        std::static_pointer_cast<CompassTestViewController>(shared_from_this());
    pointerUpdateTimer_ = os::Timer::once(0.5, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->showPointer();
    });
}

void CompassTestViewController::initSensor() {
    if (!locationManager_) locationManager_ = hw::LocationManager::create();
    if (hw::LocationManager::headingAvailable()) {
        locationManager_->setHeadingFilter(hw::kHeadingFilterNone);
        // The delegate is in place before the updates start, so the first heading is not lost.
        locationManager_->setDelegate(
            std::static_pointer_cast<CompassTestViewController>(shared_from_this()));
        locationManager_->startUpdatingHeading();
    } else {
        // Without a compass there is nothing to measure: the manager is dropped and the test fails
        // at once.
        locationManager_.reset();
        testFailed();
        return;
    }
    if (!motionManager_) {
        motionManager_ = std::make_shared<motion::MotionManager>();
        isSharedMotionManager_ = false;
    }
}

// Chains a fade-in of 0.5 s and a turn to the newest heading of 0.5 s, and only then lets headings
// count. With the delay in beginTest that is about 1.5 s after the start. The test can end in
// between, so the steps check hasEnded again.
void CompassTestViewController::showPointer() {
    if (hasEnded() || !compassPtrImg_) return;
    std::weak_ptr<CompassTestViewController> weak =
        std::static_pointer_cast<CompassTestViewController>(shared_from_this());
    compassPtrImg_->setHidden(false);
    ui::View::animate(
        0.5,
        [weak] {
            if (auto self = weak.lock()) self->compassPtrImg_->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self || self->hasEnded()) return;
            ui::View::animate(
                0.5,
                [weak] {
                    if (auto s = weak.lock()) {
                        s->setPointerHeading(s->lastHeading_);
                        s->animatePointerHeading();
                    }
                },
                [weak](bool) {
                    auto s = weak.lock();
                    if (!s || s->hasEnded()) return;
                    s->isStart_ = true;
                    // The slot was first used for the one-shot timer of beginTest. A timer that is
                    // still valid is kept, so there is never a second one turning the pointer.
                    if (!s->pointerUpdateTimer_.isValid())
                        s->pointerUpdateTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
                            if (auto again = weak.lock()) again->animatePointerHeading();
                        });
                });
        });
}

void CompassTestViewController::animatePointerHeading() {
    if (!compassPtrImg_) return;
    // The pointer turns against the device so that it keeps its direction in the room: a heading
    // of 90 gives a rotation of -90 degrees. The animation lasts as long as the timer's period, so
    // one move runs into the next.
    const double radians = -lastPointerHeading_ * std::numbers::pi / 180;
    auto pointer = compassPtrImg_;
    ui::View::animate(0.1, [pointer, radians] {
        pointer->setTransform(gfx::AffineTransform::rotation(radians));
    });
}

void CompassTestViewController::locationManager_didUpdateHeading(hw::LocationManager&,
                                                                 const hw::Heading& heading) {
    if (hasEnded()) return;
    // Noted even before isStart_, since whatWasMissing uses it to tell a silent sensor from an
    // unfinished turn.
    headingSeen_ = true;
    double h = 0;
    if (useMagneticHeading_) {
        h = heading.magneticHeading;
    } else {
        if (heading.trueHeading == lastHeading_) {
            // Ten repeats in a row: no true north (no position), so go by magnetic north.
            if (sameTrueHeadingTimes_++ >= 9) useMagneticHeading_ = true;
        } else {
            sameTrueHeadingTimes_ = 0;
        }
        h = heading.trueHeading;
    }
    lastHeading_ = h;
    if (!isStart_) return;
    touchBorder(segmentForHeading(h));
    setPointerHeading(lastHeading_);
}

void CompassTestViewController::locationManager_didFailWithError(hw::LocationManager& manager,
                                                                 int code) {
    // Other errors leave the updates running, so headings may still come in after them.
    if (code == hw::kLocationErrorDenied) manager.stopUpdatingHeading();
}

// Keeps the lit arcs in one unbroken run that can grow at either end, whichever way the user
// turns. An arc that is already lit changes nothing.
void CompassTestViewController::touchBorder(int index) {
    if (index < 0 || index >= kSegments) return;
    const auto at = [](int i) { return static_cast<size_t>(i); };
    // Both neighbours wrap around the ring: after 15 comes 0, and before 0 comes (0 + 15) % 16 =
    // 15.
    const int next = (index + 1) % kSegments;
    const int prev = (index + kSegments - 1) % kSegments;
    if (isHit_[at(index)]) return;
    // The first arc may be anywhere. After that a jump starts over: with 4 and 3 lit, arc 1 has
    // neither 2 nor 0 beside it, so the ring is cleared and 1 itself stays unlit until a further
    // heading.
    if (hitCnt_ > 0 && !isHit_[at(next)] && !isHit_[at(prev)]) {
        resetCompass();
        return;
    }
    isHit_[at(index)] = true;
    ++hitCnt_;
    ui::ShapeLayer& segment = *compassBorderLayer_[at(index)];
    animateLayerKey(segment, "strokeColor", CustomSetting::customColor(kLitColour));
    // Both arcs are stretched to the edge they share. If 3 is lit after 4, the end of 3 and the
    // start of 4 meet at 90 degrees.
    if (isHit_[at(next)]) {
        animateLayerKey(segment, "strokeEnd", 1.0);
        animateLayerKey(*compassBorderLayer_[at(next)], "strokeStart", 0.0);
    }
    if (isHit_[at(prev)]) {
        animateLayerKey(segment, "strokeStart", 0.0);
        animateLayerKey(*compassBorderLayer_[at(prev)], "strokeEnd", 1.0);
    }
    // The flag keeps the pass from being queued twice. The wait of 1 s outlasts the 0.5-s
    // animations, so the closed ring is seen before the test ends.
    if (hitCnt_ >= kSegments && !passScheduled_) {
        passScheduled_ = true;
        // The full turn is done: the countdown may not fail it during the wait.
        stopCountdownTimer();
        std::weak_ptr<CompassTestViewController> weak =
            std::static_pointer_cast<CompassTestViewController>(shared_from_this());
        os::Queue::main().after(1.0, [weak] {
            if (auto self = weak.lock()) self->testPassed();
        });
    }
}

void CompassTestViewController::resetCompass() {
    hitCnt_ = 0;
    for (size_t i = 0; i < compassBorderLayer_.size(); ++i) {
        isHit_[i] = false;
        // The arcs exist only once drawCompass has run; the marks are cleared either way.
        if (!compassBorderLayer_[i]) continue;
        animateLayerKey(*compassBorderLayer_[i], "strokeColor",
                        CustomSetting::customColor(kIdleColour));
        animateLayerKey(*compassBorderLayer_[i], "strokeStart", 0.25);
        animateLayerKey(*compassBorderLayer_[i], "strokeEnd", 0.75);
    }
}

std::optional<std::string> CompassTestViewController::whatWasMissing() const {
    if (!headingSeen_) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_HEADING");
    // Counts the current run only, because a skipped arc sets hitCnt_ back to zero: five arcs
    // since the last reset are reported as 5 of 16.
    return os::format(CustomUtil::langStr("LOCALIZE_REPORT_MISSING_TURN"), hitCnt_, kSegments);
}

void CompassTestViewController::stopTest() {
    TestViewController::stopTest();
    if (locationManager_) {
        // The delegate is taken away first, so no late heading reaches a test that is over.
        locationManager_->setDelegate({});
        locationManager_->stopUpdatingHeading();
        locationManager_.reset();
    }
    // The gyro is stopped only on a manager made here; one that was handed in merely loses this
    // reference.
    if (motionManager_ && !isSharedMotionManager_ && motionManager_->isGyroActive())
        motionManager_->stopGyroUpdates();
    motionManager_.reset();
    pointerUpdateTimer_.reset();
}
