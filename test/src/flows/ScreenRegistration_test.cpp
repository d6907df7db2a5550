// A test screen registered as the hardware-test screens register theirs: a one-tap run places it
// where its registration says and takes its outcome into the run's rows, the single-test list opens
// it alone; and the checks the runner carries out itself never cover the page with its panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FlowsTest.h"
#include "core/CustomUtil.h"
#include "flows/CheckListViewController.h"
#include "flows/CheckOneTapViewController.h"
#include "flows/OneTapCircleView.h"
#include "flows/SubCheckOneTapViewController.h"
#include "flows/onetap/OneTapInlineChecks.h"
#include "framework/CheckItemView.h"
#include "ui/Label.h"

namespace {

// Fixture for tests that go through CheckFlowHooks: a factory is registered for a check type, the
// flow under test calls it when it wants the screen, and the test then reaches that screen through
// `made` and looks for its title with showing().
class ScreenRegistrationTest : public FlowsTest {
  protected:
    // Registers the generic screen for `type` and keeps the last one made.
    void registerScreen(CheckType type, OneTapStage oneTap) {
        // The factory captures the fixture, so it may be called only while this test object lives.
        CheckFlowHooks::shared().registerScreen({type}, oneTap, [this](CheckType) {
            auto screen = std::make_shared<kvtest::GenericTestScreen>(
                kvtest::GenericScreenSetup::withAnswers());
            // Only a weak reference is stored, so the flow that asked for the screen decides how
            // long it lives and `made` never keeps a closed one alive.
            made = screen;
            return screen;
        });
    }
    std::shared_ptr<CheckOneTapViewController> showPage() {
        auto page = std::make_shared<CheckOneTapViewController>();
        page->setViewHeight(static_cast<float>(host->view()->bounds().height()));
        host->addChildViewController(page);
        page->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(page->view());
        settle();
        return page;
    }
    // Undoes showPage(), so that the next round of a loop does not find the old page and its
    // buttons still in the same host.
    void closePage(CheckOneTapViewController& page) {
        page.view()->removeFromSuperview();
        page.removeFromParentViewController();
    }
    // Depends on the screen's title being "Generic " followed by the number of the type; a test
    // that fills in its own setup has to keep to that form.
    bool showing(CheckType type) const {
        return ui::Tester(window).isShowing(os::format("Generic %d", type));
    }

    std::weak_ptr<kvtest::GenericTestScreen> made;
};

TEST_F(ScreenRegistrationTest, ARunPlacesARegisteredScreenAsItsRegistrationSays) {
    using Placement = OneTapStage::Placement;
    // Each round registers the same type again, so a later registration has to take the place of
    // the earlier one.
    struct Case {
        const char* name;
        OneTapStage oneTap;
    };
    // The list-only case comes last: its log line is the only skip of the test.
    const Case cases[] = {{"embedded", OneTapStage::embedded(true)},
                          {"full screen", OneTapStage::fullScreen()},
                          {"list only", OneTapStage::listOnly()}};
    const CheckType type = CheckTypeGyroscope;
    onlyTests({type});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the score that the round before left in the row; otherwise the pass of the
        // embedded round would already satisfy the check of the full-screen round.
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-2 WHERE id=8");
        made.reset();
        registerScreen(type, c.oneTap);
        // The runner has a stage for the type exactly when the registration lets a run open it:
        // true for the first two cases, false for the list-only one.
        EXPECT_EQ(SubCheckOneTapViewController::hasStage(type), c.oneTap.opensInRun());
        auto page = showPage();
        ASSERT_TRUE(ui::Tester(window).tap(*page->circleView()->startBtn()));
        // No screen appears here, so nobody can answer; the run has to get past the stage and
        // finish by itself.
        if (!c.oneTap.opensInRun()) {
            ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 5));
            EXPECT_FALSE(made.lock()) << "a run never opens a list-only screen";
            EXPECT_EQ(rowValue(type, "score"), CheckScoreNotTested);
            EXPECT_TRUE(logged("Stage 8 skipped"));
            closePage(*page);
            continue;
        }
        // The tap only starts the run. The screen is made when its stage begins, so `made` is read
        // after the title has appeared.
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return showing(type); }, 5));
        auto screen = made.lock();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(page->runner());
        // Held in a local variable so that the panel can still be examined after the run has
        // ended.
        auto panel = page->runner()->view();
        EXPECT_TRUE(screen->isOneTap());
        EXPECT_EQ(screen->testId(), type);
        // A full-screen test is a direct child of the window and fills the display, while an
        // embedded one sits inside the runner's panel, which must then be visible.
        if (c.oneTap.placement == Placement::FullScreen) {
            EXPECT_TRUE(screen->isFullScreen());
            EXPECT_EQ(screen->view()->superview(), window.get());
            EXPECT_EQ(screen->view()->frame(), ui::Screen::main().bounds());
        } else {
            EXPECT_FALSE(screen->isFullScreen());
            EXPECT_EQ(screen->view()->superview(), panel.get());
            EXPECT_FALSE(panel->isHidden());
        }
        ASSERT_TRUE(ui::Tester(window).tap("Works"));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 2));
        EXPECT_EQ(rowValue(type, "score"), CheckScorePassed) << "the outcome reaches the row";
        // Whichever placement was used, the end of the run takes the screen away and leaves the
        // panel hidden.
        EXPECT_FALSE(showing(type));
        EXPECT_TRUE(panel->isHidden());
        closePage(*page);
    }
}

// All the cases end with a failed row and differ only in the report's text. A judged fault gives
// the screen's own text or nothing, closing gives nothing even if a text exists, and a countdown
// that ran out gives the screen's text first and the general reason otherwise.
TEST_F(ScreenRegistrationTest, AScreenThatJudgedAFaultGivesTheReportItsFailureText) {
    struct Case {
        const char* name;
        const char* failedMessage;  // "" for none
        // How the round ends the screen: a tap on "Broken", a call to closePressed(), or no action
        // at all.
        enum { Judged, Closed, TimeRanOut } end;
        std::optional<std::string> reason;
    };
    const std::string ranOut = CustomUtil::langStr("LOCALIZE_REPORT_REASON_TIME_RAN_OUT");
    const Case cases[] = {
        {"its failure text", "Two dots stay black.", Case::Judged, "Two dots stay black."},
        {"no failure text", "", Case::Judged, std::nullopt},
        {"closed", "Two dots stay black.", Case::Closed, std::nullopt},
        {"its countdown ran out", "", Case::TimeRanOut, ranOut},
        {"ran out, with a text", "Two dots stay black.", Case::TimeRanOut, "Two dots stay black."},
    };
    const CheckType type = CheckTypeGyroscope;
    onlyTests({type});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-2 WHERE id=8");
        // Registered here and not through registerScreen() because the setup differs per case. The
        // factory refers to `c`, so it is valid only within this round.
        CheckFlowHooks::shared().registerScreen(
            {type}, OneTapStage::embedded(false), [this, &c, type](CheckType) {
                auto setup = kvtest::GenericScreenSetup::withAnswers();
                setup.strings[kTestStringTitle] = os::format("Generic %d", type);
                // Tests the first character: for "" the key is not set at all, instead of being
                // set to an empty text.
                if (*c.failedMessage) setup.strings[kTestStringFailedMessage] = c.failedMessage;
                auto screen = std::make_shared<kvtest::GenericTestScreen>(setup);
                made = screen;
                return screen;
            });
        auto page = showPage();
        ASSERT_TRUE(ui::Tester(window).tap(*page->circleView()->startBtn()));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return showing(type); }, 5));
        if (c.end == Case::Closed) {
            made.lock()->closePressed();
        } else if (c.end == Case::Judged) {
            ASSERT_TRUE(ui::Tester(window).tap("Broken"));
        }
        // When time runs out nothing is tapped, so this wait has to be longer than the screen's
        // own countdown.
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 12));
        EXPECT_EQ(rowValue(type, "score"), CheckScoreFailed);
        // The report reads the screen's text; the page's row keeps the runner's comment.
        EXPECT_EQ(page->failureMessageOf(type), c.reason);
        EXPECT_EQ(page->commentOf(type), std::nullopt);
        closePage(*page);
    }
}

TEST_F(ScreenRegistrationTest, TheSingleTestListOpensTheSameRegisteredScreenAlone) {
    // Also a screen that a run never opens.
    for (const OneTapStage oneTap : {OneTapStage::embedded(true), OneTapStage::listOnly()}) {
        SCOPED_TRACE(oneTap.opensInRun());
        onlyTests({CheckTypeCompass});
        made.reset();
        registerScreen(CheckTypeCompass, oneTap);
        auto list = std::make_shared<CheckListViewController>();
        host->addChildViewController(list);
        list->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(list->view());
        settle();
        auto tile = list->itemViewForType(CheckTypeCompass);
        ASSERT_TRUE(tile);
        ASSERT_TRUE(ui::Tester(window).tap(*tile));
        runFor(1);
        auto screen = made.lock();
        ASSERT_TRUE(screen);
        // The list must hold the very object the factory made, and that screen must not believe it
        // is part of a run.
        EXPECT_EQ(list->testViewController(), screen);
        EXPECT_FALSE(screen->isOneTap());
        EXPECT_TRUE(showing(CheckTypeCompass));
        ASSERT_TRUE(ui::Tester(window).tap("Works"));
        runFor(2);
        EXPECT_FALSE(showing(CheckTypeCompass));
        EXPECT_EQ(rowValue(CheckTypeCompass, "score"), CheckScorePassed);
        // The result has to arrive in two places, the database row and the tile. The tile is
        // looked up again, so the check does not depend on the list keeping the old view.
        EXPECT_EQ(list->itemViewForType(CheckTypeCompass)->getScore(), CheckScorePassed);
        list->view()->removeFromSuperview();
        list->removeFromParentViewController();
        // The row outlives the list, so without this the second round would start with the first
        // round's pass.
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-2 WHERE id=10");
    }
}

TEST_F(ScreenRegistrationTest, EveryCheckTheRunnerCarriesOutItselfLeavesItsPanelHidden) {
    // The page's pause button, professional tab and certificate icon lie under the panel.
    for (CheckType type : OneTapInlineChecks::types()) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(SubCheckOneTapViewController::hasStage(type));
        auto runner = std::make_shared<SubCheckOneTapViewController>();
        runner->view()->setFrame(window->bounds());
        // Hidden beforehand, so the expectations below fail if the check itself brings the panel
        // up.
        runner->view()->setHidden(true);
        window->addSubview(runner->view());
        runner->startStage(type);
        EXPECT_TRUE(runner->view()->isHidden());
        // Looks a second time after the run loop has turned, since a check may show something
        // later than in startStage() itself.
        runFor(0.5);
        EXPECT_TRUE(runner->view()->isHidden());
        runner->examEnd();
        runner->view()->removeFromSuperview();
    }
}

}  // namespace
