/*
 * Tests pressure with one ring in the middle: touch events store a force in touchForce_, and a
 * timer set up by objectInitialze reads it in checkTouchForce, which sizes the red ring and
 * decides the pass. The red ring meets the grey one at full force. touchPass_ holds once set, so
 * easing the press afterwards does not undo it. stopTest settles the failure text, ends the timer
 * and takes the rings off the view.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CustomUtil.h"
#include "gfx/Geometry.h"
#include "hwtests/touch/ForceTouchRings.h"
#include "hwtests/touch/ForceTouchTestScreens.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "ui/Layer.h"
#include "ui/Responder.h"
#include "ui/View.h"

namespace {

constexpr double kBasicTick = 0.1;
// What counts as full force when the panel gives no maximum.
constexpr double kBasicFallbackForce = 6;
// The red ring follows a press past the full force up to this share of it.
constexpr double kMostForceShown = 1.2;
constexpr double kRedRingLine = 3;

}  // namespace

void TouchPressureTestViewController::initString() {
    const std::string prefix = "LOCALIZE_3DTOUCHTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(os::format("%@_TITLE", prefix))},
                 {kTestStringHint, CustomUtil::langStr(os::format("%@_HINT", prefix))},
                 {kTestStringFailedMessage, CustomUtil::langStr(os::format("%@_FAILED", prefix))}});
}

void TouchPressureTestViewController::objectInitialze() {
    // On a view 390 wide this is 165, which leaves 30 on either side of the grey ring.
    largestRadius_ = viewWidth_ / 2.0 - 30;
    smallestRadius_ = 50;
    touchPoint_ = {viewWidth_ / 2.0, viewHeight_ / 2.0};
    const gfx::Rect bounds = view()->bounds();
    targetForceLayer_ = forcetouch::makeRing(bounds, touchPoint_, largestRadius_,
                                             gfx::Color(0.6, 0.6, 0.6), 2, gfx::LineCap::Butt);
    touchForceLayer_ = forcetouch::makeRing(bounds, touchPoint_, smallestRadius_,
                                            gfx::Color(1, 0, 0), kRedRingLine, gfx::LineCap::Round);
    view()->layer().addSublayer(targetForceLayer_);
    view()->layer().addSublayer(touchForceLayer_);

    // A touch the panel has not reported yet tells the panel's maximum.
    touchForceMax_ = ui::Touch{}.maximumPossibleForce;
    // The negated comparison also replaces a negative maximum or a NaN, not just 0; the value
    // divides the force later.
    if (!(touchForceMax_ > 0)) touchForceMax_ = kBasicFallbackForce;
    os::SystemLog::shared().write(os::format("touchForceMax : %f", touchForceMax_));

    // Held weakly, as the controller owns the timer and a strong pointer would keep the controller
    // alive until stopTest.
    std::weak_ptr<TouchPressureTestViewController> weak =
        std::static_pointer_cast<TouchPressureTestViewController>(shared_from_this());
    touchTimer_ = os::Timer::repeating(kBasicTick, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkTouchForce();
    });
}

// The first touch with a force above 0 wins, so a finger resting with none cannot hide a pressing
// one; if none presses, the last touch's force is taken. An empty set changes nothing, not even
// touchFelt_.
void TouchPressureTestViewController::takeForce(const ui::Touches& touches) {
    if (touches.empty()) return;
    touchFelt_ = true;
    for (const auto& t : touches)
        if (t.force > 0) {
            touchForce_ = t.force;
            return;
        }
    touchForce_ = touches.back().force;
}

void TouchPressureTestViewController::touchesBegan(const ui::Touches& touches,
                                                   const ui::Event& event) {
    ActionTestViewController::touchesBegan(touches, event);
    takeForce(touches);
}

void TouchPressureTestViewController::touchesMoved(const ui::Touches& touches,
                                                   const ui::Event& event) {
    ActionTestViewController::touchesMoved(touches, event);
    takeForce(touches);
}

void TouchPressureTestViewController::touchesEnded(const ui::Touches& touches,
                                                   const ui::Event& event) {
    ActionTestViewController::touchesEnded(touches, event);
    // A finger that lifts clears the force even if another still presses; that one counts again
    // with its next began or moved event.
    touchForce_ = 0;
}

void TouchPressureTestViewController::touchesCancelled(const ui::Touches& touches,
                                                       const ui::Event& event) {
    ActionTestViewController::touchesCancelled(touches, event);
    touchForce_ = 0;
}

void TouchPressureTestViewController::touchForceAnimationWithParameter(double force) {
    if (!touchForceLayer_) return;
    // With radii 50 and 165, full force gives 165 and the cap gives 50 + 115 * 1.2 = 188.
    const double share = std::min(force / touchForceMax_, kMostForceShown);
    forcetouch::animateRingRadius(*touchForceLayer_, touchPoint_,
                                  smallestRadius_ + (largestRadius_ - smallestRadius_) * share,
                                  kBasicTick);
}

std::vector<gfx::Rect> TouchPressureTestViewController::picturesOnLayers() const {
    // Empty before the rings are built and again once stopTest has taken them off their
    // superlayer.
    if (!targetForceLayer_ || !targetForceLayer_->superlayer()) return {};
    const double reach =
        std::max(largestRadius_,
                 smallestRadius_ + (largestRadius_ - smallestRadius_) * kMostForceShown) +
        kRedRingLine / 2;
    return {{touchPoint_.x - reach, touchPoint_.y - reach, 2 * reach, 2 * reach}};
}

void TouchPressureTestViewController::targetForceAnimationWithIndex(int) {
    if (targetForceLayer_) forcetouch::animateOpacity(*targetForceLayer_, 1.0, 0.2, 0.5);
}

// Only the force held at a tick counts, so a peak that comes and goes between two ticks is missed.
// With a maximum of 6, a reading from 6 up to just under 12 passes.
void TouchPressureTestViewController::checkTouchForce() {
    if (hasEnded()) return;
    touchForceAnimationWithParameter(touchForce_);
    // Full force, but short of twice it (no reading out of range).
    if (touchForce_ >= touchForceMax_ &&
        static_cast<int64_t>(std::floor(touchForce_ / touchForceMax_)) == 1 && !touchPass_[0]) {
        targetForceAnimationWithIndex(0);
        touchPass_[0] = true;
    }
    if (touchPass_[0]) testPassed();
}

void TouchPressureTestViewController::stopTest() {
    // No touch came at all: it is the touch panel, not the pressure sensing, that went unheard.
    if (!touchFelt_ && !touchPass_[0]) {
        // Works on a copy of the strings, so the title and hint keep their text and only the
        // failure message changes; it is set before the base class stops the test.
        TestStrings strings = stringDict();
        strings[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_3DTOUCHTEST_NO_TOUCH");
        setupString(strings);
    }
    ActionTestViewController::stopTest();
    touchTimer_.reset();
    if (touchForceLayer_) touchForceLayer_->removeFromSuperlayer();
    if (targetForceLayer_) targetForceLayer_->removeFromSuperlayer();
}
