// The professional screen base: its look, the complete and back buttons, the progress fill,
// result rows and the info area, with a snapshot of a professional screen.
#include <gtest/gtest.h>

#include "FrameworkTest.h"
#include "framework/TestProViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using ProScreen = kvtest::GenericProScreen;

// A professional screen as the strict tests build theirs: texts, the item list, then rows.
std::shared_ptr<ProScreen> makeProScreen(TestViewController::TestStrings strings) {
    // The strings parameter is taken by value and moved into the setup, so a caller can hand over
    // a temporary or keep its own copy.
    return std::make_shared<ProScreen>(kvtest::GenericScreenSetup{
        std::move(strings), ProScreen::Layout::ItemList, false, ui::Screen::main().bounds()});
}

// Fixture for the professional screens. Screens are driven through the inherited flow, which
// presents them and records their reports, and through window, where a tester looks for texts and
// taps buttons; time passes only as runFor is called.
class TestProScreenTest : public FrameworkTest {
  protected:
    // The ITEM_ keys count from one while the row calls in these tests count from zero: ITEM_1,
    // "Left channel", is row 0 and ITEM_3, "Loudness", is row 2.
    static TestViewController::TestStrings proStrings() {
        return {{"TITLE", "Speaker (professional)"},
                {"ITEM_HEADER", "Plays tones from 1 to 9 kHz and measures each one."},
                {"ITEM_1", "Left channel"},
                {"ITEM_2", "Right channel"},
                {"ITEM_3", "Loudness"}};
    }
    // Id and delegate are set before the presentation, so the screen is already wired to flow when
    // it appears. The 0.6 seconds let the animated presentation finish before a test reads frames
    // or taps.
    std::shared_ptr<ProScreen> presentPro(TestViewController::TestStrings strings = proStrings()) {
        auto screen = makeProScreen(std::move(strings));
        screen->setTestId(CheckTypeSpeakerPro);
        screen->setTestViewControllerDelegate(flow);
        flow->presentViewController(screen, true);
        runFor(0.6);
        return screen;
    }
};

// A missing block and a block answering true both pass, and the pass is reported without further
// action. A block answering false marks the screen as failed and reports nothing until the screen
// is closed.
TEST_F(TestProScreenTest, TheCompleteButtonPassesOrFailsAsItsBlockDecides) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // nullopt: no block
        bool failed;
    };
    for (const auto& c : {Case{"no block", std::nullopt, false}, Case{"yes", true, false},
                          Case{"no", false, true}}) {
        SCOPED_TRACE(c.name);
        // All the cases share one flow. Without the clearing, the second case would find two
        // reports where exactly one is expected.
        flow->reports.clear();
        auto screen = presentPro();
        // The presented screen already has a complete button; it is removed so that the tap below
        // reaches the one made with this case's block.
        screen->removeAllBottomButtonsAndLabel();
        TestProViewController::CompleteCompletion block;
        // With no answer the block stays empty, which is the "no block" case. Otherwise the bool
        // is copied into the lambda, so the block does not depend on the case object.
        if (c.answer) block = [answer = *c.answer] { return answer; };
        screen->showCompleteButtonWithCompletion(block);
        ui::Tester tester(window);
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
        runFor(1);
        EXPECT_EQ(screen->isFailed(), c.failed);
        // The failure is held back at this point: the reports are still empty, and closePressed is
        // what brings the single failed report checked below.
        if (c.failed) {
            EXPECT_TRUE(flow->reports.empty());
            screen->closePressed();
            runFor(1);
        }
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].score, c.failed ? CheckScoreFailed : CheckScorePassed);
    }
}

TEST_F(TestProScreenTest, ABackButtonWithoutABlockClosesTheScreen) {
    auto screen = presentPro();
    screen->removeAllBottomButtonsAndLabel();
    EXPECT_FALSE(screen->buttonComplete());
    screen->showBackButtonWithCompletion_notice(nullptr, std::string("Nothing was measured."));
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Nothing was measured."));
    // Y grows downwards, so the notice must end above the top edge of the back button.
    EXPECT_LT(screen->bottomLabel()->frame().maxY(), screen->buttonBack()->frame().y());
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_COMMON_BACK")));
    runFor(1);
    EXPECT_EQ(flow->presentedViewController(), nullptr);
    EXPECT_TRUE(flow->reports.empty()) << "closed without a failure";
}

// The fill is measured against the button's width: 0.5 gives half of it, 1.0 gives all of it, and
// a full fill then drops to zero by itself.
TEST_F(TestProScreenTest, TheProgressFillGrowsAndEmptiesWhenFull) {
    auto screen = presentPro();
    ASSERT_TRUE(screen->completeProgressView());
    const double width = screen->buttonComplete()->frame().width();
    screen->setNextBtnProgress(0.5f);
    runFor(0.5);
    EXPECT_NEAR(screen->completeProgressView()->frame().width(), width / 2, 0.01);
    screen->setNextBtnProgress(1.0f);
    // A short wait on purpose: the full width is there after 0.1 seconds but gone by 0.6, so a
    // longer run here would miss it.
    runFor(0.1);
    EXPECT_NEAR(screen->completeProgressView()->frame().width(), width, 0.01);
    runFor(0.5);
    EXPECT_EQ(screen->completeProgressView()->frame().width(), 0);
}

TEST_F(TestProScreenTest, ResultRowsShowTheirTypesTextsAndBadges) {
    // Only a title is given and no ITEM_ strings, so the rows counted below come from the result
    // call.
    auto screen = presentPro({{"TITLE", "Results"}});
    screen->showResultDetailWithTitles_results_descriptions(
        {"Left", "Right", "Bass"}, std::vector<int64_t>{1, 0, -1}, std::nullopt);
    ASSERT_EQ(screen->resultDetailTitleLabels().size(), 3u);
    EXPECT_EQ(screen->resultDetailDescLabels()[0]->text(),
              CustomUtil::langStr("LOCALIZE_COMMON_TEST_NORMAL"));
    EXPECT_EQ(screen->resultDetailDescLabels()[1]->text(),
              CustomUtil::langStr("LOCALIZE_COMMON_TEST_ABNORMAL"));
    // A result of -1 means neither normal nor abnormal: its text is a single space, not an empty
    // string, and its badge is clear.
    EXPECT_EQ(screen->resultDetailDescLabels()[2]->text(), " ");
    EXPECT_EQ(screen->resultDetailScoreViews()[0]->backgroundColor(),
              CustomSetting::customColor(26));
    EXPECT_EQ(screen->resultDetailScoreViews()[1]->backgroundColor(),
              CustomSetting::customColor(27));
    EXPECT_EQ(screen->resultDetailScoreViews()[2]->backgroundColor(), gfx::Color::clear());
    EXPECT_EQ(screen->resultDetailSeparators().size(), 3u);
    // Mismatched counts draw nothing.
    screen->showResultDetailWithTitles_results_descriptions({"A", "B"}, std::vector<int64_t>{1},
                                                            std::nullopt);
    // Two titles against one result are refused as a whole, and the three earlier rows stay as
    // they were.
    EXPECT_EQ(screen->resultDetailTitleLabels().size(), 3u);
    // Scores colour the badges; rows beyond the list are ignored.
    screen->showItemResultImgWithScore_ItemNo(CheckScorePartlyPassed, 2);
    screen->showItemResultImgWithScore_ItemNo(CheckScorePassed, 9);
    // Row 2 is "Bass", whose badge was clear until now, so this colour can only come from the
    // score.
    EXPECT_EQ(screen->resultDetailScoreViews()[2]->backgroundColor(),
              CustomSetting::customColor(24));
    EXPECT_EQ(TestProViewController::localizedTestItemStatusStringWithScore(60),
              CustomUtil::langStr("LOCALIZE_COMMON_TEST_NOT_GOOD"));
    EXPECT_EQ(TestProViewController::localizedTestItemStatusStringWithScore(-1), "");
}

// The steps build on each other: the rows are laid out, row 0 is given new texts, and the rows are
// then moved up from where that left them.
TEST_F(TestProScreenTest, ALongRowTitleShrinksAndAReTextedRowMovesTheRowsBelow) {
    auto screen = presentPro({{"TITLE", "Results"}});
    // Eighty wide letters make sure that the title would overrun its share of the row.
    const std::string longTitle(80, 'W');
    screen->showResultDetailWithTitles_results_descriptions({longTitle, "Second"}, std::nullopt,
                                                            std::vector<std::string>{"ok", "fine"});
    const double W = screen->viewWidth();
    const double x0 = TestProViewController::infoObjectOriginXWithContainerWidth(W);
    // The title may take at most 80% of the width between the two margins. With W = 400 and x0 =
    // 20, for example, that is 0.8 * 360 = 288. The small tolerance absorbs floating-point
    // rounding.
    EXPECT_LE(screen->resultDetailTitleLabels()[0]->frame().width(), 0.8 * (W - 2 * x0) + 1e-6);
    EXPECT_TRUE(screen->resultDetailTitleLabels()[0]->adjustsFontSizeToFitWidth());
    EXPECT_GE(screen->resultDetailDescLabels()[0]->frame().x(),
              screen->resultDetailTitleLabels()[0]->frame().maxX() - 1e-6);

    const double secondY = screen->resultDetailTitleLabels()[1]->frame().y();
    // Sixty wide letters cannot fit beside the title, so the description has to wrap below it and
    // row 1 must give way.
    screen->updateResultDetailWithIndex_title_description(0, std::string("Short"),
                                                          std::string(std::string(60, 'M')));
    EXPECT_GT(screen->resultDetailTitleLabels()[1]->frame().y(), secondY)
        << "the description took a line of its own and pushed the next row down";
    // Index 7 lies beyond the two rows and must be ignored without disturbing them.
    screen->updateResultDetailWithIndex_title_description(7, std::string("x"), std::nullopt);
    // Moved to the top under the title.
    const double shift = screen->moveResultDetailObjectsToTopWithAnimation(false);
    // The returned shift is negative because the rows move up.
    EXPECT_LT(shift, 0);
    EXPECT_NEAR(screen->resultDetailTitleLabels()[0]->frame().y(),
                screen->titleLabel()->frame().maxY() + 20, 1e-6);
}

TEST_F(TestProScreenTest, TheTraditionalLookKeepsTheBaseBackgroundAndTitle) {
    auto plain = makeProScreen(proStrings());
    // Set before setupWithFrame, since the checks read the view as that call leaves it, without
    // any presentation.
    plain->setUseTraditionalUI(true);
    plain->setupWithFrame(ui::Screen::main().bounds());
    EXPECT_EQ(plain->view()->backgroundColor(), gfx::Color(0.9, 0.9, 0.9));
    EXPECT_EQ(plain->titleLabel()->frame().x(), 70);
    auto pro = makeProScreen(proStrings());
    pro->setupWithFrame(ui::Screen::main().bounds());
    EXPECT_EQ(pro->view()->backgroundColor(), CustomSetting::customColor(28));
    // The strings do hold a TITLE, but the screen is only set up here. The snapshot test presents
    // the same strings and does find the title showing.
    EXPECT_EQ(pro->titleLabel()->text(), " ") << "an empty title keeps one line";
}

// The screen must not keep the info container alive: once its other owners let go, infoContainer
// returns the screen's own view.
TEST_F(TestProScreenTest, TheInfoAreaFallsBackToTheScreenOnceItsContainerHasGone) {
    auto screen = presentPro();
    auto container = std::make_shared<ui::View>(gfx::Rect(0, 0, 300, 400));
    screen->view()->addSubview(container);
    screen->setCurrentInfoContainer(container);
    EXPECT_EQ(screen->infoContainer(), container);
    EXPECT_EQ(screen->infoContainerWidth(), 300);
    // A running cursor, passed by pointer: each info call places its content at y and moves it on.
    // The pair advances it by its height, two margins add 28, and the separator adds 15.
    double y = 10;
    auto pair = screen->addInfoAtOriginY_title_description_alignment_lines(
        &y, "Volume", "0.9", gfx::TextAlignment::Right, 1);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0]->superview(), container.get());
    EXPECT_GT(y, 10);
    const double before = y;
    screen->addInfoMarginAtOriginY_times(&y, 2);
    EXPECT_EQ(y, before + 28);
    screen->addInfoSeparatorBetweenInfoAtOriginY(&y);
    EXPECT_EQ(y, before + 28 + 15);
    // Both owners have to release the container, the superview here and the local pointer next;
    // with either left, it would still exist and the fallback would not show.
    container->removeFromSuperview();
    container.reset();
    EXPECT_EQ(screen->infoContainer(), screen->view());
}

TEST_F(TestProScreenTest, ASecondButtonPairKeepsTheOldButtonsAndWarns) {
    auto screen = presentPro();
    screen->removeAllBottomButtonsAndLabel();
    int pressed = 0;
    auto first = screen->showButtonsWithTitle1_title2_completion_notice(
        "Retry", "Finish", [&](int32_t number) { pressed = number; }, std::string("Again?"));
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap("Finish"));
    // Buttons are numbered from one in the order of their titles, so "Finish" gives 2.
    EXPECT_EQ(pressed, 2);
    // Making a second pair without removing the first redirects bottomButton1 to the new button
    // but leaves the old one in its superview, so callers who want a replacement must clear the
    // bottom first.
    auto second = screen->showBottomTwinButtonsWithTitle1_title2_notice("A", "B", std::nullopt);
    EXPECT_EQ(screen->bottomButton1(), second[0]);
    EXPECT_NE(first[0]->superview(), nullptr) << "the old button stays on screen";
    const auto messages = CustomSetting::sharedInstance().customMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("bottomButton1 has been replaced.") != std::string::npos;
    }));
}

TEST_F(TestProScreenTest, SnapshotOfAProfessionalScreen) {
    auto screen = presentPro();
    screen->showItemResultImgWithScore_ItemNo(CheckScorePassed, 0);
    screen->showItemResultImgWithScore_ItemNo(CheckScoreFailed, 1);
    screen->showItemResultImgWithScore_ItemNo(CheckScorePartlyPassed, 2);
    // A nullopt title leaves the row's title alone, which is why "Left channel" is still showing
    // below.
    screen->updateResultDetailWithIndex_title_description(0, std::nullopt, std::string("98 dB"));
    screen->updateResultDetailWithIndex_title_description(1, std::nullopt, std::string("41 dB"));
    screen->setBottomLabelTitle("Hold the phone at arm's length.");
    // Kept below 1.0 because a full fill empties itself, and the second that follows would leave
    // nothing of it in the picture.
    screen->setNextBtnProgress(0.6f);
    runFor(1);
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Left channel"));
    EXPECT_TRUE(tester.isShowing("Speaker (professional)"));
    // Only the writing is asserted; the picture is not compared with a stored one.
    ASSERT_TRUE(tester.writeScreenshot(kvtest::Environment::outputDir() /
                                       "framework_professional_screen.png"));
}

}  // namespace
