
/*
 * Draws two round buttons side by side and passes the test when both are held at the same moment.
 * Each press or release updates the state of its button, shows or hides a turning ring around it
 * and then has the number of held buttons worked out afresh. A second record of which buttons were
 * ever touched serves to name what was missing when the test is not passed.
 */
#include "core/CustomUtil.h"
#include "gfx/Context.h"
#include "gfx/Path.h"
#include "hwtests/screen/ScreenTestScreens.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {

const gfx::Color kMultitouchColour(0.96, 0.52, 0.42);
constexpr double kPi = 3.14159265358979323846;

gfx::Image multitouchDisc(double side) {
    gfx::Context c({side, side}, CustomUtil::getScale());
    c.setFillColor(kMultitouchColour);
    // The disc fills 80% of the picture and leaves room for the ring: with a side of 100 its
    // radius is 40, while the ring's line runs from 47 to 50.
    const double r = 0.8 * side / 2;
    c.fillEllipse({side / 2 - r, side / 2 - r, 2 * r, 2 * r});
    return c.takeImage();
}

gfx::Image multitouchRing(double side) {
    gfx::Context c({side, side}, CustomUtil::getScale());
    c.setStrokeColor(kMultitouchColour);
    c.setLineWidth(3);
    c.setLineCap(gfx::LineCap::Round);
    // Nine tenths of the circle: the gap shows it turning.
    c.stroke(gfx::Path::arc({side / 2, side / 2}, side / 2 - 1.5, 0, 0.9 * 2 * kPi, true));
    return c.takeImage();
}

}  // namespace

void MultitouchTestViewController::initString() {
    setupString({{kTestStringTitle, CustomUtil::langStr("LOCALIZE_MULTITOUCHTEST_TITLE")},
                 {kTestStringHint, CustomUtil::langStr("LOCALIZE_MULTITOUCHTEST_HINT")}});
}

void MultitouchTestViewController::drawPicture() {
    // Each button is a quarter of the width and centred in its half, a little below the middle. A
    // view of 400 by 800 gives a side of 100, left edges at 50 and 250, and a top at 350 + 70 =
    // 420.
    const double a = 0.25 * viewWidth_;
    const double y = (viewHeight_ - a) / 2 + 0.7 * a;
    const double xs[2] = {(viewWidth_ / 2 - a) / 2, viewWidth_ / 2 + (viewWidth_ / 2 - a) / 2};
    std::weak_ptr<MultitouchTestViewController> weak =
        std::static_pointer_cast<MultitouchTestViewController>(shared_from_this());
    for (int i = 0; i < 2; ++i) {
        const gfx::Rect area{xs[i], y, a, a};
        touchRing_[i] = std::make_shared<ui::ImageView>(area);
        touchRing_[i]->setImage(multitouchRing(a));
        touchRing_[i]->setHidden(true);
        // The ring is added before the button with the same frame, so the button lies on top and
        // receives the touches.
        view()->addSubview(touchRing_[i]);
        touchBtn_[i] = std::make_shared<ui::Button>(area);
        touchBtn_[i]->setImage(multitouchDisc(a));
        touchBtn_[i]->setTag(i);
        touchBtn_[i]->setAccessibilityIdentifier(i == 0 ? "MultitouchTest.left"
                                                        : "MultitouchTest.right");
        touchBtn_[i]->addAction(
            [weak, i](ui::Control&, const ui::Event*) {
                if (auto self = weak.lock()) self->btnPressedDown(i);
            },
            ui::ControlEvent::TouchDown);
        // Every way a touch can end leads to the same handler. If one were left out, a finger that
        // slid off or was interrupted would still count as held.
        touchBtn_[i]->addAction(
            [weak, i](ui::Control&, const ui::Event*) {
                if (auto self = weak.lock()) self->btnPressedUp(i);
            },
            ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                ui::ControlEvent::TouchCancel);
        view()->addSubview(touchBtn_[i]);
    }
}

void MultitouchTestViewController::btnPressedDown(int index) {
    touchState_.at(index) = true;
    // Unlike touchState_, this is not cleared on release, so whatWasMissing() can still tell which
    // circle responded.
    everTouched_.at(index) = true;
    touchRing_.at(index)->setHidden(false);
    // Once round a second while held; the gap makes the turn visible. Only while held, so a
    // finished screen leaves no endless animation on the run loop.
    auto spin = ui::BasicAnimation::make("transform.rotation.z", 0.0, 2 * kPi, 1.0);
    spin->timing = ui::TimingFunction::Linear;
    // At one turn a second this lasts over 16 minutes; the release or stopTest() normally removes
    // it long before.
    spin->repeatCount = 1000;
    touchRing_.at(index)->layer().addAnimation(spin, "spin");
    refreshLabel();
}

void MultitouchTestViewController::btnPressedUp(int index) {
    touchRing_.at(index)->setHidden(true);
    touchRing_.at(index)->layer().removeAnimation("spin");
    touchState_.at(index) = false;
    refreshLabel();
}

void MultitouchTestViewController::refreshLabel() {
    // Counted from the two states instead of being stepped up and down, so a repeated release
    // cannot push the number off.
    touchCnt_ = static_cast<int>(touchState_[0]) + static_cast<int>(touchState_[1]);
    if (touchCnt_ < 2 || hasEnded()) return;
    // The buttons are switched off before the pass is reported, so no new press starts on a
    // finished test.
    for (auto& b : touchBtn_) b->setEnabled(false);
    testPassed();
}

std::optional<std::string> MultitouchTestViewController::whatWasMissing() const {
    const auto [left, right] = everTouched_;
    // Both circles responded, only not at the same time, so the missing part is holding them
    // together.
    if (left && right) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_CIRCLES_TOGETHER");
    if (left) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_CIRCLE_RIGHT");
    if (right) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_CIRCLE_LEFT");
    return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_CIRCLES");
}

void MultitouchTestViewController::stopTest() {
    TestViewController::stopTest();
    for (auto& b : touchBtn_)
        if (b) b->setEnabled(false);
    for (auto& r : touchRing_)
        if (r) r->layer().removeAnimation("spin");
}
