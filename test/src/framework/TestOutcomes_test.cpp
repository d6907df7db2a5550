// A test screen's outcomes on the Tester: what each ending reports to the flow, alone and in a
// one-tap run, the countdown to failure, the first outcome winning over later ones, and the
// failure view with its repair offer.
#include <gtest/gtest.h>

#include <algorithm>

#include "FrameworkTest.h"
#include "core/TestUtil.h"
#include "hw/UrlOpener.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using Layout = GenericTestScreen::Layout;

// Each test drives one screen to an ending and reads what the flow, acting as the screen's
// delegate, collected in its reports. An ending seldom completes inside the call that starts it,
// so a test calls the ending, lets time pass with runFor and only then checks the result. A screen
// presented alone reports the kind "single" with a score, while an embedded one-tap screen reports
// "passed", "failed" or "skipped" as the kind itself. Loops over several cases share one flow, so
// they clear its reports before each new screen; otherwise the checks for exactly one report would
// count earlier cases.
class TestOutcomesTest : public FrameworkTest {};

TEST_F(TestOutcomesTest, APassedSingleTestIsDismissedAndThenReports100) {
    auto screen = presentSingle();
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Flashlight"));
    CustomSetting::sharedInstance().setMakerIconPressable(false);
    // The call returns before the dismissal has finished, so the two checks that follow look at
    // the state in between. They must stay ahead of the runFor, which lets the dismissal end and
    // the report arrive.
    screen->testPassed();
    // The maker icon is back before the dismissal starts; the report comes after it.
    EXPECT_TRUE(CustomSetting::sharedInstance().makerButton()->isUserInteractionEnabled());
    EXPECT_TRUE(flow->reports.empty());
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].kind, "single");
    EXPECT_EQ(flow->reports[0].type, CheckTypeFlashlight);
    EXPECT_EQ(flow->reports[0].score, CheckScorePassed);
    EXPECT_FALSE(flow->reports[0].screenPresented);
    EXPECT_FALSE(tester.isShowing("Flashlight"));
    EXPECT_EQ(screen->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
}

TEST_F(TestOutcomesTest, AFailedSingleTestReportsOnlyWhenItsFailureViewIsClosed) {
    auto screen = presentSingle();
    ui::Tester tester(window);
    screen->testFailed();
    runFor(1);
    EXPECT_TRUE(flow->reports.empty()) << "no report while the failure view is up";
    EXPECT_TRUE(screen->isFailed());
    EXPECT_TRUE(tester.isShowing("The torch did not light"));
    EXPECT_TRUE(tester.isShowing("No light reached the camera."));
    // The failure view brings its own texts, so the screen's title is emptied when the failure
    // shows.
    EXPECT_EQ(screen->titleLabel()->text(), "");
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE")));
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);
    EXPECT_FALSE(flow->reports[0].screenPresented);
}

TEST_F(TestOutcomesTest, TheFailureViewFallsBackToTheCommonTexts) {
    // Only a title is passed, so the screen has no failure texts of its own and must take both
    // from the common strings.
    auto screen = presentSingle({{"TITLE", "Flashlight"}});
    screen->testFailed();
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAIL_TITLE")));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAILED_NOTICE")));
    EXPECT_FALSE(screen->repairPhoneCallConsultBtn()) << "repairs are off by default";
}

// A single test that is closed or skipped leaves no report at all; declining the preparation does
// leave one, with the score for not tested. An empty report in a case means that none may arrive.
TEST_F(TestOutcomesTest, ClosingSkippingOrDecliningASingleTest) {
    struct Case {
        const char* name;
        std::function<void(GenericTestScreen&, ui::Tester&)> end;
        std::optional<CheckScore> report;
    };
    const Case cases[] = {
        {"close button",
         [](GenericTestScreen&, ui::Tester& t) {
             // A fatal assertion inside a lambda returns from that lambda only. The loop below
             // still goes on to its own checks for the case.
             ASSERT_TRUE(t.tap(*t.findByIdentifier("TestViewController.close")));
         },
         std::nullopt},
        {"skip", [](GenericTestScreen& s, ui::Tester&) { s.testSkipped(); }, std::nullopt},
        {"declined preparation",
         [](GenericTestScreen& s, ui::Tester& t) {
             s.checkPreparationWithTitle_message_confirmationBlock("Charger", "Put it on the pad",
                                                                   [] {});
             // The lambda captures nothing, so it turns the main run loop directly instead of
             // calling the fixture's runFor. The alert needs this time before its title and
             // actions can be read.
             os::RunLoop::main().runFor(1);
             EXPECT_EQ(t.alertTitle(), "Charger");
             EXPECT_EQ(t.alertActionTitles(),
                       (std::vector<std::string>{CustomUtil::langStr("LOCALIZE_COMMON_SKIP"),
                                                 CustomUtil::langStr("LOCALIZE_COMMON_YES")}));
             ASSERT_TRUE(t.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_SKIP")));
         },
         CheckScoreNotTested},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flow->reports.clear();
        auto screen = presentSingle();
        ui::Tester tester(window);
        c.end(*screen, tester);
        runFor(1.5);
        EXPECT_FALSE(tester.isShowing("Flashlight"));
        // Nothing may remain presented here, because the next case presents its screen on the same
        // flow.
        EXPECT_EQ(flow->presentedViewController(), nullptr);
        if (c.report) {
            ASSERT_EQ(flow->reports.size(), 1u);
            EXPECT_EQ(flow->reports[0].score, *c.report);
            // The testing ID outlives the report: the screen leaves it set for the receiver of the
            // score. Without a report nobody would take it over, so the other branch expects it to
            // be cleared already.
            EXPECT_EQ(CustomSetting::sharedInstance().testingID(), CheckTypeFlashlight)
                << "the list clears it when it takes the score";
        } else {
            EXPECT_TRUE(flow->reports.empty());
            EXPECT_EQ(CustomSetting::sharedInstance().testingID(), std::nullopt);
        }
    }
}

// Unlike a single test, a one-tap test must report on every path, including close and skip.
// Closing counts as a failure here, whereas skipping and declining both arrive as "skipped".
TEST_F(TestOutcomesTest, EveryOneTapEndingReachesTheDelegateWithoutADismissal) {
    struct Case {
        const char* name;
        std::function<void(GenericTestScreen&)> end;
        const char* report;
    };
    // The countdown case ends the test by waiting alone: 10.5 s covers the ten seconds of the
    // countdown with half a second to spare.
    const Case cases[] = {
        {"pass", [](GenericTestScreen& s) { s.testPassed(); }, "passed"},
        {"fail", [](GenericTestScreen& s) { s.testFailed(); }, "failed"},
        {"close", [](GenericTestScreen& s) { s.closePressed(); }, "failed"},
        {"cancel",
         [](GenericTestScreen& s) {
             // The cancellation reports only after its alert is acknowledged, so the case waits
             // for the alert and then taps its action.
             s.testCancelledWithTitle_message("No tag", "Hold a tag to the phone");
             os::RunLoop::main().runFor(1);
             ui::Tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"));
         },
         "failed"},
        {"countdown", [](GenericTestScreen&) { os::RunLoop::main().runFor(10.5); }, "failed"},
        {"skip", [](GenericTestScreen& s) { s.testSkipped(); }, "skipped"},
        {"declined",
         [](GenericTestScreen& s) {
             s.checkPreparationWithTitle_message_confirmationBlock("Charger", "Put it on the pad",
                                                                   {});
             os::RunLoop::main().runFor(1);
             ui::Tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_SKIP"));
         },
         "skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flow->reports.clear();
        auto screen = embedOneTap();
        c.end(*screen);
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.report);
        EXPECT_EQ(flow->reports[0].type, CheckTypeFlashlight);
        EXPECT_EQ(screen->view()->superview(), nullptr) << "the view left the runner";
        EXPECT_EQ(flow->presentedViewController(), nullptr);
        EXPECT_FALSE(screen->failedView()) << "no failure view in a one-tap run";
    }
}

TEST_F(TestOutcomesTest, TheCountdownCountsDownAndFailsAtZero) {
    for (const CheckType type : {CheckTypeFlashlight, CheckTypeLidar}) {
        SCOPED_TRACE(type);
        flow->reports.clear();
        auto screen = presentSingle(basicStrings(), Layout::Action, type);
        // The lidar test gets 15 s, the flashlight test 10 s. The loop below samples the label
        // once a second, so for a start of 10 it collects 9 down to 0, ten values in all.
        const int start = type == CheckTypeLidar ? 15 : 10;
        EXPECT_EQ(screen->countdownLabel()->text(), std::to_string(start));
        std::vector<std::string> seen;
        for (int second = 1; second <= start; ++second) {
            runFor(1);
            seen.push_back(screen->countdownLabel()->text());
        }
        EXPECT_EQ(seen.front(), std::to_string(start - 1));
        EXPECT_EQ(seen.back(), "0") << "the label ends at 0";
        EXPECT_TRUE(screen->isFailed());
        EXPECT_TRUE(ui::Tester(window).isShowing("The torch did not light"));
        // Reaching zero only brings up the failure view of a single test. Closing that view is
        // what releases the report.
        screen->closePressed();
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);
    }
}

TEST_F(TestOutcomesTest, StopCountDownFromTheConsoleLeavesTheTestRunning) {
    auto screen = presentSingle();
    EXPECT_EQ(screen->consoleCommands(),
              (std::vector<std::string>{"Exam Settings", "Stop Count Down"}));
    // The result is false although the command takes effect, as the empty label and the still
    // running test show below. It can't be read as a sign of success.
    EXPECT_FALSE(screen->runConsoleCommand("Stop Count Down"));
    // Thirty seconds is three times the countdown's length, so a countdown that was still running
    // would have failed the test by now.
    runFor(30);
    EXPECT_EQ(screen->countdownLabel()->text(), "");
    EXPECT_FALSE(screen->hasEnded());
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_FALSE(screen->runConsoleCommand("Exam Settings")) << "the screen has no settings";

    // A presented alert adds "Close Alert", which dismisses it.
    screen->confirmClosePressedWithCompletion([] {});
    runFor(1);
    EXPECT_EQ(screen->consoleCommands().back(), "Close Alert");
    screen->runConsoleCommand("Close Alert");
    runFor(1);
    EXPECT_FALSE(ui::Tester(window).isAlertShowing());
    // An embedded screen offers no "Exam Settings", only the command that stops the countdown.
    EXPECT_EQ(embedOneTap()->consoleCommands(), (std::vector<std::string>{"Stop Count Down"}));
}

// A pass that several screens report after a delay, against the countdown's end 10 s after the
// screen appeared.
TEST_F(TestOutcomesTest, ADelayedPassAndTheCountdownGiveOneOutcomeEach) {
    struct Case {
        double passAt;  // seconds after the screen appeared
        bool oneTap;
        const char* expected;  // the one report
    };
    const Case cases[] = {
        {5, false, "single 100"}, {9.9, false, "single 100"}, {10.1, false, "single 0"},
        {14, false, "single 0"},  {5, true, "passed"},        {10.1, true, "failed"},
        {14, true, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(os::format("pass at %@ s, one-tap %@", c.passAt, c.oneTap));
        flow->reports.clear();
        // The time is taken before the screen is shown, because showing it may use up some of the
        // clock. The delay below subtracts what has passed: if showing took 0.5 s, a pass due at 5
        // s is queued for 4.5 s. Without this the cases at 9.9 s and 10.1 s could land on the
        // wrong side of the countdown's end.
        const double appeared = os::Clock::shared().now();
        auto screen = c.oneTap ? embedOneTap() : presentSingle();
        // The queued block holds the screen weakly, so it does not prolong the screen's life and
        // does nothing if the screen is gone.
        std::weak_ptr<GenericTestScreen> weak = screen;
        const double delay = c.passAt - (os::Clock::shared().now() - appeared);
        os::Queue::main().after(delay, [weak] {
            if (auto s = weak.lock()) s->testPassed();
        });
        // Sixteen seconds reaches past both the countdown's end and the latest pass at 14 s, so a
        // second report would show up in the count below.
        runFor(16);
        // A failed single test is closed by the user.
        if (screen->failedView()) {
            screen->closePressed();
            runFor(1);
        }
        ASSERT_EQ(flow->reports.size(), 1u);
        const auto& r = flow->reports[0];
        // Both kinds of report are brought to one text for the comparison: a single pass becomes
        // "single 100", a single failure "single 0", and a one-tap report keeps its kind.
        const std::string got = r.kind == "single" ? os::format("single %d", r.score) : r.kind;
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(r.onMain);
    }
}

TEST_F(TestOutcomesTest, AnOutcomeAfterTheFirstIsDroppedAndLogged) {
    auto screen = presentSingle();
    // The failure comes first and wins. The three calls after it must neither report nor take the
    // failure view away.
    screen->testFailed();
    screen->testPassed();
    screen->testSkipped();
    screen->testInitialized();
    runFor(1);
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_TRUE(ui::Tester(window).isShowing("The torch did not light"));
    const auto messages = CustomSetting::sharedInstance().customMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("testPassed of test 18 dropped") != std::string::npos;
    }));
    screen->closePressed();
    // A second press on close must not produce a second report.
    screen->closePressed();
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);
}

TEST_F(TestOutcomesTest, TheRepairOfferCallsOrMailsTheRepairService) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setHasRepairFunction(true);
    settings.setRepairPhoneNumber("0800123456");
    // The placeholder in the body is replaced by the failed tests, one of which gives "- "
    // followed by the test's name, as the composer's body shows at the end.
    settings.setRepairConfig({{"EMAIL_CONFIG",
                               {{"TO", "repair@example.com"},
                                {"SUBJECT", "Repair"},
                                {"BODY", "Failed:\n##FAILED_ITEMS##"}}}});
    auto screen = presentSingle();
    screen->testFailed();
    ui::Tester tester(window);
    const std::string phone = CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_CONSULT_PHONECALL");
    const std::string online = CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_CONSULT_ONLINE");
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_TITLE")));
    ASSERT_TRUE(tester.tap(phone));
    runFor(0.5);
    const auto opened = device().urls().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().url, "tel://0800123456");
    EXPECT_TRUE(flow->reports.empty()) << "calling leaves the test open";

    // Online: the failed test is closed and reported first, then the flow presents the mail.
    ui::SystemSheets::shared().setCanSendMail(true);
    ASSERT_TRUE(tester.tap(online));
    runFor(1);
    // This phone has two more mail applications: the screen offers the choice.
    EXPECT_EQ(tester.alertMessage(), CustomUtil::langStr("LOCALIZE_WEBVIEW_SELECT_EMAIL"));
    EXPECT_EQ(tester.alertActionTitles(),
              (std::vector<std::string>{CustomUtil::langStr("LOCALIZE_COMMON_SYSTEM_MAIL"),
                                        CustomUtil::langStr("LOCALIZE_COMMON_GMAIL"),
                                        CustomUtil::langStr("LOCALIZE_COMMON_YMAIL"),
                                        CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")}));
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_SYSTEM_MAIL")));
    runFor(2);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);
    // The screen has been dismissed by now, so the composer is looked for on the flow. The cast
    // gives null if something else, or nothing, is presented there.
    auto composer =
        std::dynamic_pointer_cast<ui::MailComposeViewController>(flow->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->mail().to, (std::vector<std::string>{"repair@example.com"}));
    EXPECT_EQ(composer->mail().body, "Failed:\n- " + TestUtil::getTestName(CheckTypeFlashlight));
}

TEST_F(TestOutcomesTest, ACancelledTestThatEndedMeanwhileShowsNoAlert) {
    // The screen is built but never presented, which is what makes the cancellation put off its
    // alert.
    auto screen = makeGenericScreen(basicStrings());
    screen->setTestId(CheckTypeNFC);
    screen->setTestViewControllerDelegate(flow);
    // Not yet on screen: the alert waits half a second, by which time the test has ended.
    screen->testCancelledWithTitle_message("No tag", "Hold a tag to the phone");
    // The skip falls inside the half second of waiting. The full second that follows lets the wait
    // run out, so the check proves that the alert was dropped and not merely late.
    screen->testSkipped();
    runFor(1);
    EXPECT_FALSE(ui::Tester(window).isAlertShowing());
}

}  // namespace
