/*
 * Tests pressure at five points: touch events write each point's current force into touchForce_,
 * and a repeating timer reads it in checkTouchForce, where the levels, the rings, the percentage
 * and the pass are worked out. The events decide no level; they leave the latest reading for the
 * next tick. objectInitialze must have placed the points and built the layers before either side
 * has work to do. A point climbs through its levels, falls back when the press eases, and once
 * kDone stays done.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "hwtests/touch/ForceTouchRings.h"
#include "hwtests/touch/ForceTouchTestScreens.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Responder.h"
#include "ui/View.h"

namespace {

// Both the timer's period and the length of a red ring's move, so each move lasts about until the
// next tick gives a new radius.
constexpr double kProTick = 0.05;
// What counts as full force when the panel gives no maximum (20/3 in single precision).
constexpr double kProFallbackForce = 6.666666507720947;
// A touch counts for a point whose centre lies this close.
constexpr double kPointReach = 50;
constexpr uint64_t kPaletteLevel = 24;
constexpr int kCloseNotchLowering = 30;
// The red ring follows a press past the full force up to this share of it.
constexpr double kMostForceShown = 1.2;
// The widest line of a point's rings, and the room kept between the circles and the hint.
constexpr double kWidestRingLine = 3;
constexpr double kHintGap = 8;

}  // namespace

// The page can appear more than once; the flag keeps a second appearance from adding another set
// of rings and replacing the timer.
void TouchPressureProTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void TouchPressureProTestViewController::setupView() {
    setupWithFrame(view()->frame());
    initString();
    setupActionTest();
    numberOfForceLevel_ = 3;
    objectInitialze();
    // The close button at the top centre, clear of a notch.
    if (closeBtn_) {
        gfx::Point centre = closeBtn_->center();
        centre.x = viewWidth_ / 2.0;
        centre.y = std::floor(centre.y);
        if (iDeviceUtil::isHardware_supported(38, CustomUtil::getMachRawName()))
            centre.y += kCloseNotchLowering;
        closeBtn_->setCenter(centre);
    }
}

void TouchPressureProTestViewController::initString() {
    strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_3DTOUCHTEST_HINT");
    setupString(strDict_);
}

// Places the centre point and four points 80 in from the corners, in the order in which
// whatWasMissing names them, so the two orders must change together.
void TouchPressureProTestViewController::objectInitialze() {
    const double W = viewWidth_, H = viewHeight_;
    touchPoint_[0] = {W / 2, H / 2};
    touchPoint_[1] = {80, 80};
    touchPoint_[2] = {80, H - 80};
    touchPoint_[3] = {W - 80, 80};
    touchPoint_[4] = {W - 80, H - 80};

    view()->setBackgroundColor(gfx::Color::white());
    layerView_ = std::make_shared<ui::View>(view()->bounds());
    // The rings' view takes no touches, so it cannot swallow the presses it draws; it still serves
    // as the coordinate space in which checkTouches_withEvent measures them.
    layerView_->setUserInteractionEnabled(false);
    view()->insertSubview(layerView_, 0);

    const gfx::Rect bounds = layerView_->bounds();
    const gfx::Color levelColour = CustomSetting::customColor(kPaletteLevel);
    const auto levels = static_cast<int>(numberOfForceLevel_);
    for (int p = 0; p < targetPointCount_; ++p) {
        for (int k = 0; k < levels; ++k) {
            // Splits the span from 25 to 60 evenly: with three levels the radii are about 36.7,
            // 48.3 and 60, so the outermost ring lies at largestRadius_.
            const double radius =
                smallestRadius_ + (largestRadius_ - smallestRadius_) / levels * (k + 1);
            targetForceLayer_[p][k] =
                forcetouch::makeRing(bounds, touchPoint_[p], radius, levelColour,
                                     k == levels - 1 ? 3 : 2, gfx::LineCap::Round);
            layerView_->layer().addSublayer(targetForceLayer_[p][k]);
        }
        touchForceLayer_[p] = forcetouch::makeRing(bounds, touchPoint_[p], smallestRadius_,
                                                   gfx::Color(1, 0, 0), 2, gfx::LineCap::Square);
        layerView_->layer().addSublayer(touchForceLayer_[p]);
    }

    forceLevelLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, 0, W, 0));
    forceLevelLabel_->setFont(gfx::Font::systemFont(18));
    forceLevelLabel_->setText("0 %");
    CustomSetting::setLabel_withLines_alignment(*forceLevelLabel_, 0, gfx::TextAlignment::Center);
    forceLevelLabel_->setCenter({W / 2, H / 4});
    view()->addSubview(forceLevelLabel_);

    // A touch the panel has not reported yet tells the panel's maximum.
    touchForceMax_ = ui::Touch{}.maximumPossibleForce;
    // The maximum later divides the forces for the bands, the radius and the percentage, so it
    // must not stay 0.
    if (touchForceMax_ == 0) touchForceMax_ = kProFallbackForce;

    // The controller owns the timer, so a strong capture here would keep the controller alive
    // until the timer is reset; with the weak one a late tick does nothing.
    std::weak_ptr<TouchPressureProTestViewController> weak =
        std::static_pointer_cast<TouchPressureProTestViewController>(shared_from_this());
    touchTimer_ = os::Timer::repeating(kProTick, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkTouchForce();
    });
}

// Half the line's width is added because a stroke lies on both sides of its path: 25 + 35 * 1.2 =
// 67 beats 60, and 1.5 more gives 68.5.
double TouchPressureProTestViewController::circleReach() const {
    return std::max(largestRadius_,
                    smallestRadius_ + (largestRadius_ - smallestRadius_) * kMostForceShown) +
           kWidestRingLine / 2;
}

std::vector<gfx::Rect> TouchPressureProTestViewController::picturesOnLayers() const {
    std::vector<gfx::Rect> circles;
    if (!layerView_) return circles;
    const double reach = circleReach();
    for (int p = 0; p < targetPointCount_; ++p)
        circles.emplace_back(touchPoint_[p].x - reach, touchPoint_[p].y - reach, 2 * reach,
                             2 * reach);
    return circles;
}

// Across the foot of the page the bubble would lie over the two lower circles the person must
// press: it stands above them instead, in the room between them and the centre one.
double TouchPressureProTestViewController::hintBottom() const {
    if (!layerView_) return TestProViewController::hintBottom();
    // On a view 800 high the lower points lie at 720, so the result is 720 - 68.5 - 8 = 643.5.
    return std::min(touchPoint_[2].y, touchPoint_[4].y) - circleReach() - kHintGap;
}

// Rebuilds all the forces from the touches in the event, so a point whose finger slid away drops
// to 0. Each touch goes to the first point within reach, a distance of exactly 50 included; if two
// touches reach the same point, the later one in the event sets its force. A touch without force
// still sets touchFelt_, which lets whatWasMissing tell a silent touch panel from one without
// pressure.
void TouchPressureProTestViewController::checkTouches_withEvent(const ui::Event& event) {
    for (int p = 0; p < targetPointCount_; ++p) touchForce_[p] = 0;
    if (!layerView_) return;
    for (const ui::Touch& touch : event.touches) {
        const gfx::Point at = touch.location(layerView_.get());
        for (int p = 0; p < targetPointCount_; ++p) {
            if (std::hypot(at.x - touchPoint_[p].x, at.y - touchPoint_[p].y) <= kPointReach) {
                touchFelt_ = true;
                touchForce_[p] = touch.force;
                if (touch.force > 0) forceSensed_ = true;
                break;
            }
        }
    }
}

void TouchPressureProTestViewController::touchesBegan(const ui::Touches& touches,
                                                      const ui::Event& event) {
    TestProViewController::touchesBegan(touches, event);
    checkTouches_withEvent(event);
}

void TouchPressureProTestViewController::touchesMoved(const ui::Touches& touches,
                                                      const ui::Event& event) {
    TestProViewController::touchesMoved(touches, event);
    checkTouches_withEvent(event);
}

void TouchPressureProTestViewController::touchesEnded(const ui::Touches& touches,
                                                      const ui::Event& event) {
    TestProViewController::touchesEnded(touches, event);
    checkTouches_withEvent(event);
    // The event could still list the finger that lifted, with its last force. All points go to 0,
    // even one still held, which gets its force back with the next began or moved event.
    for (int p = 0; p < targetPointCount_; ++p) touchForce_[p] = 0;
}

void TouchPressureProTestViewController::touchesCancelled(const ui::Touches& touches,
                                                          const ui::Event& event) {
    touchesEnded(touches, event);
}

void TouchPressureProTestViewController::touchForceChangedAnimationWithIndex(int point) {
    auto& ring = touchForceLayer_.at(point);
    if (!ring) return;
    // Half the full force gives a radius of 25 + 35 * 0.5 = 42.5; from 1.2 times upward it stays
    // at 67, which circleReach counts on.
    const double share = std::min(touchForce_[point] / touchForceMax_, kMostForceShown);
    forcetouch::animateRingRadius(*ring, touchPoint_[point],
                                  smallestRadius_ + (largestRadius_ - smallestRadius_) * share,
                                  kProTick);
}

void TouchPressureProTestViewController::touchForceAccomplishedAnimationWithIndex(int point) {
    if (auto& ring = touchForceLayer_.at(point))
        forcetouch::animateOpacity(*ring, ring->presentationOpacity(), 0, kProTick);
    for (int k = 0; k < static_cast<int>(numberOfForceLevel_); ++k)
        targetForceAnimationWithPointIndex_index_fromOpacity_to(point, k, 0.2f, 0.0f);

    const gfx::Color colour = CustomSetting::customColor(kPaletteLevel);
    auto circle = std::make_shared<ui::View>(gfx::Rect(touchPoint_[point].x - largestRadius_,
                                                       touchPoint_[point].y - largestRadius_,
                                                       2 * largestRadius_, 2 * largestRadius_));
    circle->setUserInteractionEnabled(false);
    circle->layer().setCornerRadius(largestRadius_);
    circle->layer().setBorderWidth(4);
    circle->layer().setBorderColor(colour);
    auto tick = std::make_shared<ui::ImageView>(
        gfx::Image::named("common_tick.png").withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    tick->setFrame({largestRadius_ - 30, largestRadius_ - 30, 60, 60});
    tick->setTintColor(colour);
    circle->addSubview(tick);
    circle->setAlpha(0);
    layerView_->addSubview(circle);
    doneMarks_.push_back(circle);
    ui::View::animate(0.25, [circle] { circle->setAlpha(1); });
}

// A level reached is the dim one: done fades its ring from full opacity to 0.2, and a level taken
// back returns to full.
void TouchPressureProTestViewController::targetForceAnimationWithPointIndex_index_done(int point,
                                                                                       int level,
                                                                                       bool done) {
    if (done)
        targetForceAnimationWithPointIndex_index_fromOpacity_to(point, level, 1.0f, 0.2f);
    else
        targetForceAnimationWithPointIndex_index_fromOpacity_to(point, level, 0.2f, 1.0f);
}

void TouchPressureProTestViewController::targetForceAnimationWithPointIndex_index_fromOpacity_to(
    int point, int level, float from, float to) {
    auto& ring = targetForceLayer_.at(point).at(level);
    if (ring) forcetouch::animateOpacity(*ring, from, to, 0.5);
}

// One tick: first each open point's force is turned into a level and may light it, then points
// whose press has eased are reset, then the pass is decided. The reset leaves done points alone,
// so lifting the finger cannot lose a finished one.
void TouchPressureProTestViewController::checkTouchForce() {
    if (hasEnded()) return;
    const auto levels = static_cast<int>(numberOfForceLevel_);
    const double band = touchForceMax_ / levels;
    double largest = 0;
    for (int p = 0; p < targetPointCount_; ++p) {
        if (pointStage_[p] == kDone) continue;
        touchForceChangedAnimationWithIndex(p);
        // Taken before a finished point's force is cleared below, so the tick that completes a
        // point still shows its full percentage. Points already done no longer count.
        largest = std::max(largest, touchForce_[p]);
        // A level is one band of force, counted from 0. With a maximum of 6 the band is 2: a force
        // of 1 gives -1 and lights nothing, 3 gives level 0, 5 level 1 and 6.5 level 2, while 8
        // gives 3, past the last level. A press that jumps from 1 to 5 between two ticks lights
        // nothing, since level 0 is still unlit.
        const auto k = static_cast<int64_t>(std::floor(touchForce_[p] / band)) - 1;
        // Levels light in order: a force past a level lights nothing until it comes back.
        if (k < 0 || k > levels - 1 || touchPass_[p][k] || (k > 0 && !touchPass_[p][k - 1]))
            continue;
        if (k < levels - 1) {
            touchPass_[p][k] = true;
            targetForceAnimationWithPointIndex_index_done(p, static_cast<int>(k), true);
        } else {
            pointStage_[p] = kDone;
            touchForce_[p] = 0;
            touchForceAccomplishedAnimationWithIndex(p);
            resetCounter();
            touchPass_[p][k] = true;
            targetForceAnimationWithPointIndex_index_done(p, static_cast<int>(k), true);
        }
    }
    if (forceLevelLabel_)
        forceLevelLabel_->setText(
            os::format("%d %%", static_cast<int>(largest / touchForceMax_ * 100)));
    // A press that falls back to a third of the full force or less starts its point over.
    for (int p = 0; p < targetPointCount_; ++p) {
        if (pointStage_[p] == kDone || touchForce_[p] > band) continue;
        pointStage_[p] = kClimbing;
        for (int k = 0; k < levels; ++k) {
            // Only levels that were lit are taken back; otherwise a resting point would restart
            // the fade of its rings on each tick.
            if (!touchPass_[p][k]) continue;
            touchPass_[p][k] = false;
            targetForceAnimationWithPointIndex_index_done(p, k, false);
        }
    }
    bool allDone = true;
    for (int p = 0; p < targetPointCount_; ++p) allDone = allDone && pointStage_[p] == kDone;
    if (allDone) testPassed();
}

// Gives the most basic lack first. forceSensed_ is set only after touchFelt_, so asking for the
// force first would blame the pressure sensing when no touch on a circle came at all.
std::optional<std::string> TouchPressureProTestViewController::whatWasMissing() const {
    if (!touchFelt_) return CustomUtil::langStr("LOCALIZE_3DTOUCHTEST_NO_TOUCH");
    if (!forceSensed_) return CustomUtil::langStr("LOCALIZE_3DTOUCHTEST_FAILED");
    // In the order of the points: the centre, then the corners.
    static constexpr const char* kPointKeys[] = {
        "LOCALIZE_REPORT_MISSING_FORCE_CENTRE", "LOCALIZE_REPORT_MISSING_FORCE_TOP_LEFT",
        "LOCALIZE_REPORT_MISSING_FORCE_BOTTOM_LEFT", "LOCALIZE_REPORT_MISSING_FORCE_TOP_RIGHT",
        "LOCALIZE_REPORT_MISSING_FORCE_BOTTOM_RIGHT"};
    constexpr int kNamed = static_cast<int>(std::size(kPointKeys));
    int done = 0;
    // The message takes the count of finished points as well as the first open one: with only the
    // centre and top left done, it names the bottom left with 2 and 5.
    for (int p = 0; p < targetPointCount_; ++p) done += pointStage_[p] == kDone;
    for (int p = 0; p < std::min(targetPointCount_, kNamed); ++p)
        if (pointStage_[p] != kDone)
            return os::format(CustomUtil::langStr(kPointKeys[p]), done, targetPointCount_);
    return std::nullopt;
}

void TouchPressureProTestViewController::closePressed() {
    stopTest();
    TestProViewController::closePressed();
}

void TouchPressureProTestViewController::stopTest() {
    TestProViewController::stopTest();
    touchTimer_.reset();
}
