/*
 * Drives a test through numbered stages by re-entering nextStage from advance, directly or from a
 * one-shot timer, until the number reaches stageCount. The row texts are kept in strings_, which
 * is filled at load, rewritten by the stages and handed to the base for each redraw. The stage
 * number and hasEnded are checked on entry, so presses and timers that come out of turn run no
 * stage.
 */
#include "framework/ItemListTestViewController.h"

#include <algorithm>

#include "core/CustomUtil.h"
#include "os/Format.h"
#include "ui/Screen.h"

void ItemListTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    setupWithFrame(ui::Screen::main().bounds());
    initString();
    strings_ = stringDict();
    setupListAtLoad();
    stage_ = kNotStarted;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &ItemListTestViewController::startPressed,
        std::static_pointer_cast<ItemListTestViewController>(shared_from_this()));
}

void ItemListTestViewController::startPressed() {
    if (stage_ != kNotStarted) return;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"), false, Block{});
    stage_ = 0;
    nextStage();
}

void ItemListTestViewController::nextStage() {
    if (hasEnded()) return;
    // At least 1, so that no stages does not mean a division by zero. With stageCount 4, stages 0
    // to 4 show 0, 0.25, 0.5, 0.75 and 1.
    const int32_t last = std::max(stageCount(), 1);
    setNextBtnProgress(static_cast<float>(stage_) / static_cast<float>(last));
    if (stage_ >= stageCount())
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr(doneCaptionKey()), true, &ItemListTestViewController::endPressed,
            std::static_pointer_cast<ItemListTestViewController>(shared_from_this()));
    runStage(stage_);
    // A step that ended the test leaves the rows as they are. A step that advanced at once has
    // already run later stages inside this call, and this redraw shows the texts they left.
    if (hasEnded()) return;
    setupString(strings_);
    setupItemList();
}

void ItemListTestViewController::endPressed() {
    if (stage_ < stageCount() || hasEnded()) return;
    if (isPassed())
        testPassed();
    else if (const auto message = failureMessage())
        testFailedWithFailureMessage(*message);
    else
        testFailed();
}

void ItemListTestViewController::advance() {
    if (hasEnded() || stage_ >= stageCount()) return;
    ++stage_;
    nextStage();
}

void ItemListTestViewController::advanceAfter(double seconds) {
    // Weak, because the screen owns the timer and a strong pointer would keep the screen alive
    // until it fires.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    after(seconds, [weak] {
        if (auto self = std::static_pointer_cast<ItemListTestViewController>(weak.lock()))
            self->advance();
    });
}

void ItemListTestViewController::after(double seconds, Block block) {
    std::erase_if(timers_, [](const os::TimerSlot& slot) { return !slot.isValid(); });
    timers_.emplace_back(os::Timer::once(seconds, [block = std::move(block)](os::Timer&) {
        if (block) block();
    }));
}

bool ItemListTestViewController::hasPendingTimers() const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [](const os::TimerSlot& slot) { return slot.isValid(); });
}

void ItemListTestViewController::stopTest() {
    TestViewController::stopTest();
    // A stage scheduled before the end would act on a screen that has its outcome.
    timers_.clear();
}

void ItemListTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}

void ItemListTestViewController::setItemText(int32_t item, const std::string& text) {
    // Changes only the stored text; the row shows it at the next redraw in nextStage.
    strings_[os::format("ITEM_%d", item)] = text;
}
