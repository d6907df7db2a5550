// The two shapes a hardware-test screen takes: the action screen that sets itself up once and
// waits under its countdown, and the item-list screen with its stage engine.
#include <gtest/gtest.h>

#include <vector>

#include "FrameworkTest.h"
#include "framework/ActionTestViewController.h"
#include "framework/ItemListTestViewController.h"
#include "os/Format.h"
#include "ui/Label.h"

namespace {

// Counts how often the base class calls each of its set-up hooks, so that a test can tell a
// repeated set-up from a single one.
class WatchingScreen : public ActionTestViewController {
  public:
    int texts = 0, pictures = 0, begins = 0;

  protected:
    void initString() override {
        ++texts;
        setupString({{kTestStringTitle, "Volume buttons"}, {kTestStringHint, "Press up"}});
    }
    // The instruction is set again at every call. If a second set-up did not clear the first, two
    // labels with this text would be found.
    void drawPicture() override {
        ++pictures;
        setInstructionText("Press each volume button once.");
    }
    void beginTest() override { ++begins; }
};

// A three-stage screen whose verdict is fixed at construction. It records the stage numbers it is
// given, so both their order and an unwanted extra run can be seen.
class StagedScreen : public ItemListTestViewController {
  public:
    explicit StagedScreen(bool passes) : passes_(passes) {}
    std::vector<int32_t> ran;

  protected:
    void initString() override {
        setupString({{kTestStringTitle, "Staged"},
                     {"ITEM_1", "Row 1"},
                     {"ITEM_2", "Row 2"},
                     {"ITEM_3", "Row 3"}});
    }
    int32_t stageCount() const override { return 3; }
    // Called with 0, 1 and 2 for the real stages and once more with 3, the stage count, as the
    // closing step. Each real stage does its work at once and then schedules the next.
    void runStage(int32_t stage) override {
        ran.push_back(stage);
        // Without this return the closing call would address a fourth row that does not exist and
        // schedule yet another stage.
        if (stage >= stageCount()) return;
        // Item texts count from one and scores from zero: stage 0 writes item 1, "Row 1 measured",
        // and marks item number 0.
        setItemText(stage + 1, os::format("Row %d measured", stage + 1));
        showItemResultImgWithScore_ItemNo(CheckScorePassed, stage);
        advanceAfter();
    }
    bool isPassed() const override { return passes_; }

  private:
    bool passes_;
};

class TestShapesTest : public FrameworkTest {
  protected:
    // Presents the screen through flow as a user would meet it, wired up first, and waits for the
    // animated presentation to finish before returning.
    template <typename Screen>
    void present(const std::shared_ptr<Screen>& screen) {
        screen->setTestId(CheckTypeVolumeButton);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        flow->presentViewController(screen, true);
        runFor(0.6);
    }
};

// The view is added to flow's view directly instead of being presented, so that it can be taken
// off and put back.
TEST_F(TestShapesTest, AnActionScreenSetsItselfUpAtEachAppearanceAndItsCountdownEndsIt) {
    auto screen = std::make_shared<WatchingScreen>();
    screen->setTestId(CheckTypeVolumeButton);
    screen->setTestViewControllerDelegate(flow);
    screen->setIsOneTap(true);
    screen->view()->setFrame(flow->view()->bounds());
    flow->view()->addSubview(screen->view());
    settle();
    // Taken off and put back, as a panel is: set up again, in place of the first set-up.
    screen->view()->removeFromSuperview();
    flow->view()->addSubview(screen->view());
    settle();
    EXPECT_TRUE(screen->isSetUp());
    EXPECT_EQ(screen->texts, 2);
    EXPECT_EQ(screen->pictures, 2);
    EXPECT_EQ(screen->begins, 2);

    ui::Tester tester(window);
    EXPECT_EQ(tester.findAllByText("Press each volume button once.").size(), 1u) << "drawn once";
    EXPECT_TRUE(tester.isShowing("Volume buttons"));
    EXPECT_TRUE(tester.isShowing("10"));
    EXPECT_TRUE(tester.isShowing("Press each volume button once."));
    const gfx::Rect picture = screen->pictogramFrame();
    const auto& instruction = screen->instructionLabel();
    ASSERT_TRUE(instruction);
    EXPECT_DOUBLE_EQ(instruction->frame().y(), picture.maxY() + 10);
    EXPECT_DOUBLE_EQ(instruction->frame().width(), picture.width());
    EXPECT_NEAR(picture.midX(), screen->viewWidth() / 2, 1e-6) << "centred across";
    EXPECT_GT(instruction->frame().height(), 0) << "fitted to its text";

    // The countdown showed 10 after the second set-up: nothing is reported at 9.5 seconds, and one
    // failure is by 10.5. A single report also shows that the first set-up's countdown did not run
    // on beside the second.
    runFor(9.5);
    EXPECT_TRUE(flow->reports.empty());
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].kind, "failed");
    EXPECT_EQ(flow->reports[0].type, CheckTypeVolumeButton);
}

TEST_F(TestShapesTest, AnItemListScreenWalksItsStagesAndItsDoneButtonJudges) {
    struct Case {
        bool passes;
        const char* kind;
        CheckScore score;  // reported at once for a pass; a failure waits for its view's close
    };
    // In the failing case the kind and score are fillers; the branch that reads them runs only for
    // a pass.
    for (const auto& c : {Case{true, "single", CheckScorePassed}, Case{false, "", 0}}) {
        SCOPED_TRACE(c.passes);
        flow->reports.clear();
        auto screen = std::make_shared<StagedScreen>(c.passes);
        present(screen);
        ui::Tester tester(window);
        EXPECT_EQ(screen->stage(), ItemListTestViewController::kNotStarted);
        EXPECT_EQ(screen->nextBtnLabel()->text(),
                  CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"));
        screen->endPressed();
        EXPECT_TRUE(screen->ran.empty()) << "the done step waits for the last stage";

        ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
        // The first stage runs within the tap itself; only the later ones wait for a timer.
        EXPECT_EQ(screen->ran, (std::vector<int32_t>{0}));
        EXPECT_EQ(screen->nextBtnLabel()->text(),
                  CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"));
        EXPECT_FALSE(screen->nextBtnView()->isUserInteractionEnabled());
        // Calls the handler directly, past the disabled button, so the refusal has to come from
        // startPressed and not from the view.
        screen->startPressed();
        EXPECT_EQ(screen->ran, (std::vector<int32_t>{0})) << "a second start does nothing";
        EXPECT_TRUE(tester.isShowing("Row 1 measured"));
        EXPECT_TRUE(tester.isShowing("Row 2"));

        runFor(0.9);
        EXPECT_EQ(screen->stage(), 0) << "one-shot timers of a second pace the stages";
        // This brings the total to 3.1 seconds, just past the timers at about 1, 2 and 3 seconds
        // that run stages 1, 2 and 3.
        runFor(2.2);
        EXPECT_EQ(screen->ran, (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_TRUE(tester.isShowing("Row 3 measured"));
        EXPECT_EQ(screen->nextBtnLabel()->text(),
                  CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE"));
        EXPECT_TRUE(screen->nextBtnView()->isUserInteractionEnabled());
        runFor(0.5);
        EXPECT_DOUBLE_EQ(screen->nextBtnProgressView()->frame().width(),
                         screen->nextBtnView()->bounds().width());
        // The closing call schedules nothing, so no timer is left to fire after the done button is
        // pressed.
        EXPECT_FALSE(screen->hasPendingTimers());

        ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
        runFor(1);
        if (c.passes) {
            ASSERT_EQ(flow->reports.size(), 1u);
            EXPECT_EQ(flow->reports[0].kind, c.kind);
            EXPECT_EQ(flow->reports[0].score, c.score);
        } else {
            // A failure stays on screen in its own view until it is closed, while a pass has
            // already reported.
            EXPECT_TRUE(screen->isFailed());
            EXPECT_TRUE(screen->failedView());
            screen->closePressed();
            runFor(1);
        }
        runFor(1);
        EXPECT_FALSE(flow->presentedViewController());
    }
}

TEST_F(TestShapesTest, AStageScheduledBeforeTheCloseNeverRuns) {
    auto screen = std::make_shared<StagedScreen>(true);
    present(screen);
    screen->startPressed();
    // Half a second is midway between stage 0 and stage 1, so exactly the timer that the close
    // must cancel is pending.
    runFor(0.5);
    ASSERT_TRUE(screen->hasPendingTimers());
    screen->closePressed();
    EXPECT_FALSE(screen->hasPendingTimers());
    // Long enough for all the remaining stages to have run had the timer survived the close.
    runFor(3);
    EXPECT_EQ(screen->ran, (std::vector<int32_t>{0}));
    EXPECT_FALSE(flow->presentedViewController());
    EXPECT_TRUE(flow->reports.empty()) << "closed without a failure: no score";
}

}  // namespace
