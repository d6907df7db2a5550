// The console panel: creation and placement, expanding and collapsing, full height, moving and
// resizing with fingers, the monitor poll, the label of the test under way, and the log lines that
// reach it in administrator mode.
#include <gtest/gtest.h>

#include "ConsoleTest.h"
#include "core/TestUtil.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using kvtest::ConsoleTest;

// Both helpers reach the console through console() on each call, so they act on whichever instance
// is shared at that moment.
class ConsolePanelTest : public ConsoleTest {
  protected:
    std::shared_ptr<ui::View> panel() { return console()->view(); }
    // The panel placed as administrator mode places it, expanded.
    void placeExpanded() {
        // Administrator mode is on before setMonitor() places the panel, since outside that mode
        // the panel stays hidden.
        settings().setIsAdministrator(true);
        settings().setMonitor();
        console()->showView();
        // Waits out both the raise that comes a second after placing and the expanding animation,
        // so callers read settled frames.
        runFor(1.5);
    }
};

TEST_F(ConsolePanelTest, MadeOutsideAdministratorModeTheConsoleIsInTheWindowButHidden) {
    auto c = console();
    EXPECT_EQ(c, console()) << "one shared console";
    EXPECT_EQ(panel()->superview(), window.get());
    EXPECT_TRUE(panel()->isHidden());
    EXPECT_FALSE(c->isShowing());
    EXPECT_TRUE(c->isShowingInfoPaused());
    EXPECT_FALSE(c->isMonitoring());
    EXPECT_EQ(c->monitorTimeInterval(), 0.5);
    EXPECT_EQ(c->minHeight(), 120);
    // Collapsed: only the first 30 points stick out at the right edge.
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, 0, 390, 844));
    // The panel is 450 wide on a 390-point screen. Collapsed, its x is 390 - 30 = 360;
    // viewSetFrame() leaves this shift out and reports x 0 and width 390.
    EXPECT_EQ(panel()->frame(), gfx::Rect(360, 0, 450, 844));
    EXPECT_DOUBLE_EQ(panel()->alpha(), 0.3);
    EXPECT_TRUE(c->monitorLabel()->isHidden());
}

TEST_F(ConsolePanelTest, AdministratorModePlacesThePanelLowAndRaisesItASecondLater) {
    settings().setIsAdministrator(true);
    settings().setMonitor();
    auto c = console();
    EXPECT_FALSE(panel()->isHidden());
    // 0.6 * 844 puts the top at 506.4, and the height is the smallest allowed, 120.
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, 0.6 * 844, 390, 120));
    EXPECT_EQ(panel()->frame(), gfx::Rect(360, 0.6 * 844, 450, 120));
    // Measured inside the panel: 15 is the middle of the 30 points that stick out, 60 the middle
    // of the 120-point height.
    EXPECT_EQ(c->settingBtn()->center(), (gfx::Point{15, 60}));
    // A screen added meanwhile is covered again when the panel is raised.
    auto other = std::make_shared<ui::View>(gfx::Rect(0, 0, 10, 10));
    // A subview added later lies above the panel, so the panel can be last in the list again only
    // if the raise really happened.
    window->addSubview(other);
    runFor(1.5);
    EXPECT_EQ(window->subviews().back(), panel());
    EXPECT_DOUBLE_EQ(panel()->alpha(), 0.3);
}

TEST_F(ConsolePanelTest, ATapExpandsThePanelAndTheCloseButtonCollapsesIt) {
    settings().setIsAdministrator(true);
    settings().setMonitor();
    runFor(1.5);
    ui::Tester tester(window);
    // x 375 is the middle of the visible strip from 360 to 390, and y lies 10 points below the
    // panel's top edge.
    tester.tapAt({375, 0.6 * 844 + 10});
    runFor(0.5);
    auto c = console();
    EXPECT_TRUE(c->isShowing());
    EXPECT_EQ(panel()->frame(), gfx::Rect(-30, 0.6 * 844, 450, 120));
    EXPECT_DOUBLE_EQ(panel()->alpha(), 1);
    // With the panel at x -30, 390 inside it is 360 on the screen, 30 points from the right edge.
    // The two buttons sit at a quarter and three quarters of the 120-point height.
    EXPECT_EQ(c->closeBtn()->center(), (gfx::Point{390, 30}));
    EXPECT_EQ(c->settingBtn()->center(), (gfx::Point{390, 90}));

    tester.tap(*c->closeBtn());
    EXPECT_TRUE(c->isShowing()) << "the flag drops when the animation has finished";
    runFor(0.5);
    EXPECT_FALSE(c->isShowing());
    EXPECT_EQ(panel()->frame().x(), 360);
    EXPECT_DOUBLE_EQ(panel()->alpha(), 0.3);
}

TEST_F(ConsolePanelTest, ASwipeToTheRightOnTheTextCollapsesThePanel) {
    placeExpanded();
    ui::Tester tester(window);
    const double y = 0.6 * 844 + 40;
    // The stroke starts 40 points below the panel's top and runs level for 160 points, so it has
    // no vertical part that could count as scrolling.
    tester.drag({40, y}, {200, y}, 0.2, 4);
    runFor(0.5);
    EXPECT_FALSE(console()->isShowing());
}

TEST_F(ConsolePanelTest, FullHeightTwiceReturnsToTheFrameBefore) {
    placeExpanded();
    auto c = console();
    // The frame is copied before the first call because toFullHeight() is a toggle: the second
    // call has to bring back exactly this place and height.
    const gfx::Rect before = c->viewSetFrame();
    c->toFullHeight();
    runFor(0.5);
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, 0, 390, 844));
    EXPECT_EQ(panel()->frame().height(), 844);
    EXPECT_TRUE(c->isShowing());
    c->toFullHeight();
    runFor(0.5);
    EXPECT_EQ(c->viewSetFrame(), before);
    EXPECT_EQ(panel()->frame(), gfx::Rect(-30, before.y(), 450, 120));
}

TEST_F(ConsolePanelTest, TwoFingersMoveAndResizeThePanelWithinTheScreen) {
    placeExpanded();
    auto c = console();
    ui::Tester tester(window);
    const double top = c->viewSetFrame().y();
    // Spreading the fingers by 100 points makes the panel 100 points taller.
    uint64_t upper = tester.touchDown({100, top + 20});
    uint64_t lower = tester.touchDown({100, top + 80});
    tester.touchMove(lower, {100, top + 180});
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, top, 390, 220));
    // Moving both up moves the panel, never above the screen's top.
    tester.touchMove(upper, {100, top - 1000});
    EXPECT_EQ(c->viewSetFrame().y(), 0);
    EXPECT_EQ(c->viewSetFrame().height(), 844) << "the spread grew past the screen";
    // Both fingers are lifted so that the next pair starts from its own spread and the height of
    // 844 reached here.
    tester.touchUp(upper);
    tester.touchUp(lower);

    // Pinching never makes it shorter than the smallest height nor taller than the screen.
    upper = tester.touchDown({100, 10});
    lower = tester.touchDown({100, 800});
    // The spread shrinks from 790 to 90, which takes 700 off the height: 844 - 700 = 144, still
    // above the minimum.
    tester.touchMove(lower, {100, 100});
    EXPECT_EQ(c->viewSetFrame().height(), 144);
    // A spread of 40 would leave 844 - 750 = 94, so the minimum of 120 holds instead.
    tester.touchMove(lower, {100, 50});
    EXPECT_EQ(c->viewSetFrame().height(), 120);
    tester.touchMove(lower, {100, 5000});
    EXPECT_EQ(c->viewSetFrame().height(), 844);
    tester.touchUp(upper);
    tester.touchUp(lower);
}

TEST_F(ConsolePanelTest, OneFingerDragsOnlyTheCollapsedTabThatIsNotFullHeight) {
    settings().setIsAdministrator(true);
    settings().setMonitor();
    runFor(1.5);
    auto c = console();
    ui::Tester tester(window);
    const double top = c->viewSetFrame().y();
    // x 370 lies on the visible strip of the collapsed panel. The finger rises 100 points and the
    // panel follows by the same distance.
    tester.drag({370, top + 10}, {370, top - 90}, 0.3, 5);
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, top - 100, 390, 120));
    // The bottom edge stays on the screen.
    tester.drag({370, top - 80}, {370, top + 2000}, 0.3, 5);
    EXPECT_EQ(c->viewSetFrame().y(), 844 - 120);

    // Expanded, one finger does nothing.
    c->showView();
    runFor(0.5);
    const gfx::Rect expanded = c->viewSetFrame();
    tester.drag({100, expanded.y() + 60}, {100, expanded.y() - 100}, 0.3, 5);
    EXPECT_EQ(c->viewSetFrame(), expanded);

    // Collapsed at full height, nothing either.
    c->toFullHeight();
    runFor(0.5);
    c->hideView();
    runFor(0.5);
    // Without this the last check could pass for the wrong reason, because an expanded panel
    // ignores one finger at any height.
    ASSERT_FALSE(c->isShowing());
    tester.drag({370, 300}, {370, 200}, 0.3, 5);
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, 0, 390, 844));
}

// Newest lines are on top; one finger in the open panel's text scrolls down to the older ones,
// while two fingers still move and resize the panel and a sideways stroke still collapses it.
TEST_F(ConsolePanelTest, OneFingerScrollsToOlderLinesAndThePanelKeepsItsGestures) {
    placeExpanded();
    auto c = console();
    for (int i = 0; i < 60; ++i) c->addInformation(os::format("line %d", i));
    // The added lines have to be laid out before the content size and offset mean anything.
    settle();
    auto text = c->monitorTextView();
    // More than four panel heights of text leave room for a drag that doesn't run into the end.
    ASSERT_GT(text->contentSize().height, text->bounds().height() * 4);
    ASSERT_EQ(text->contentOffset().y, 0) << "the newest line is shown first";
    ui::Tester tester(window);
    const gfx::Rect placed = c->viewSetFrame();
    const double top = placed.y();

    // The finger moves up 80 points, which scrolls towards older lines and so raises the offset.
    // The check below asks for more than 60 rather than the exact distance.
    tester.drag({100, top + 100}, {100, top + 20}, 0.3, 6);
    runFor(1);
    const double scrolled = text->contentOffset().y;
    EXPECT_GT(scrolled, 60);
    EXPECT_EQ(c->viewSetFrame(), placed) << "one finger does not move the open panel";
    EXPECT_TRUE(c->isShowing());
    // On to the oldest line at the bottom, and back up.
    for (int i = 0; i < 40 && text->contentOffset().y < text->maximumContentOffset().y; ++i) {
        // At most 40 drags are made, so a text view that stops short of the end fails the check
        // after the loop instead of hanging the test.
        tester.drag({100, top + 100}, {100, top + 20}, 0.3, 6);
        runFor(1);
    }
    EXPECT_EQ(text->contentOffset().y, text->maximumContentOffset().y);
    tester.drag({100, top + 20}, {100, top + 100}, 0.3, 6);
    runFor(1);
    EXPECT_LT(text->contentOffset().y, text->maximumContentOffset().y);

    // Two fingers: the panel grows by their spread; the text stays where it was.
    const double offset = text->contentOffset().y;
    // Both fingers land on the text, where one alone would scroll. Their spread grows from 40 to
    // 140, so the panel gains 100 points.
    const uint64_t upper = tester.touchDown({100, top + 20});
    const uint64_t lower = tester.touchDown({100, top + 60});
    tester.touchMove(lower, {100, top + 160});
    tester.touchUp(upper);
    tester.touchUp(lower);
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, top, 390, placed.height() + 100));
    EXPECT_EQ(text->contentOffset().y, offset);

    // A stroke to the right collapses the panel rather than scrolling.
    tester.drag({40, top + 40}, {200, top + 40}, 0.2, 4);
    runFor(0.5);
    EXPECT_FALSE(c->isShowing());
    // The offset is compared as well, since the same stroke must not be taken by both the panel
    // and the text.
    EXPECT_EQ(text->contentOffset().y, offset);
}

TEST_F(ConsolePanelTest, HidingEntirelyComesBackByItselfAfterTheTime) {
    placeExpanded();
    console()->hideViewEntirelyForSeconds(60);
    runFor(1);
    EXPECT_TRUE(panel()->isHidden());
    // 59 of the 60 seconds have passed after this step and 61 after the next, so the return is
    // pinned between the two.
    runFor(58);
    EXPECT_TRUE(panel()->isHidden());
    runFor(2);
    EXPECT_FALSE(panel()->isHidden());
    // The panel was expanded when it was hidden, and full alpha shows that it returns expanded
    // rather than as the 0.3 strip.
    EXPECT_DOUBLE_EQ(panel()->alpha(), 1);
}

TEST_F(ConsolePanelTest, LoggedLinesReachTheConsoleOnlyInAdministratorMode) {
    settings().setIsAdministrator(true);
    auto c = console();
    // A newer model resumes showing at once and says so.
    EXPECT_FALSE(c->isShowingInfoPaused());
    settle();
    EXPECT_NE(shown().find("Automatically stop pausing showing information because of using a "
                           "better device."),
              std::string::npos);

    // A line logged outside administrator mode is dropped, not kept for later: it is still absent
    // after the mode is switched on again.
    settings().setIsAdministrator(false);
    CustomSetting::showInfoOnMonitor("line while not administrator");
    settle();
    settings().setIsAdministrator(true);
    CustomSetting::showInfoOnMonitorWithType_format(2, "reply %d", 42);
    settle();
    EXPECT_EQ(shown().find("line while not administrator"), std::string::npos);
    EXPECT_EQ(c->monitorTextView()->text(), shown());
    const auto text = c->shownInformation();
    const size_t at = text.string().find("reply 42");
    ASSERT_NE(at, std::string::npos);
    // Type 2 is drawn in orange. The colour is read at the first character of the message, past
    // the stamp.
    EXPECT_EQ(text.attributesAt(at).foregroundColor, gfx::Color(1, 0.5, 0));
    // The stamp before a line takes 12 characters, so position 12 means the message belongs to the
    // topmost line.
    EXPECT_EQ(text.string().find("reply 42"), 12u) << "newest on top, after its stamp";
}

TEST_F(ConsolePanelTest, OnAnOlderModelShowingStaysPausedAndOnlyForcedLinesShow) {
    // The device is loaded before the console is first asked for, because the model decides
    // whether showing starts paused.
    loadDevice("ipod-touch-7");
    settings().setIsAdministrator(true);
    auto c = console();
    EXPECT_TRUE(c->isShowingInfoPaused());
    // While paused, a plain line is held back, but one of type 5 and one shown forcibly appear at
    // once.
    CustomSetting::showInfoOnMonitor("kept aside");
    CustomSetting::showInfoOnMonitorWithType_info(5, "failure");
    CustomSetting::showInfoForciblyOnMonitor("forced");
    settle();
    EXPECT_EQ(shown().find("kept aside"), std::string::npos);
    EXPECT_NE(shown().find("failure"), std::string::npos);
    EXPECT_NE(shown().find("forced"), std::string::npos);
    // Resuming puts the held lines above those already shown, although they were logged earlier.
    c->switchShowingInfoPaused();
    settle();
    EXPECT_EQ(shown().find("kept aside"), 12u) << "the kept block goes on top";
}

// Counts its polls and answers the odd ones with "poll 1", "poll 3" and so on and the even ones
// with an empty string, so one source covers both kinds of answer.
class RecordingSource : public ConsoleMonitorSource {
  public:
    std::string testMonitor(ConsoleViewController&) override {
        ++polls;
        return polls % 2 ? "poll " + std::to_string(polls) : "";
    }
    int polls = 0;
};

TEST_F(ConsolePanelTest, TheMonitorPollAsksTheSourceAtItsIntervalUntilTheSourceIsGone) {
    auto c = console();
    // This console was made outside administrator mode and starts paused; unless it is resumed,
    // the poll's lines would not show.
    c->switchShowingInfoPaused();
    c->startMonitoring();
    EXPECT_FALSE(c->isMonitoring()) << "nothing to poll without a source";

    auto source = std::make_shared<RecordingSource>();
    c->setDelegate(source);
    c->startMonitoring();
    EXPECT_TRUE(c->isMonitoring());
    // At the interval of 0.5, polls fall at 0.5 and 1.0 seconds. The extra hundredth keeps the
    // second one clear of the boundary.
    runFor(1.01);
    EXPECT_EQ(source->polls, 2);
    EXPECT_NE(shown().find("poll 1"), std::string::npos);
    EXPECT_EQ(shown().find("poll 2"), std::string::npos) << "an empty answer adds nothing";

    // The new interval takes hold without another startMonitoring(): five polls in 0.501 seconds
    // bring the count from 2 to 7.
    c->setMonitorTimeInterval(0.1);
    runFor(0.501);
    EXPECT_EQ(source->polls, 7);
    // This switch leaves monitoring on and just skips the question to the source, which is why
    // isMonitoring() stays true. The second call turns polling back on.
    c->switchNeverMonitor();
    runFor(1);
    EXPECT_EQ(source->polls, 7) << "polls are skipped";
    EXPECT_TRUE(c->isMonitoring());
    c->switchNeverMonitor();

    // The test gives up its reference and the console must not keep the source alive. Two
    // intervals are enough for monitoring to end by itself.
    source.reset();
    runFor(0.2);
    EXPECT_FALSE(c->isMonitoring());

    // Closing the monitor stops it and drops the source.
    auto again = std::make_shared<RecordingSource>();
    c->setDelegate(again);
    c->startMonitoring();
    settings().closeMonitor();
    EXPECT_FALSE(c->isMonitoring());
    // The test still holds this source, so an empty delegate means that closing let go of it, not
    // that it expired.
    EXPECT_FALSE(c->delegate());
    EXPECT_TRUE(panel()->isHidden());
}

TEST_F(ConsolePanelTest, TheLabelNamesTheTestUnderWayInAdministratorModeOnly) {
    auto c = console();
    settings().setTestingID(5);
    settle();
    // Outside administrator mode the label keeps a single space, even though a test has been set.
    EXPECT_EQ(c->monitorLabel()->text(), " ");
    settings().setIsAdministrator(true);
    settings().setTestingID(12);
    settle();
    EXPECT_EQ(c->monitorLabel()->text(), TestUtil::getTestName(12));
    settings().setTestingID(std::nullopt);
    settle();
    EXPECT_EQ(c->monitorLabel()->text(), "Not testing");
}

TEST_F(ConsolePanelTest, ADiscardedConsoleLeavesTheWindowAndTheNextOneIsFresh) {
    auto first = console();
    // Sets a flag that differs from a new console's, so that state carried over would be noticed
    // at the end.
    first->switchNeverMonitor();
    ConsoleViewController::discardSharedInstance();
    EXPECT_EQ(first->view()->superview(), nullptr);
    // Holding the first console keeps its address in use, so the new one cannot compare equal by
    // chance.
    EXPECT_NE(console(), first);
    EXPECT_FALSE(console()->isNeverMonitor());
}

}  // namespace
