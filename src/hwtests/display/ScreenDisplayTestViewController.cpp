/*
 * Shows five full-screen colours in turn and lets a finger paint blocks over the spots that look
 * faulty. A two-finger tap or the countdown calls nextStage, which stores the finished colour's
 * block count and clears the canvas for the next. blockTable_ and blocks_ hold the blocks now on
 * screen, while blockStatus_ gathers the cells marked under any colour. After the last colour
 * checkResult turns these into a percentage, a verdict for each colour and the final outcome,
 * where one marked block is enough to fail.
 */
#include "hwtests/display/ScreenDisplayTestViewController.h"

#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"

namespace {

constexpr double kStageFade = 0.25;
constexpr double kBlockFade = 0.125;
constexpr double kBlockAlpha = 0.5;

// The order must match viewColorArray_ in objectInitialze, since one stage number indexes both;
// otherwise faults would be reported under the wrong colour.
constexpr const char* kColourKeys[ScreenDisplayTestViewController::kStages] = {
    "LOCALIZE_SCREENDISPLAY_COLORS_WHITE", "LOCALIZE_SCREENDISPLAY_COLORS_BLACK",
    "LOCALIZE_SCREENDISPLAY_COLORS_GRAY", "LOCALIZE_SCREENDISPLAY_COLORS_RED",
    "LOCALIZE_SCREENDISPLAY_COLORS_GREEN"};

double displayTestNow() {
    return os::Clock::shared().now();
}

}  // namespace

void ScreenDisplayTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    // Setting up again on a later appearance would throw away the counts and return to the first
    // colour.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void ScreenDisplayTestViewController::initString() {
    strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_SCREENDISPLAY_HINT");
    setupString(strDict_);
}

void ScreenDisplayTestViewController::setupView() {
    setupWithFrame(view()->frame());
    initString();
    setupActionTest();
    blockCountArray_.clear();
    blocks_.clear();
    objectInitialze();
}

void ScreenDisplayTestViewController::objectInitialze() {
    const double W = viewWidth_, H = viewHeight_;
    // At least one block each way, and never more than the tables hold.
    blockCountX_ =
        std::clamp<uint64_t>(static_cast<uint64_t>(std::floor(W / kMinBlockSide)), 1, kMaxBlocks);
    blockCountY_ =
        std::clamp<uint64_t>(static_cast<uint64_t>(std::floor(H / kMinBlockSide)), 1, kMaxBlocks);
    // Rounding the count down makes blocks at least the minimum side, unless the view itself is
    // smaller. If the minimum were 50, a width of 390 would give 7 columns of about 55.7, which
    // fill the width with no gap.
    blockSize_ = {W / static_cast<double>(blockCountX_), H / static_cast<double>(blockCountY_)};
    blockImage_ = CustomImageMaker::customImage("CustomImageTestDeadZoneBox");
    viewColorArray_ = {gfx::Color(1, 1, 1), gfx::Color(0, 0, 0), gfx::Color(0.5, 0.5, 0.5),
                       gfx::Color(1, 0, 0), gfx::Color(0, 1, 0)};
    colorIndex_ = 0;
    isFinished_ = false;
    // Cleared only here and not between stages, because the result covers the marks of all colours
    // together.
    for (auto& column : blockStatus_) column.fill(false);

    defectView_ = std::make_shared<ui::View>(view()->bounds());
    defectView_->setAccessibilityIdentifier("ScreenDisplayTest.canvas");
    view()->addSubview(defectView_);
    // The canvas fills the whole view, so it goes behind whatever else is already there, such as
    // the hint.
    view()->sendSubviewToBack(defectView_.get());
    std::weak_ptr<ScreenDisplayTestViewController> weak =
        std::static_pointer_cast<ScreenDisplayTestViewController>(shared_from_this());
    auto two = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->nextStage();
    });
    two->setNumberOfTouchesRequired(2);
    defectView_->addGestureRecognizer(two);
    // colorIndex_ is 0 here, so this shows the first colour without storing a count.
    resetStage();
    // The screen is left through its stages and its result only.
    setCloseBtnHidden(true);
}

void ScreenDisplayTestViewController::resetStage() {
    resetCounter();
    resetParameters();
    auto canvas = defectView_;
    const gfx::Color colour = viewColorArray_.at(static_cast<size_t>(colorIndex_));
    ui::View::animate(kStageFade, [canvas, colour] { canvas->setBackgroundColor(colour); });
}

// Runs after colorIndex_ has moved on, so the count stored belongs to the colour before it: at
// index 1 the entry for colour 0 is added, and at the end index 5 adds the fifth.
void ScreenDisplayTestViewController::resetParameters() {
    if (colorIndex_ > 0) {
        const int count = static_cast<int>(blocks_.size());
        CustomSetting::showInfoOnMonitor(os::format("Count of block: %d", count));
        blockCountArray_.push_back(count);
    }
    // touchesCheck_withEvent_state measures kStageGuard from this moment.
    stageBeginDate_ = displayTestNow();
    blocks_.clear();
    for (size_t c = 0; c < kMaxBlocks; ++c)
        for (size_t r = 0; r < kMaxBlocks; ++r) {
            auto& block = blockTable_[c][r];
            if (!block) continue;
            // Only blocks still on screen when the stage ends are recorded; one painted and then
            // erased leaves no trace. A cell marked under two colours counts once here but in both
            // colours' counts.
            blockStatus_[c][r] = true;
            block->removeFromSuperview();
            block.reset();
        }
}

void ScreenDisplayTestViewController::nextStage() {
    if (isFinished_) return;
    std::weak_ptr<ScreenDisplayTestViewController> weak =
        std::static_pointer_cast<ScreenDisplayTestViewController>(shared_from_this());
    os::Queue::main().async([weak] {
        if (auto self = weak.lock()) self->hideHintWithDelay(0);
    });
    ++colorIndex_;
    if (colorIndex_ < kStages) {
        resetStage();
        return;
    }
    // The last colour is closed with resetParameters alone, because resetStage would look up a
    // colour beyond the end of viewColorArray_.
    resetParameters();
    stopCountdownTimer();
    checkResult();
}

// The stage must lie between 0 and kStages - 1, as the table is read without a check.
std::string ScreenDisplayTestViewController::colourName(int stage) const {
    return CustomUtil::langStr(kColourKeys[stage]);
}

std::vector<std::string> ScreenDisplayTestViewController::abnormalColourNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < blockCountArray_.size() && i < kStages; ++i)
        if (blockCountArray_[i] != 0) names.push_back(colourName(static_cast<int>(i)));
    return names;
}

void ScreenDisplayTestViewController::checkResult() {
    // Set first, so that further touches or a late nextStage cannot alter the marks while the
    // result is shown.
    isFinished_ = true;
    int marked = 0;
    // Only the cells in use are counted, not the full tables. On a grid of 7 by 15, 2 marked cells
    // of 105 give 1.9 %.
    for (size_t c = 0; c < blockCountX_; ++c)
        for (size_t r = 0; r < blockCountY_; ++r) marked += blockStatus_[c][r] ? 1 : 0;
    if (defectView_) defectView_->removeFromSuperview();
    const auto total = static_cast<int>(blockCountX_ * blockCountY_);
    const float percentage = static_cast<float>(marked) * 100.0f / static_cast<float>(total);
    CustomSetting::showInfoOnMonitor(os::format("Blocks: %d / %d, percentage: %.1f", marked, total,
                                                static_cast<double>(percentage)));
    showResultTitle(os::format("%@%.1f%%",
                               CustomUtil::langStr("LOCALIZE_SCREENDISPLAY_RESULT_TITLE"),
                               static_cast<double>(percentage)));
    std::vector<std::string> titles;
    std::vector<int64_t> results;
    for (int i = 0; i < kStages; ++i) {
        titles.push_back(colourName(i));
        const auto at = static_cast<size_t>(i);
        // 1 stands for a colour with no marked blocks and 0 for one with some.
        results.push_back(at < blockCountArray_.size() && blockCountArray_[at] != 0 ? 0 : 1);
    }
    showResultDetailWithTitles_results_descriptions(titles, results, std::nullopt);
    // A failure names the colours that showed faults, so the reason reads without the screen.
    const std::vector<std::string> abnormal = abnormalColourNames();
    if (!abnormal.empty()) {
        std::string list;
        for (const auto& name : abnormal) list += (list.empty() ? "" : ", ") + name;
        strDict_[kTestStringFailedMessage] =
            os::format(CustomUtil::langStr("LOCALIZE_SCREENDISPLAY_FAILED"), list);
        setupString(strDict_);
    }
    // The count is captured by value, so the outcome stays as it was worked out here. The
    // percentage is for show and does not decide it.
    showCompleteButtonWithCompletion([marked] { return marked == 0; });
}

// ---- marking --------------------------------------------------------------------------------

size_t ScreenDisplayTestViewController::blockIndexAtX(double x) const {
    // The clamp comes before the cast, since a negative double cannot be turned into size_t. With
    // 7 columns over 390, x = 120 gives column 2, and x = 390, which would give 7, is held at 6.
    // The max keeps the clamp's bounds in order even for a count of zero.
    const double last = static_cast<double>(blockCountX_) - 1;
    return static_cast<size_t>(std::clamp(x / blockSize_.width, 0.0, std::max(0.0, last)));
}

size_t ScreenDisplayTestViewController::blockIndexAtY(double y) const {
    const double last = static_cast<double>(blockCountY_) - 1;
    return static_cast<size_t>(std::clamp(y / blockSize_.height, 0.0, std::max(0.0, last)));
}

gfx::Rect ScreenDisplayTestViewController::blockFrame(size_t column, size_t row) const {
    return {static_cast<double>(column) * blockSize_.width,
            static_cast<double>(row) * blockSize_.height, blockSize_.width, blockSize_.height};
}

bool ScreenDisplayTestViewController::checkSeletionAtX_y(double x, double y) const {
    return blockTable_[blockIndexAtX(x)][blockIndexAtY(y)] != nullptr;
}

// Paints or erases the cell under the point, according to the mode chosen when the stroke began.
// blockTable_ and blocks_ must change together, because the stage's count comes from one and the
// recorded marks from the other. Each call also restarts the countdown, even when the cell needs
// no change.
void ScreenDisplayTestViewController::checkBlockAtX_y(double x, double y) {
    resetCounter();
    const size_t c = blockIndexAtX(x), r = blockIndexAtY(y);
    auto& slot = blockTable_[c][r];
    if (isAddingBlocks_) {
        if (slot || !defectView_) return;
        auto block = std::make_shared<ui::ImageView>(blockFrame(c, r));
        block->setImage(blockImage_);
        // Lets touches on a painted block go through to the canvas beneath.
        block->setUserInteractionEnabled(false);
        block->setAlpha(0);
        defectView_->addSubview(block);
        ui::View::animate(kBlockFade, [block] { block->setAlpha(kBlockAlpha); });
        blocks_.push_back(block);
        slot = block;
        return;
    }
    if (!slot) return;
    // This copy keeps the block alive through its fade after the slot is emptied. The slot is free
    // at once, so the cell can be painted again while the old block is still fading.
    auto block = slot;
    ui::View::animate(
        kBlockFade, [block] { block->setAlpha(0); },
        [block](bool) { block->removeFromSuperview(); });
    blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), block), blocks_.end());
    slot.reset();
}

void ScreenDisplayTestViewController::touchesCheck_withEvent_state(const ui::Touches& touches,
                                                                   const ui::Event& event,
                                                                   int state) {
    if (isFinished_ || !defectView_) return;
    // Two fingers are the gesture that changes the stage, so such a touch must not paint as well.
    if (event.touches.size() > 1) {
        severalFingers_ = true;
        return;
    }
    // A finger left alone after a two-finger touch (the other lifted first) still marks nothing;
    // a touch that begins alone starts afresh.
    if (state == 0) severalFingers_ = false;
    if (severalFingers_) return;
    // Keeps fingers still on the glass after a stage change from marking the new colour.
    if (displayTestNow() - stageBeginDate_ < kStageGuard) return;
    for (const auto& touch : touches) {
        const gfx::Point p = touch.location(defectView_.get());
        // The start of a stroke marks nothing; it only picks the mode: from an empty cell the
        // stroke paints, from a marked one it erases. A plain tap therefore changes its cell when
        // the finger lifts, in state 2.
        if (state == 0)
            isAddingBlocks_ = !checkSeletionAtX_y(p.x, p.y);
        else
            checkBlockAtX_y(p.x, p.y);
    }
}

void ScreenDisplayTestViewController::touchesBegan(const ui::Touches& touches,
                                                   const ui::Event& event) {
    touchesCheck_withEvent_state(touches, event, 0);
    // Within a one-tap run the responder above gets the touches as well, after this screen has
    // dealt with them.
    if (isOneTap())
        if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}

void ScreenDisplayTestViewController::touchesMoved(const ui::Touches& touches,
                                                   const ui::Event& event) {
    touchesCheck_withEvent_state(touches, event, 1);
    if (isOneTap())
        if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}

void ScreenDisplayTestViewController::touchesEnded(const ui::Touches& touches,
                                                   const ui::Event& event) {
    touchesCheck_withEvent_state(touches, event, 2);
    if (isOneTap())
        if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}

// ---- countdown and ending ---------------------------------------------------------------------

void ScreenDisplayTestViewController::countdownTimerReachZero() {
    // The countdown ends the stage, never the test.
    stopCountdownTimer();
    std::weak_ptr<ScreenDisplayTestViewController> weak =
        std::static_pointer_cast<ScreenDisplayTestViewController>(shared_from_this());
    // Queued so that the stage changes after this call has returned. nextStage then restarts the
    // countdown through resetStage, so a screen left alone walks through the remaining colours to
    // the result.
    os::Queue::main().async([weak] {
        if (auto self = weak.lock()) self->nextStage();
    });
}

void ScreenDisplayTestViewController::closePressed() {
    stopTest();
    TestProViewController::closePressed();
}

void ScreenDisplayTestViewController::stopTest() {
    TestProViewController::stopTest();
    // Nothing moves on once stopped: no stage, no countdown re-armed by a late touch.
    isFinished_ = true;
}
