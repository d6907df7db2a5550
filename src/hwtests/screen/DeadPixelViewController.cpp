/*
 * Shows a full-screen canvas in one colour after another and collects the marks a person taps onto
 * it. A tap with one finger sets or removes a mark; a tap with two fingers, or the countdown
 * running out, judges the stage. A stage without marks leads to the next colour, or to a pass
 * after the last one, while a single mark fails the test. The marks are the canvas's only
 * subviews, so counting, clearing and hit testing all work on its subview list.
 */
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Context.h"
#include "gfx/Path.h"
#include "hwtests/screen/ScreenTestScreens.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"

namespace {

constexpr double kMarkSide = 80;
constexpr double kMarkReach = 40;  // a tap this close to a mark's centre takes it away
constexpr double kHintEvery = 6;

double deadPixelNow() {
    return os::Clock::shared().now();
}

gfx::Image markPicture(double scale) {
    gfx::Context c({kMarkSide, kMarkSide}, scale);
    c.setStrokeColor(gfx::Color(0.5, 0.5, 0.5));
    c.setLineWidth(3);
    // The 3 point line reaches 1.5 points to each side of the ellipse, so the ring spans 1 to 79
    // and is not clipped by the 80 point picture.
    c.strokeEllipse({2.5, 2.5, 75, 75});
    return c.takeImage();
}

}  // namespace

void DeadPixelViewController::viewWillAppear(bool animated) {
    ActionTestViewController::viewWillAppear(animated);
    // Hidden for as long as the screen is on view; viewDidDisappear() brings the icon back.
    CustomSetting::sharedInstance().hideMakerIcon();
}

void DeadPixelViewController::viewDidDisappear(bool animated) {
    ActionTestViewController::viewDidDisappear(animated);
    CustomSetting::sharedInstance().showMakerIcon();
}

void DeadPixelViewController::initString() {
    setupString({{kTestStringHint, CustomUtil::langStr("LOCALIZE_DEADPIXEL_HINT")},
                 {kTestStringFailedMessage, CustomUtil::langStr("LOCALIZE_DEADPIXEL_FAILED")}});
}

void DeadPixelViewController::beginTest() {
    // The screen has no close control: it is left through its stages.
    if (closeBtn_) closeBtn_->removeFromSuperview();
    viewColorArray_ = {gfx::Color(0, 0, 0, 1), gfx::Color(1, 1, 1, 1)};
    numberOfDefectArray_.clear();
    colorIndex_ = 0;
    defectView_ = std::make_shared<ui::View>(view()->bounds());
    defectView_->setAccessibilityIdentifier("DeadPixelTest.canvas");
    view()->addSubview(defectView_);
    // The canvas goes behind everything else, so it does not cover the views already on the
    // screen.
    view()->sendSubviewToBack(defectView_.get());
    std::weak_ptr<DeadPixelViewController> weak =
        std::static_pointer_cast<DeadPixelViewController>(shared_from_this());
    // The recognizers are owned by the canvas, which the screen owns in turn. A strong reference
    // here would form a cycle.
    auto one = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->deadPixelFound(r);
    });
    auto two = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->judgeStage();
    });
    two->setNumberOfTouchesRequired(2);
    defectView_->addGestureRecognizer(one);
    defectView_->addGestureRecognizer(two);
    defectImage_ = markPicture(CustomUtil::getScale());
    resetStage();
    hintTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->hintTimerTicker();
    });
    lastShowingHintDate_ = deadPixelNow();
}

void DeadPixelViewController::resetStage() {
    // Works on a copy of the list, because removing a mark changes the canvas's own list during
    // the loop.
    for (const auto& mark : std::vector<std::shared_ptr<ui::View>>(defectView_->subviews()))
        mark->removeFromSuperview();
    resetCounter();
    defectView_->setBackgroundColor(viewColorArray_.at(colorIndex_));
}

size_t DeadPixelViewController::markCount() const {
    return defectView_ ? defectView_->subviews().size() : 0;
}

// A tap near an existing mark removes it, any other tap adds one. With a mark at (100, 100), a tap
// at (130, 120) is about 36 points away and removes it; one at (130, 130) is about 42 away and
// adds a second.
void DeadPixelViewController::deadPixelFound(ui::GestureRecognizer& recognizer) {
    if (hasEnded() || !defectView_) return;
    const gfx::Point p = recognizer.locationInView(defectView_.get());
    for (const auto& mark : defectView_->subviews()) {
        const gfx::Point c = mark->center();
        if (std::hypot(c.x - p.x, c.y - p.y) < kMarkReach) {
            // The return directly after the removal matters: the loop runs over the live list,
            // which has just changed.
            mark->removeFromSuperview();
            return;
        }
    }
    auto mark = std::make_shared<ui::ImageView>(
        gfx::Rect{p.x - kMarkSide / 2, p.y - kMarkSide / 2, kMarkSide, kMarkSide});
    mark->setImage(defectImage_);
    defectView_->addSubview(mark);
}

void DeadPixelViewController::judgeStage() {
    if (hasEnded() || !defectView_) return;
    // Judging restarts the wait for the next timed hint, as nextStage() may show one itself.
    lastShowingHintDate_ = deadPixelNow();
    const int marks = static_cast<int>(markCount());
    // The count is recorded for clean stages too, so the entries follow the order of the colours.
    // It also outlasts the marks, which stopTest() removes.
    numberOfDefectArray_.push_back(marks);
    if (marks == 0) {
        nextStage();
        return;
    }
    defectView_->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9));
    TestStrings strings = stringDict();
    strings[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_DEADPIXEL_FAILED");
    setupString(strings);
    testFailed();
}

// With two colours, the first call moves the index from 0 to 1 and shows white; the second makes
// it 2 and passes. The return then is needed, since resetStage() would look up a colour past the
// end.
void DeadPixelViewController::nextStage() {
    ++colorIndex_;
    if (colorIndex_ == static_cast<int>(viewColorArray_.size())) {
        testPassed();
        return;
    }
    showHint();
    resetStage();
}

void DeadPixelViewController::hintTimerTicker() {
    // The timer ticks every second, but a hint appears only once six seconds have gone by since
    // the last timed hint or judgement.
    if (deadPixelNow() - lastShowingHintDate_ < kHintEvery) return;
    lastShowingHintDate_ = deadPixelNow();
    showHint();
}

void DeadPixelViewController::countdownTimerReachZero() {
    // The countdown judges the stage rather than failing the test.
    stopCountdownTimer();
    std::weak_ptr<DeadPixelViewController> weak =
        std::static_pointer_cast<DeadPixelViewController>(shared_from_this());
    // The stage is judged in a later turn of the main queue, after this callback has returned.
    // judgeStage() does nothing if the test has ended by then.
    os::Queue::main().async([weak] {
        if (auto self = weak.lock()) self->judgeStage();
    });
}

void DeadPixelViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}

void DeadPixelViewController::stopTest() {
    TestViewController::stopTest();
    hintTimer_.reset();
    // The test can be stopped before beginTest() has created the canvas.
    if (!defectView_) return;
    defectView_->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9));
    // Without its recognizers the canvas takes no more marks or judgements. The list is copied
    // because each removal changes it.
    for (const auto& r : std::vector(defectView_->gestureRecognizers()))
        defectView_->removeGestureRecognizer(r.get());
    for (const auto& mark : std::vector<std::shared_ptr<ui::View>>(defectView_->subviews()))
        mark->removeFromSuperview();
    if (isOneTap()) view()->removeFromSuperview();
}
