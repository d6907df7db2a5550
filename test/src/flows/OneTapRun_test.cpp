// A one-tap run on the Tester over generic test screens: every stage walked and written, skip,
// break, the stage time-out, tests without a screen, the camera permission, the run's lists and the
// inline checks the runner hosts on healthy and worn phones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "FlowsTest.h"
#include "audio/AudioSession.h"
#include "camera/CameraSystem.h"
#include "core/CustomSetting.h"
#include "flows/CheckOneTapViewController.h"
#include "flows/OneTapCircleView.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "radios/Bluetooth.h"
#include "services/Analytics.h"
#include "ui/Application.h"

namespace {

// Runs the one-tap page from its start button to its end and checks what each stage writes to the
// checkup rows, the page's comments and the delegate. Most tests enable a few rows, register
// generic screens for them, show the page, tap start and then alternate between waiting for a
// stage's screen and answering it. The parameterized and permission tests let the real inline
// checks run against a simulated phone instead. Rows, permissions and screens have to be in place
// before the start, and results are waited for on the run loop because the page picks them up by
// polling.
class RecordingHost : public CheckOneTapViewControllerDelegate {
  public:
    void startOneTap() override { events.push_back("start"); }
    void endOneTap() override { events.push_back("end"); }
    void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t) override {}
    void testFinished(int32_t position) override { positions.push_back(position); }
    std::vector<std::string> events;
    std::vector<int32_t> positions;
};

class OneTapRunTest : public FlowsTest {
  protected:
    std::shared_ptr<CheckOneTapViewController> showPage() {
        auto page = std::make_shared<CheckOneTapViewController>();
        // The height and the delegate are handed over before the page's view is first asked for,
        // so both are known when the view is loaded and when the run starts.
        page->setViewHeight(static_cast<float>(host->view()->bounds().height()));
        page->setCheckOneTapViewControllerDelegate(recorder);
        host->addChildViewController(page);
        page->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(page->view());
        settle();
        return page;
    }
    void start(CheckOneTapViewController& page) {
        // Goes through the visible button, so the test also fails when something covers it or when
        // it is not on the window.
        ASSERT_TRUE(ui::Tester(window).tap(*page.circleView()->startBtn()));
    }
    // Waits until the stage of `type` shows its screen.
    void waitForScreen(CheckType type) {
        // Generic screens show their check type's number, so the gyroscope, type 8, is recognised
        // by the title "Generic 8".
        const std::string title = os::format("Generic %d", type);
        ASSERT_TRUE(
            os::RunLoop::main().runUntil([&] { return ui::Tester(window).isShowing(title); }, 5))
            << title;
    }

    // Held by the fixture, so it lives as long as the test and starts empty for each one. Pages
    // shown one after another in a test report to the same recorder.
    std::shared_ptr<RecordingHost> recorder = std::make_shared<RecordingHost>();
};

TEST_F(OneTapRunTest, ARunWalksEveryStageAndWritesEveryScore) {
    // Dead pixel opens full screen, the others inside the runner's panel.
    std::vector<CheckType> run;
    // Takes the four tests from the catalogue rather than listing them in a fixed order, because
    // the run follows the catalogue. The Spec row is enabled below but left out here, so the
    // comparison proves that the page drops it.
    for (CheckType t : CustomSetting::allAvailableTests())
        if (t == CheckTypeDeadPixel || t == CheckTypeMultitouch || t == CheckTypeEarphoneJack ||
            t == CheckTypeGyroscope)
            run.push_back(t);
    onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeEarphoneJack, CheckTypeGyroscope,
               CheckTypeSpec});
    registerGeneric({CheckTypeDeadPixel}, OneTapStage::fullScreen());
    registerGeneric({CheckTypeMultitouch, CheckTypeEarphoneJack, CheckTypeGyroscope});
    auto page = showPage();
    EXPECT_EQ(page->itemIdArray(), run) << "never the CheckTypeSpec row";
    EXPECT_TRUE(page->checkListTable()->isScrollEnabled());
    start(*page);
    EXPECT_TRUE(page->isTesting());
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(page->checkListTable()->isScrollEnabled()) << "the rows stay put during a run";

    struct Step {
        CheckType type;
        const char* answer;
        CheckScore stored;
    };
    // Keyed by type, not by position, because the loop walks the stages in the catalogue's order.
    // Between them the answers cover a pass, a failure and a skip, stored as 100, 0 and -1.
    const std::map<CheckType, Step> steps = {
        {CheckTypeDeadPixel, {CheckTypeDeadPixel, "Works", 100}},
        {CheckTypeMultitouch, {CheckTypeMultitouch, "Broken", 0}},
        {CheckTypeEarphoneJack, {CheckTypeEarphoneJack, "Skip", -1}},
        {CheckTypeGyroscope, {CheckTypeGyroscope, "Works", 100}}};
    for (CheckType type : run) {
        const Step& step = steps.at(type);
        SCOPED_TRACE(step.type);
        waitForScreen(step.type);
        EXPECT_EQ(CustomSetting::sharedInstance().testingID(), step.type);
        ASSERT_TRUE(ui::Tester(window).tap(step.answer));
        // Reported within one poll of 0.8 s.
        ASSERT_TRUE(os::RunLoop::main().runUntil(
            [&] { return rowValue(step.type, "score") == step.stored; }, 0.85));
    }
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 2));
    runFor(1);  // the ring's way back to 0
    EXPECT_FALSE(page->runner());
    // The delegate gets positions within the run, not check types, and gets one for the skipped
    // stage as well.
    EXPECT_EQ(recorder->positions, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(page->commentOf(CheckTypeEarphoneJack), CustomUtil::langStr("LOCALIZE_COMMON_SKIP"));
    // All four rows carry a badge, the skipped one included; its reason is in the comment checked
    // above.
    for (long row = 0; row < 4; ++row) {
        auto cell = page->checkListTable()->cellForRowAtIndexPath(ui::IndexPath::make(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->accessoryView()) << "row " << row << " shows its result badge";
    }
    EXPECT_EQ(page->circleView()->msgLabel()->text(),
              CustomUtil::langStr("LOCALIZE_ONETAP_ACTION_FINISH"));
    EXPECT_EQ(page->circleView()->valueLabel()->text(), "0%");
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_TRUE(page->checkListTable()->isScrollEnabled()) << "and scroll again after it";
    // The skip is counted as an event too, hence four. A single test posts its score to the
    // server, a run does not.
    EXPECT_EQ(services::Analytics::shared().eventsNamed("OneTapScore").size(), 4u);
    EXPECT_TRUE(transport->requestsTo(std::string(kAPI) + "api/kvp_checkup/update").empty())
        << "a run posts no scores";
    ui::Tester(window).writeScreenshot(kvtest::Environment::outputDir() / "onetap_finished.png");
}

TEST_F(OneTapRunTest, ABreakKeepsWrittenRowsAndIgnoresTheReleasedRunner) {
    onlyTests({CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeCompass});
    registerGeneric({CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeCompass});
    // Gives the compass a score from before the run. Its stage is not reached, so the value must
    // survive the break.
    DBHelper::getInstance().exeSQL("UPDATE checkup SET score=100 WHERE id=10");
    auto page = showPage();
    start(*page);
    waitForScreen(CheckTypeMultitouch);
    ASSERT_TRUE(ui::Tester(window).tap("Broken"));
    // Between two stages the runner's panel is hidden and the pause button can be reached.
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return rowValue(CheckTypeMultitouch, "score") == 0; }, 0.85));
    EXPECT_FALSE(page->checkListTable()->isScrollEnabled());
    ASSERT_TRUE(ui::Tester(window).tap(*page->circleView()->pauseBtn()));
    EXPECT_TRUE(page->isBreakOneTap());
    EXPECT_FALSE(page->runner());
    EXPECT_TRUE(page->checkListTable()->isScrollEnabled());
    // Long enough for a next stage to have opened if the break had left a timer running; the
    // stages follow each other faster than this in the other tests.
    runFor(3);
    EXPECT_FALSE(ui::Tester(window).isShowing("Generic 8")) << "no further stage starts";
    EXPECT_EQ(rowValue(CheckTypeMultitouch, "score"), 0);
    EXPECT_EQ(rowValue(CheckTypeCompass, "score"), 100) << "the rest keep their scores";
    EXPECT_EQ(page->circleView()->msgLabel()->text(),
              CustomUtil::langStr("LOCALIZE_ONETAP_ACTION_BREAK"));
    // A late report of the released runner reaches nobody.
    const auto before = rowValue(CheckTypeGyroscope, "times");
    // Calls the report method directly with a passing score, as a released runner could. After the
    // break, the gyroscope's counter must not move.
    page->endTestViewController_Comment(100, std::nullopt);
    EXPECT_EQ(rowValue(CheckTypeGyroscope, "times"), before);
    // The run has changed rows that the check list shows, and this flag makes the list reload its
    // tiles when it next appears.
    EXPECT_TRUE(CustomSetting::sharedInstance().needToRefreshCheckList());
}

// A screen that arms the stage time-out as an inline check does, and never ends by itself.
class SlowScreen : public kvtest::GenericTestScreen {
  public:
    // The answer buttons exist but the test leaves them alone, so the time-out is what ends the
    // stage.
    SlowScreen() : kvtest::GenericTestScreen(kvtest::GenericScreenSetup::withAnswers()) {}
    void viewDidAppear(bool animated) override {
        kvtest::GenericTestScreen::viewDidAppear(animated);
        // The delegate is a runner in a one-tap run and something else elsewhere. The cast then
        // gives null and no timer is armed.
        auto runner =
            std::dynamic_pointer_cast<SubCheckOneTapViewController>(testViewControllerDelegate());
        if (!runner || armed_) return;
        // Appearing can happen more than once, and a second arming would start the ten seconds
        // again.
        armed_ = true;
        // The block keeps a bare pointer to the screen, so the screen must outlive the timer. The
        // flag is stored before stopTest, which ends the stage and may lead to the screen's
        // release.
        runner->startTestTimeoutTimerWithTimeoutBlock([this](bool expired) {
            expiredReported = expired;
            stopTest();
        });
    }
    bool expiredReported = false;

  private:
    bool armed_ = false;
};

TEST_F(OneTapRunTest, TheStageTimeOutEndsAStageWithZeroAfterTenSeconds) {
    onlyTests({CheckTypeGyroscope});
    std::shared_ptr<SlowScreen> slow;
    CheckFlowHooks::shared().registerScreen({CheckTypeGyroscope}, OneTapStage::embedded(true),
                                            [&slow](CheckType) {
                                                // The test keeps its own reference, so the screen's
                                                // flag can still be read after the runner has let
                                                // the screen go.
                                                slow = std::make_shared<SlowScreen>();
                                                return slow;
                                            });
    auto page = showPage();
    start(*page);
    waitForScreen(CheckTypeGyroscope);
    ASSERT_TRUE(page->runner());
    EXPECT_TRUE(page->runner()->isTimeoutArmed());
    runFor(5);
    // Halfway through the ten seconds the interval reads about 5; the tolerance allows a reading
    // that is roughly a second off. The counter is still 0, so nothing has been written early.
    EXPECT_NEAR(page->runner()->timeoutInterval(), 5, 1.01);
    EXPECT_EQ(rowValue(CheckTypeGyroscope, "times"), 0);
    // Five seconds have passed, so seven more reach 12 s, past the limit with room for the poll
    // and the end of the run.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 7));
    EXPECT_TRUE(slow->expiredReported);
    EXPECT_EQ(rowValue(CheckTypeGyroscope, "score"), 0);
}

TEST_F(OneTapRunTest, TestsWithoutAScreenAreSkippedWithALogLine) {
    onlyTests({CheckTypeCompass, CheckTypeTouchID, CheckTypeGyroscope});
    // The rows stay enabled and the stages stay in the run; without a screen they are passed over
    // and the run moves on to the gyroscope by itself.
    CheckFlowHooks::shared().removeScreen(CheckTypeCompass);
    CheckFlowHooks::shared().removeScreen(CheckTypeTouchID);
    registerGeneric({CheckTypeGyroscope});
    auto page = showPage();
    start(*page);
    waitForScreen(CheckTypeGyroscope);
    ASSERT_TRUE(ui::Tester(window).tap("Works"));
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 5));
    // A stage that could not run is stored as untested, so it counts neither as a pass nor as a
    // failure.
    EXPECT_EQ(rowValue(CheckTypeCompass, "score"), -1) << "skipped, never passed";
    EXPECT_EQ(rowValue(CheckTypeTouchID, "score"), -1);
    EXPECT_EQ(rowValue(CheckTypeGyroscope, "score"), 100);
    EXPECT_TRUE(logged("Stage 10 skipped"));
    EXPECT_TRUE(logged("Stage 50 skipped"));
}

// A screen that finds its part missing as it appears (the flashlight's on a model without a torch)
// ends its stage with its reason, full screen or in the panel, leaves nothing on the window, and
// the run goes on.
TEST_F(OneTapRunTest, AScreenThatEndsAsItAppearsEndsItsStageWithItsReason) {
    class MissingPartScreen : public kvtest::GenericTestScreen {
      public:
        void viewDidAppear(bool animated) override {
            kvtest::GenericTestScreen::viewDidAppear(animated);
            // Ends the test from inside the appearance, before the runner has finished showing the
            // screen. That is the timing under test: the screen must not be left on the window
            // afterwards.
            testUnavailableWithReason("This device has no such part.");
        }
    };
    for (const OneTapStage placement : {OneTapStage::fullScreen(), OneTapStage::embedded(true)}) {
        SCOPED_TRACE(placement.placement == OneTapStage::Placement::FullScreen ? "full screen"
                                                                               : "embedded");
        onlyTests({CheckTypeDeadPixel, CheckTypeGyroscope});
        // A weak reference, so the test does not prolong the screen's life. The screen may already
        // be gone at the check below; if it is still alive, its view must be off the window.
        std::weak_ptr<MissingPartScreen> made;
        CheckFlowHooks::shared().registerScreen(
            {CheckTypeDeadPixel}, placement, [&made](CheckType) {
                auto screen = std::make_shared<MissingPartScreen>();
                made = screen;
                return screen;
            });
        registerGeneric({CheckTypeGyroscope});
        auto page = showPage();
        start(*page);
        waitForScreen(CheckTypeGyroscope);  // the catalogue's order: the gyroscope first
        ASSERT_TRUE(ui::Tester(window).tap("Works"));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 5));
        EXPECT_EQ(rowValue(CheckTypeGyroscope, "score"), 100);
        // A missing part leaves the row untested and adds the reason as the comment, while an
        // unmet requirement, as in the next test, is stored as 0.
        EXPECT_EQ(rowValue(CheckTypeDeadPixel, "score"), -1);
        EXPECT_EQ(page->commentOf(CheckTypeDeadPixel), "This device has no such part.");
        // Remembered as a part the device lacks (the certificate greys it), unlike the measured.
        EXPECT_TRUE(CustomSetting::isPartMissing(CheckTypeDeadPixel));
        EXPECT_FALSE(CustomSetting::isPartMissing(CheckTypeGyroscope));
        if (const auto screen = made.lock()) {
            EXPECT_FALSE(screen->view()->superview());
        }
        // The host is shared by both rounds, so the finished page is taken away before the next
        // one is added, or its controls would still be on the window.
        page->view()->removeFromSuperview();
        page->removeFromParentViewController();
    }
}

// A full-screen test that finds a requirement unmet as it appears (a battery too low to time a
// charge) says so in an alert of its own, in front of the screen, where the person can answer it;
// the stage ends and the run goes on.
TEST_F(OneTapRunTest, AnAlertAFullScreenTestRaisesAsItAppearsStaysInFront) {
    class UnmetRequirementScreen : public kvtest::GenericTestScreen {
      public:
        void viewDidAppear(bool animated) override {
            kvtest::GenericTestScreen::viewDidAppear(animated);
            // The alert is raised on the first appearance alone. The screen can appear again once
            // the alert is gone, and without this guard the notice would come back and hold up the
            // run.
            if (std::exchange(told_, true)) return;
            testCancelledWithTitle_message("Notice", "Charge the battery to 40% first.");
        }

      private:
        bool told_ = false;
    };
    onlyTests({CheckTypeDeadPixel});
    CheckFlowHooks::shared().registerScreen(
        {CheckTypeDeadPixel}, OneTapStage::fullScreen(),
        [](CheckType) { return std::make_shared<UnmetRequirementScreen>(); });
    auto page = showPage();
    start(*page);
    ui::Tester tester(window);
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return tester.isAlertShowing(); }, 3));
    EXPECT_EQ(tester.alertMessage(), "Charge the battery to 40% first.");
    // The tap reaches the button only if nothing lies over it, so it proves the order of alert and
    // screen, which the message check above cannot.
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")))
        << "the alert stands behind the screen";
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 3));
    // A cancelled test is written as 0, and its text is kept as the row's failure message rather
    // than as a comment.
    EXPECT_EQ(rowValue(CheckTypeDeadPixel, "score"), 0);
    EXPECT_EQ(page->failureMessageOf(CheckTypeDeadPixel), "Charge the battery to 40% first.")
        << "the row says why";
}

TEST_F(OneTapRunTest, ACameraStageFollowsTheCameraPermission) {
    struct Case {
        camera::AuthorizationStatus status;
        // The scripted answer to the system prompt. It matters while the status is undetermined;
        // for a status already decided there is no prompt, so it stays empty.
        std::optional<bool> answer;
        bool opens;
    };
    const Case cases[] = {{camera::AuthorizationStatus::Denied, std::nullopt, false},
                          {camera::AuthorizationStatus::NotDetermined, false, false},
                          {camera::AuthorizationStatus::NotDetermined, true, true},
                          {camera::AuthorizationStatus::Authorized, std::nullopt, true}};
    onlyTests({CheckTypeCameraBack});
    // The camera placement is what ties the stage to the permission. The screen itself is a
    // generic one that does not touch the camera.
    registerGeneric({CheckTypeCameraBack}, OneTapStage::embeddedCamera());
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        camera::CameraSystem::shared().setAuthorizationStatus(c.status);
        camera::CameraSystem::shared().setAuthorizationAnswer(c.answer);
        auto page = showPage();
        start(*page);
        if (c.opens) {
            waitForScreen(CheckTypeCameraBack);
            ASSERT_TRUE(ui::Tester(window).tap("Works"));
        }
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 5));
        // A refused camera is stored as a failure, 0, and not as untested, with the permission
        // text as the comment. The refusal is handled before any screen opens, so there is nothing
        // to tap.
        EXPECT_EQ(rowValue(CheckTypeCameraBack, "score"), c.opens ? 100 : 0);
        if (!c.opens) {
            EXPECT_EQ(page->commentOf(CheckTypeCameraBack),
                      CustomUtil::langStr("LOCALIZE_ONETAP_CAMERA_NO_PERMISSION"));
        }
        page->view()->removeFromSuperview();
        page->removeFromParentViewController();
    }
}

TEST_F(OneTapRunTest, TheRunFollowsTheCatalogueAndAnEmptyRunStartsNothing) {
    onlyTests({CheckTypeGyroscope, CheckTypeDeadPixel, CheckTypeNFC, CheckTypeCellularPro});
    // Reverses the rows' own order, so a row at 10 moves to 90. A page that sorted by this column
    // would no longer match the catalogue.
    DBHelper::getInstance().exeSQL("UPDATE checkup SET item_order = 100 - item_order");
    auto kiosk = std::make_shared<CheckOneTapViewController>();
    // The kiosk flag is set before the view is loaded, since the items are gathered for that mode.
    // The page needs no window here because no stage is started.
    kiosk->setIsATM(true);
    kiosk->loadViewIfNeeded();
    std::vector<CheckType> expected;
    for (CheckType t : CustomSetting::allAvailableTests())
        if (t == CheckTypeDeadPixel || t == CheckTypeGyroscope) expected.push_back(t);
    EXPECT_EQ(kiosk->itemIdArray(), expected) << "catalogue order, not the rows' order";
    EXPECT_TRUE(kiosk->hasTest(CheckTypeGyroscope));
    EXPECT_FALSE(kiosk->hasTest(CheckTypeNFC));
    // A test outside the run answers 0, the same value as a failed one, so hasTest is needed to
    // tell the two apart.
    EXPECT_EQ(kiosk->scoreOfTest(CheckTypeNFC), 0);

    // The empty list makes the condition "id IN ()", which matches no row, so every row ends up
    // disabled.
    onlyTests({});
    auto page = showPage();
    start(*page);
    runFor(2);
    EXPECT_FALSE(page->isTesting());
    EXPECT_FALSE(page->runner());
}

// ---- inline checks ----

struct InlineRunCase {
    const char* profile;
    // Check type and the score its row must hold after the run.
    std::map<CheckType, int64_t> scores;
};

// GoogleTest finds this overload by argument lookup and names the failing case by its profile
// instead of dumping the struct.
void PrintTo(const InlineRunCase& c, std::ostream* os) {
    *os << c.profile;
}

class InlineRunTest : public OneTapRunTest, public ::testing::WithParamInterface<InlineRunCase> {
  protected:
    void prepare(const char* profile, const std::vector<CheckType>& types) {
        // The device comes first, because the permissions and rows that follow are meant for the
        // phone under test. Both permissions are granted so that no prompt holds up the run.
        loadDevice(profile);
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        onlyTests(types);
        // The run writes 100, 0 or -1, so -2 marks a row that no stage has written. Without it, a
        // stage that was silently passed over could look like an expected result.
        for (CheckType t : types)
            DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-2 WHERE id=?", {int64_t{t}});
    }
};

TEST_P(InlineRunTest, TheRunnerHostsTheInlineChecksAndWritesTheirScores) {
    const InlineRunCase& c = GetParam();
    std::vector<CheckType> types;
    for (const auto& [type, score] : c.scores) types.push_back(type);
    prepare(c.profile, types);
    auto page = showPage();
    // Confirms that the page kept every requested type; a type dropped on this model would
    // otherwise show up later as a puzzling -2.
    ASSERT_EQ(page->itemIdArray().size(), types.size());
    start(*page);
    // The limit is generous because all eight checks run one after another by themselves, with no
    // simulated answers.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 300));
    for (const auto& [type, score] : c.scores)
        EXPECT_EQ(rowValue(type, "score"), score) << "check type " << type;
    EXPECT_FALSE(page->runner());
    // The torch is checked a little after the end, so a late switch-on by a leftover timer would
    // be caught as well.
    runFor(3);
    EXPECT_EQ(camera::CameraSystem::shared().torchMode(), camera::TorchMode::Off)
        << "the torch goes off with its stage";
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, InlineRunTest,
    ::testing::Values(InlineRunCase{"iphone-8",
                                    {{CheckTypeSpeaker, 100},
                                     {CheckTypeCalling, 100},
                                     {CheckTypeVibrator, 100},
                                     {CheckTypeFlashlight, 100},
                                     {CheckTypeGPS, 100},
                                     {CheckTypeWiFi, 100},
                                     {CheckTypeBluetooth, 100},
                                     {CheckTypeBarometer, 100}}},
                      // Dead motor, burnt-out torch, weak receiver, dead radio, noisy barometer.
                      InlineRunCase{"iphone-8-worn",
                                    {{CheckTypeSpeaker, 100},
                                     {CheckTypeCalling, 100},
                                     {CheckTypeVibrator, 0},
                                     {CheckTypeFlashlight, 0},
                                     {CheckTypeGPS, 0},
                                     {CheckTypeWiFi, 100},
                                     {CheckTypeBluetooth, 0},
                                     {CheckTypeBarometer, 0}}}),
    [](const ::testing::TestParamInfo<InlineRunCase>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so the hyphenated
        // profile cannot be used itself. Comparing as std::string compares the text and not the
        // pointers.
        return std::string(info.param.profile == std::string("iphone-8") ? "Healthy" : "Worn");
    });

TEST_F(OneTapRunTest, TheFlashlightStartsOnceTheCameraPromptIsAnswered) {
    struct Case {
        bool granted;
        int64_t score;
    };
    // Both rounds begin with an undecided permission and differ in the answer. Granting lets the
    // check light the torch and score 100; refusing ends the stage with 0 and the permission text.
    for (const Case c : {Case{true, 100}, Case{false, 0}}) {
        SCOPED_TRACE(c.granted);
        // Reloaded in each round so the second does not inherit the device state of the first. The
        // permission is put back to undecided as well, since answering the prompt settles it.
        loadDevice("iphone-8");
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::NotDetermined);
        camera::CameraSystem::shared().setAuthorizationAnswer(c.granted);
        onlyTests({CheckTypeFlashlight});
        auto page = showPage();
        start(*page);
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 30));
        EXPECT_EQ(rowValue(CheckTypeFlashlight, "score"), c.score);
        if (!c.granted) {
            EXPECT_EQ(page->commentOf(CheckTypeFlashlight),
                      CustomUtil::langStr("LOCALIZE_ONETAP_CAMERA_NO_PERMISSION"));
        }
        page->view()->removeFromSuperview();
        page->removeFromParentViewController();
    }
}

TEST_F(OneTapRunTest, AGPSStageWaitsForThePermissionGrantedInTheSettings) {
    loadDevice("iphone-8");
    // Fetched after loadDevice, so the reference belongs to the phone the run uses.
    auto& location = hw::Device::current().location();
    location.setAuthorizationStatus(hw::AuthorizationStatus::NotDetermined);
    location.setAuthorizationAnswer(std::nullopt);  // the user leaves for the settings instead
    onlyTests({CheckTypeGPS});
    auto page = showPage();
    start(*page);
    runFor(3);
    // With the prompt unanswered, the stage must neither fail nor be skipped; it stays open.
    ASSERT_FALSE(page->isFinishOneTap());
    location.setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
    // Leaving and coming back to the foreground is the moment at which a person returns from the
    // settings. The permission has changed before it, so the check finds it granted and can
    // finish.
    ui::Application::shared().resignActive();
    ui::Application::shared().becomeActive();
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 15));
    EXPECT_EQ(rowValue(CheckTypeGPS, "score"), 100);
}

TEST_F(OneTapRunTest, TheSkipEntryOfAnInlineCheckSkipsItsStage) {
    loadDevice("iphone-8");
    // Switched off after the device is loaded and before the run starts, so the check meets a
    // radio it cannot use and offers its skip entry instead of finishing.
    radios::BluetoothRadio::current().setPoweredOn(false);
    onlyTests({CheckTypeBluetooth});
    auto page = showPage();
    start(*page);
    const std::string skip = CustomUtil::langStr("LOCALIZE_COMMON_SKIP");
    // Waits for the entry's text, since the inline check puts it up some time after the start.
    ASSERT_TRUE(
        os::RunLoop::main().runUntil([&] { return ui::Tester(window).isShowing(skip); }, 3));
    ASSERT_TRUE(ui::Tester(window).tap(skip));
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return page->isFinishOneTap(); }, 3))
        << "well before the 10 s time-out";
    // The result tells the two endings apart: a skip leaves -1, while a time-out would have
    // written 0.
    EXPECT_EQ(rowValue(CheckTypeBluetooth, "score"), -1);
}

}  // namespace
