#pragma once
// The shape of a screen that measures in stages and lists what it found, one row per item, with
// the progress button at the bottom. It sets itself up when its view loads (base view over the main
// screen, its texts, the item list, the start button). The stage engine: `startPressed` acts only
// before the start (stage -1) and begins stage 0; each `nextStage` fills the button's progress,
// runs the stage's step, which marks its row and later advances (at once, after a one-shot timer,
// or when a measurement ends), and redraws the rows; the last stage shows the done button, whose
// `endPressed` judges the test.
//
// A new screen defines `initString`, `stageCount` and `runStage` and `isPassed`; it may start
// waiting work in `viewDidLoad` after the base's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/TestViewController.h"
#include "os/Timer.h"

class ItemListTestViewController : public TestViewController {
  public:
    static constexpr int32_t kNotStarted = -1;
    // The stages' usual pace.
    static constexpr double kStageDelay = 1.0;

    // The base's, then the set-up.
    void viewDidLoad() override;
    // The base's, then every pending one-shot timer of the stages goes.
    void stopTest() override;
    // Stops the measurement (`stopTest`), then the base's close.
    void closePressed() override;

    int32_t stage() const { return stage_; }
    // Only before the start: the button shows the processing caption, disabled; stage 0 runs.
    virtual void startPressed();
    // The current stage: progress, its step, the done button at the last, the rows redrawn.
    virtual void nextStage();
    // Only at the last stage: passed or failed as `isPassed` says.
    virtual void endPressed();

    // The next stage, now.
    void advance();
    // The next stage after a one-shot timer (ends with the screen).
    void advanceAfter(double seconds = kStageDelay);
    // Runs `block` once after `seconds` unless the test stops first.
    void after(double seconds, Block block);
    bool hasPendingTimers() const;

    // Row `item` (from 1) shows `text`; rows are redrawn after each stage.
    void setItemText(int32_t item, const std::string& text);

  protected:
    // Hands the screen's texts to `setupString`; its item rows come from "ITEM_1" on.
    virtual void initString() {}
    // The last stage: the one that shows the done button. Progress is stage / stageCount.
    virtual int32_t stageCount() const = 0;
    // The step of `stage`; it advances itself (`advance`, `advanceAfter`) unless it is the last.
    virtual void runStage(int32_t stage) = 0;
    // The verdict at the end.
    virtual bool isPassed() const = 0;
    // What was measured when it did not pass, for the failure page and the score table; none:
    // the common notice.
    virtual std::optional<std::string> failureMessage() const { return std::nullopt; }
    // The done button's caption key.
    virtual std::string doneCaptionKey() const { return "LOCALIZE_TESTVIEW_COMMON_TEST_DONE"; }
    // What the screen shows below its title when it loads: the item list, or a questionnaire
    // that comes before it.
    virtual void setupListAtLoad() { setupItemList(); }

  private:
    int32_t stage_ = kNotStarted;
    TestStrings strings_;  // the texts as the stages rewrite them
    std::vector<os::TimerSlot> timers_;
};
