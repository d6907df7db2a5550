// A test screen's look on the Tester: the texts of each layout, the title's place around the top
// cut-out, the questionnaire, the hint bubble's timing, the appearance calls of an embedded
// screen, and snapshots of each layout for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CountdownChecks.h"
#include "FrameworkTest.h"
#include "gfx/Color.h"
#include "os/SystemLog.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

using Layout = GenericTestScreen::Layout;

class TestLayoutsTest : public FrameworkTest {
  protected:
    static TestViewController::TestStrings itemStrings() {
        return {{"TITLE", "Storage"},
                {"ITEM_HEADER", "Writes and reads a file to time the storage."},
                {"ITEM_1", "Write speed"},
                {"ITEM_2", "Read speed"},
                {"ITEM_3", "Free space"}};
    }
    static TestViewController::TestStrings questionStrings() {
        return {{"TITLE", "Device quiz"},
                {"QUESTION_0", "How much storage does this phone have?"},
                {"OPTION_0_0", "64 GB"},
                {"OPTION_0_1", "128 GB"},
                {"OPTION_0_2", "256 GB"},
                {"OPTION_0_3", "512 GB"},
                {"QUESTION_1", "Which colour is it?"},
                {"OPTION_1_0", "Black"},
                {"OPTION_1_1", "White"},
                {"OPTION_1_2", "Blue"},
                {"OPTION_1_3", "Gold"},
                {"QUESTION_FINAL", "Your answers"}};
    }
    void snapshot(const char* file) {
        runFor(1.2);  // the hint has faded in
        ui::Tester tester(window);
        ASSERT_TRUE(tester.writeScreenshot(kvtest::Environment::outputDir() / file));
    }
};

TEST_F(TestLayoutsTest, TheActionLayoutShowsTheTitleAndTheCountdown) {
    auto screen = presentSingle();
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Flashlight"));
    EXPECT_TRUE(tester.isShowing("10"));
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color(0.9, 0.9, 0.9));
    EXPECT_TRUE(tester.isVisible(*screen->closeBtn()));
    snapshot("framework_action_layout.png");
}

// Where the screen's content lies across the countdown's place, its figure moves into the
// tallest band the content leaves free between the title and the hint, and fills it: below
// content in the upper half, above content in the lower half, between two pictures whatever their
// order among the screen's views, in the taller of two gaps. It never reaches behind the hint,
// and once the content goes it goes back to its own place.
TEST_F(TestLayoutsTest, TheCountdownFillsTheTallestBandTheContentLeavesAboveTheHint) {
    struct Case {
        const char* name;
        // The pictures' tops and bottoms as shares of the height, laid out last to first.
        std::vector<std::pair<double, double>> pictures;
        double bandFrom, bandTo;  // the band expected; 0: the title's foot, 1: the hint's top
    };
    const Case cases[] = {
        {"upper half", {{0, 0.5}}, 0.5, 1},
        {"lower half", {{0.45, 1}}, 0, 0.45},
        {"middle, more room below", {{0.3, 0.55}}, 0.55, 1},
        {"between two pictures", {{0, 0.3}, {0.7, 1}}, 0.3, 0.7},
        // Of two gaps between three pictures the taller one, whichever comes first.
        {"three pictures, the taller gap above", {{0, 0.2}, {0.6, 0.7}, {0.8, 1}}, 0.2, 0.6},
        {"three pictures, the taller gap below", {{0, 0.2}, {0.45, 0.5}, {0.8, 1}}, 0.5, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen of its own: the hint shows for its first seconds only.
        auto screen = presentSingle();
        const auto& countdown = screen->countdownLabel();
        const double H = screen->view()->bounds().height(), W = screen->view()->bounds().width();
        const double top = screen->titleLabel()->frame().maxY();
        const auto hint = screen->hintView();
        ASSERT_TRUE(hint) << "the hint's bubble shows";
        const double bottom = hint->frame().minY();
        const auto at = [&](double share) {
            return share <= 0 ? top : share >= 1 ? bottom : share * H;
        };
        std::vector<std::shared_ptr<ui::View>> shown;
        for (auto it = c.pictures.rbegin(); it != c.pictures.rend(); ++it) {
            shown.push_back(std::make_shared<ui::View>(
                gfx::Rect(0.1 * W, at(it->first), 0.8 * W, at(it->second) - at(it->first))));
            shown.back()->setBackgroundColor(gfx::Color::black());
            screen->view()->addSubview(shown.back());
        }
        runFor(1.0);  // the next second of the countdown lays it out again
        const gfx::Rect digits = countdown->convertRect(
            countdown->textRectForBounds(countdown->bounds()), screen->view().get());
        const double bandTop = at(c.bandFrom), bandBottom = at(c.bandTo);
        EXPECT_GE(digits.minY(), bandTop);
        EXPECT_LE(digits.maxY(), bandBottom);
        EXPECT_GT(digits.height(), 0.6 * (bandBottom - bandTop)) << "the band is not filled";
        EXPECT_EQ(kvtest::countdownBehindAPicture(*screen), "");
        // With the pictures gone the figure goes back to its own place, at its own size.
        for (const auto& picture : shown) picture->removeFromSuperview();
        runFor(1.0);
        const gfx::Rect home = countdown->convertRect(
            countdown->textRectForBounds(countdown->bounds()), screen->view().get());
        EXPECT_GE(home.minY(), 0.2 * H);
        EXPECT_LE(home.maxY(), 0.8 * H);
        EXPECT_GT(home.height(), 0.36 * H) << "the figure is not back at its own size";
        flow->dismissViewControllerAnimated(false);
        runFor(0.1);
    }
}

TEST_F(TestLayoutsTest, TheItemListShowsItsRowsUpToTheFirstMissingOne) {
    auto strings = itemStrings();
    strings.erase("ITEM_2");
    auto screen = presentSingle(strings, Layout::ItemList);
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Write speed"));
    EXPECT_FALSE(tester.isShowing("Free space")) << "rows stop at the missing ITEM_2";
    EXPECT_TRUE(tester.isShowing("Writes and reads a file to time the storage."));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    // Without a header the rows start at the top of the list.
    auto bare = makeGenericScreen(TestViewController::TestStrings{{"ITEM_1", "Only row"}},
                                  Layout::ItemList);
    bare->setupWithFrame(ui::Screen::main().bounds());
    bare->setupString({{"ITEM_1", "Only row"}});
    bare->setupItemList();
    EXPECT_EQ(bare->itemLabel(0)->frame().y(), 0);
}

TEST_F(TestLayoutsTest, TheItemListRunsItsStagesThroughTheProgressButton) {
    auto screen = presentSingle(itemStrings(), Layout::ItemList);
    int pressed = 0;
    screen->setNextBtnText_isEnabled_toMethod_target("Go", true, [&] { ++pressed; });
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap("Go"));
    runFor(0.5);
    EXPECT_EQ(pressed, 1);
    // Disabled and without action: taps do nothing, the inner border stays hidden.
    screen->setNextBtnText_isEnabled_toMethod_target("", false, nullptr);
    EXPECT_EQ(screen->nextBtnLabel()->text(), "Go") << "an empty text keeps the caption";
    tester.tap(*screen->nextBtnView());
    runFor(0.5);
    EXPECT_EQ(pressed, 1);
    // The fill follows the progress; a finger on the button shows the inner border.
    screen->setNextBtnText_isEnabled_toMethod_target("", true, [&] { ++pressed; });
    screen->setNextBtnProgress(0.5f);
    runFor(0.5);
    EXPECT_NEAR(screen->nextBtnProgressView()->frame().width(),
                screen->nextBtnView()->frame().width() / 2, 0.01);
    const auto centre =
        screen->nextBtnView()->convertPoint(screen->nextBtnView()->bounds().center(), nullptr);
    const auto id = tester.touchDown(centre);
    EXPECT_FALSE(screen->nextBtnBorderView()->isHidden());
    tester.touchMove(id, {centre.x, centre.y + 500});
    EXPECT_TRUE(screen->nextBtnBorderView()->isHidden());
    tester.touchMove(id, centre);
    EXPECT_FALSE(screen->nextBtnBorderView()->isHidden());
    tester.touchUp(id);
    EXPECT_TRUE(screen->nextBtnBorderView()->isHidden());
    // Result icons per row.
    screen->showItemResultImgWithScore_ItemNo(CheckScorePassed, 0);
    screen->showItemResultImgWithScore_ItemNo(CheckScoreFailed, 1);
    screen->showItemResultImgWithScore_ItemNo(CheckScoreNotTested, 2);
    screen->showItemResultImgWithScore_ItemNo(CheckScorePassed, 7);
    EXPECT_FALSE(screen->itemResultImg(0)->image().isNull());
    EXPECT_FALSE(screen->itemResultImg(1)->image().sameAs(screen->itemResultImg(0)->image()));
    EXPECT_FALSE(screen->itemResultImg(2)->image().isNull());
    snapshot("framework_item_list_layout.png");
}

TEST_F(TestLayoutsTest, TheQuestionnaireAsksTwoQuestionsAndShowsTheAnswers) {
    auto screen = presentSingle(questionStrings(), Layout::Questionnaire);
    ui::Tester tester(window);
    EXPECT_EQ(screen->maxQuestion(), 2);
    EXPECT_EQ(screen->getSelectedOption(0), -1);
    EXPECT_EQ(screen->getSelectedOption(2), -1);
    EXPECT_TRUE(tester.isShowing("Device quiz"));
    EXPECT_TRUE(tester.isShowing("How much storage does this phone have?"));
    EXPECT_FALSE(tester.isShowing("Which colour is it?"));
    snapshot("framework_questionnaire_layout.png");

    ASSERT_TRUE(tester.tap("256 GB"));
    runFor(0.5);
    EXPECT_FALSE(tester.isShowing("How much storage does this phone have?"));
    EXPECT_TRUE(tester.isShowing("Which colour is it?"));
    EXPECT_EQ(screen->questionsDone, 0);
    ASSERT_TRUE(tester.tap("Blue"));
    runFor(0.5);
    EXPECT_EQ(screen->questionsDone, 1);
    EXPECT_EQ(screen->getSelectedOption(0), 2);
    EXPECT_EQ(screen->getSelectedOption(1), 2);
    EXPECT_TRUE(tester.isShowing("Your answers"));
    EXPECT_TRUE(tester.isShowing("256 GB"));
    EXPECT_TRUE(tester.isShowing("Blue"));
    // Further taps are ignored.
    screen->questionTap(*screen->questionLabel(0, 0)->gestureRecognizers().front());
    EXPECT_EQ(screen->questionsDone, 1);
}

TEST_F(TestLayoutsTest, TheTitleKeepsClearOfTheCutOutUnlessEmbedded) {
    struct Case {
        const char* profile;
        bool oneTap, fullScreen;
        double titleY;
    };
    for (const auto& c :
         {Case{"iphone-15-pro", false, false, 50}, Case{"iphone-15-pro", true, false, 20},
          Case{"iphone-15-pro", true, true, 50}, Case{"iphone-8", false, false, 20}}) {
        SCOPED_TRACE(std::string(c.profile) + (c.oneTap ? " one-tap" : "") +
                     (c.fullScreen ? " full screen" : ""));
        loadDevice(c.profile);
        auto screen = makeGenericScreen(basicStrings());
        screen->setIsOneTap(c.oneTap);
        screen->setIsFullScreen(c.fullScreen);
        screen->setupWithFrame(ui::Screen::main().bounds());
        EXPECT_EQ(screen->titleLabel()->frame().y(), c.titleY);
    }
}

TEST_F(TestLayoutsTest, TheHintFadesInShowsForThreeSecondsAndGoesOnce) {
    os::SystemLog::shared().startCapture();
    auto screen = presentSingle();
    auto bubble = screen->hintView();
    ASSERT_TRUE(bubble);
    ui::Tester tester(window);
    EXPECT_EQ(bubble->alpha(), 1) << "the model value is set at once";
    EXPECT_EQ(screen->hintLabel()->text(), "Point the torch at a wall");
    // 0.5 s delay + 0.5 s fade in + 3 s + 0.5 s fade out.
    runFor(3.8);
    EXPECT_EQ(screen->hintView(), bubble);
    runFor(0.8);
    EXPECT_FALSE(screen->hintView());
    EXPECT_EQ(bubble->superview(), nullptr);
    // The same text is not shown again, even after its bubble went.
    screen->showHint();
    EXPECT_FALSE(screen->hintView());
    const auto lines = os::SystemLog::shared().stopCapture();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Warning: Hint message is the same. Not to show again."),
              lines.end());
}

TEST_F(TestLayoutsTest, AHintWithAnotherTextReplacesTheBubbleOnScreen) {
    auto screen = presentSingle();
    auto first = screen->hintView();
    ASSERT_TRUE(first);
    auto strings = basicStrings();
    strings["HINT_MESSAGE"] = "Now cover the camera";
    screen->setupString(strings);
    screen->showHint();
    auto second = screen->hintView();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    runFor(0.6);
    EXPECT_EQ(first->superview(), nullptr) << "the old bubble faded out";
    runFor(1 + 3 + 0.6);
    EXPECT_FALSE(screen->hintView());
}

TEST_F(TestLayoutsTest, APreparationAlertHoldsTheHintUntilConfirmed) {
    auto screen = makeGenericScreen(basicStrings());
    screen->setTestId(CheckTypeWirelessCharge);
    screen->setTestViewControllerDelegate(flow);
    int confirmed = 0;
    screen->loadViewIfNeeded();
    flow->presentViewController(screen, true);
    screen->checkPreparationWithTitle_message_confirmationBlock("Charger", "Put it on the pad",
                                                                [&] { ++confirmed; });
    runFor(1);
    EXPECT_FALSE(screen->hintView()) << "the hint waits for the alert";
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
    runFor(0.5);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(screen->hintView());
    EXPECT_FALSE(screen->hasEnded());
}

TEST_F(TestLayoutsTest, AnEmbeddedScreenGetsItsAppearanceCallsOncePerAppearance) {
    auto screen = embedOneTap();
    EXPECT_EQ(screen->willAppear, 1);
    EXPECT_EQ(screen->didAppear, 1);
    // Raising it inside the runner's page is no new appearance.
    flow->view()->bringSubviewToFront(screen->view().get());
    window->layoutIfNeeded();
    runFor(0.5);
    EXPECT_EQ(screen->willAppear, 1);
    EXPECT_EQ(screen->didAppear, 1);
    // A full-screen test moves to the window: it leaves one superview in the window for another.
    screen->setIsFullScreen(true);
    window->addSubview(screen->view());
    EXPECT_EQ(screen->willAppear, 1);
    EXPECT_EQ(screen->didDisappear, 0);
    screen->testPassed();
    EXPECT_EQ(screen->willDisappear, 1);
    EXPECT_EQ(screen->didDisappear, 1);
    ASSERT_EQ(flow->reports.size(), 1u);
}

TEST_F(TestLayoutsTest, ACloseButtonHiddenByTheScreenStaysHiddenWhenRebuilt) {
    auto screen = makeGenericScreen(basicStrings());
    screen->setCloseBtnHidden(true);
    screen->setupWithFrame(ui::Screen::main().bounds());
    EXPECT_TRUE(screen->closeBtn()->isHidden());
    screen->setupBaseView();
    EXPECT_TRUE(screen->closeBtn()->isHidden());
}

TEST_F(TestLayoutsTest, ObjectsAreCentredWhenTheyFitWithinThePreferredMargins) {
    EXPECT_EQ(TestViewController::objectOriginXWithContainerWidth_preferredOriginX_maxWidth(
                  1024, 45, 500),
              262);
    EXPECT_EQ(
        TestViewController::objectOriginXWithContainerWidth_preferredOriginX_maxWidth(590, 45, 500),
        45);
    EXPECT_EQ(
        TestViewController::objectOriginXWithContainerWidth_preferredOriginX_maxWidth(390, 45, 500),
        45);
}

TEST_F(TestLayoutsTest, SnapshotOfAFailureViewWithItsRepairOffer) {
    CustomSetting::sharedInstance().setHasRepairFunction(true);
    auto screen = presentSingle();
    screen->testFailed();
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isVisible(*screen->repairOnlineConsultBtn()));
    // The offer sits 50 points above the close button and clear of the message.
    const auto offer = screen->repairOnlineConsultBtn()->superview()->frame();
    EXPECT_DOUBLE_EQ(offer.maxY(), screen->failedCloseBtn()->frame().y() - 50);
    EXPECT_GE(offer.y(), screen->failedMsgLabel()->frame().maxY());
    ASSERT_TRUE(
        tester.writeScreenshot(kvtest::Environment::outputDir() / "framework_failure_view.png"));
}

}  // namespace
