// The barometer and vibrator screens as the single-test list opens them, held by the simulated
// person: a still phone passes the barometer at any surface pressure, without a NaN; a dead or
// noisy barometer and motion access refused or restricted each fail with their own reason, and a
// motion question never answered closes the test unscored, saying so; the vibrator passes
// only when its motor shakes the phone; closing mid-test stops everything and reports nothing.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "ScreenTest.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "framework/sampling/PressureVerdict.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/MotionSensors.h"
#include "hwtests/barometer/PressureTestViewController.h"
#include "hwtests/vibrator/VibratorTestViewController.h"
#include "motion/MotionAccess.h"
#include "simuser/skills/MotionSkills.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Label.h"

namespace {

using kvtest::Seen;
using motion::MotionAccess;
using motion::MotionAuthorization;

class BarometerScreenTest : public kvtest::ScreenTest {
  protected:
    std::shared_ptr<PressureTestViewController> openBarometer() {
        auto screen = std::make_shared<PressureTestViewController>();
        open(screen, CheckTypeBarometer, false);
        return screen;
    }
    std::string failureText(const TestViewController& screen) const {
        auto it = screen.stringDict().find(kTestStringFailedMessage);
        return it == screen.stringDict().end() ? "" : it->second;
    }
};

TEST_F(BarometerScreenTest, AStillPhonePassesAtEverySurfacePressureWithoutANaN) {
    int runs = 0;
    for (double kPa = 95; kPa <= 105.01; kPa += 1) {
        for (int seed = 0; seed < 4; ++seed) {
            SCOPED_TRACE(std::to_string(kPa) + " kPa, seed " + std::to_string(seed));
            prepare("iphone-15-pro");
            device().service<hw::Barometer>().setPressure(kPa);
            // Each seed samples the sensor's jitter at other instants.
            os::RunLoop::main().runFor(0.173 * seed + 0.01);
            auto screen = openBarometer();
            simuser::StillSkill still;
            ASSERT_EQ(follow(*screen, &still, 8), Seen::Passed);
            ASSERT_EQ(screen->pressureArray().size(),
                      pressureverdict::samplesNeeded(SampleUse::Screen));
            for (double p : screen->pressureArray()) {
                ASSERT_TRUE(std::isfinite(p));
                EXPECT_NEAR(p, kPa, 0.05);
            }
            ++runs;
        }
    }
    EXPECT_EQ(runs, 44);
}

TEST_F(BarometerScreenTest, EachFailureNamesItsOwnReason) {
    struct Case {
        const char* name;
        std::function<void(hw::Device&)> wear;
        const char* reason;
        double seconds = 8;  // how long the person follows the screen
        // Nothing refused, nothing measured: the test waits on its alert, then closes unscored.
        bool unscored = false;
    };
    const Case cases[] = {
        {"dead barometer",
         [](hw::Device& d) {
             hw::Fault f;
             f.dead = true;
             d.setFault("barometer", f);
         },
         "LOCALIZE_BAROMETERTEST_NO_READING"},
        {"noisy barometer",
         [](hw::Device& d) {
             hw::Fault f;
             f.noise = 3;
             d.setFault("barometer", f);
         },
         "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION"},
        // A steady reading no air at the surface can give: the sensor weakened to 0.1 kPa.
        {"barometer weakened by 60 dB",
         [](hw::Device& d) {
             hw::Fault f;
             f.gainDb = -60;
             d.setFault("barometer", f);
         },
         "LOCALIZE_BAROMETER_IMPOSSIBLE"},
        {"stuck barometer",
         [](hw::Device& d) {
             hw::Fault f;
             f.stuck = true;
             d.setFault("barometer", f);
         },
         "LOCALIZE_BAROMETER_FROZEN"},
        {"motion access refused",
         [](hw::Device& d) { d.service<MotionAccess>().setStatus(MotionAuthorization::Denied); },
         "LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"},
        // Restricted access cannot be asked for: the test ends as for a refusal, at once.
        {"motion access restricted",
         [](hw::Device& d) {
             d.service<MotionAccess>().setStatus(MotionAuthorization::Restricted);
         },
         "LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"},
        // The question stays up unanswered: once the wait is over the test closes unscored.
        {"motion question never answered",
         [](hw::Device& d) {
             auto& access = d.service<MotionAccess>();
             access.setStatus(MotionAuthorization::NotDetermined);
             access.setAnswer(std::nullopt);
         },
         "LOCALIZE_BAROMETERTEST_MOTION_UNANSWERED",
         PressureTestViewController::kPermissionWait + 8, true},
        // Before system 17 the altimeter asks itself; its readings wait for the answer, which has
        // not come when the 5 s for the first reading are over.
        {"altimeter's motion question not answered in time",
         [](hw::Device& d) {
             d.setSystemVersion("16.7");
             auto& access = d.service<MotionAccess>();
             access.setStatus(MotionAuthorization::NotDetermined);
             access.setAnswer(std::nullopt);
         },
         "LOCALIZE_BAROMETERTEST_MOTION_UNANSWERED", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare("iphone-15-pro");
        device().setSystemVersion("18.1");  // the altimeter needs motion access
        c.wear(device());
        auto screen = openBarometer();
        simuser::StillSkill still;
        if (c.unscored) {
            EXPECT_EQ(follow(*screen, &still, c.seconds), Seen::Running);
            EXPECT_FALSE(screen->isFailed());
            EXPECT_EQ(tester->alertMessage(), CustomUtil::langStr(c.reason));
            // An answer that comes while the alert is up starts nothing.
            device().service<MotionAccess>().setStatus(MotionAuthorization::Authorized);
            os::RunLoop::main().runFor(3);
            EXPECT_FALSE(screen->isSampling());
            EXPECT_TRUE(screen->pressureArray().empty());
            ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")));
            os::RunLoop::main().runFor(2);
            EXPECT_TRUE(screen->hasEnded());
            EXPECT_FALSE(screen->isFailed());
            EXPECT_TRUE(flow->reports.empty()) << "no score";
            EXPECT_EQ(screen->failureReason(), CustomUtil::langStr(c.reason));
            EXPECT_FALSE(screen->isSampling());
            EXPECT_FALSE(screen->isWaitingForPermission());
            continue;
        }
        EXPECT_EQ(follow(*screen, &still, c.seconds), Seen::Failed);
        EXPECT_EQ(failureText(*screen), CustomUtil::langStr(c.reason));
        EXPECT_TRUE(tester->isShowing(CustomUtil::langStr(c.reason)));
        EXPECT_FALSE(screen->isSampling());
        EXPECT_FALSE(screen->isWaitingForPermission());
        // Nothing was measured: no hint to hold the phone still.
        if (std::string(c.reason) == "LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION") {
            EXPECT_FALSE(tester->isShowing(CustomUtil::langStr("LOCALIZE_BAROMETERTEST_HINT")));
        }
    }
}

TEST_F(BarometerScreenTest, APersonWhoDoesNothingStillHoldsAStillPhone) {
    auto screen = openBarometer();
    EXPECT_EQ(follow(*screen, nullptr, 8), Seen::Passed);
}

TEST_F(BarometerScreenTest, ClosingMidTestOrBeforeTheMotionAnswerStartsNothing) {
    auto screen = openBarometer();
    os::RunLoop::main().runFor(1.5);  // a sample or two in, not yet judged
    screen->closePressed();
    const size_t samples = screen->pressureArray().size();
    EXPECT_LT(samples, pressureverdict::samplesNeeded(SampleUse::Screen));
    os::RunLoop::main().runFor(10);
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_FALSE(screen->isSampling());
    EXPECT_EQ(screen->pressureArray().size(), samples);

    // The motion question is still open when the person closes; their later answer starts nothing.
    prepare("iphone-15-pro");
    auto& access = device().service<MotionAccess>();
    access.setStatus(MotionAuthorization::NotDetermined);
    access.setAnswer(std::nullopt);
    auto waiting = openBarometer();
    EXPECT_TRUE(waiting->isWaitingForPermission());
    waiting->closePressed();
    access.setStatus(MotionAuthorization::Authorized);
    os::RunLoop::main().runFor(10);
    EXPECT_FALSE(waiting->isSampling());
    EXPECT_TRUE(waiting->pressureArray().empty());
    EXPECT_TRUE(flow->reports.empty());

    // Answered while the screen still waits: the test goes on and passes.
    prepare("iphone-15-pro");
    device().service<MotionAccess>().setStatus(MotionAuthorization::NotDetermined);
    device().service<MotionAccess>().setAnswer(std::nullopt);
    auto answered = openBarometer();
    device().service<MotionAccess>().setStatus(MotionAuthorization::Authorized);
    EXPECT_EQ(follow(*answered, nullptr, 8), Seen::Passed);
}

// From system 17 on the altimeter needs motion access: the screen asks first and shows nothing
// until the person answers. An older system starts measuring at once.
TEST_F(BarometerScreenTest, FromSystem17TheScreenWaitsForTheMotionAnswer) {
    struct Case {
        const char* version;
        bool waits;
    };
    const Case cases[] = {
        {"9.3", false}, {"16.7", false}, {"17.0", true}, {"18.1", true}, {"26.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        prepare("iphone-15-pro");
        device().setSystemVersion(c.version);
        auto& access = device().service<MotionAccess>();
        access.setStatus(MotionAuthorization::NotDetermined);
        access.setAnswer(std::nullopt);
        auto screen = openBarometer();
        EXPECT_EQ(screen->isWaitingForPermission(), c.waits);
        EXPECT_EQ(screen->isSampling(), !c.waits);
        // Waiting, the screen shows nothing yet; measuring, its title and an empty gauge.
        EXPECT_EQ(tester->isShowing(CustomUtil::langStr("LOCALIZE_BAROMETERTEST_TITLE")), !c.waits);
        EXPECT_EQ(tester->isShowing("-- kPa"), !c.waits);
        screen->closePressed();
        os::RunLoop::main().runFor(1);

        // Asked once, the person allows it, and a still phone passes.
        prepare("iphone-15-pro");
        device().setSystemVersion(c.version);
        device().service<MotionAccess>().setStatus(MotionAuthorization::NotDetermined);
        device().service<MotionAccess>().setAnswer(MotionAuthorization::Authorized);
        auto answered = openBarometer();
        EXPECT_EQ(follow(*answered, nullptr, 8), Seen::Passed);
        EXPECT_EQ(device().service<MotionAccess>().prompts(), 1);
    }
}

TEST_F(BarometerScreenTest, OneJudgementEvenWhenMoreSamplesAreOnTheirWay) {
    auto screen = openBarometer();
    os::RunLoop::main().runFor(10);
    EXPECT_EQ(screen->pressureArray().size(), pressureverdict::samplesNeeded(SampleUse::Screen));
    EXPECT_EQ(flow->reports.size(), 1u);
}

class VibratorScreenTest : public kvtest::ScreenTest {};

TEST_F(VibratorScreenTest, PassesOnlyWhenTheMotorShakesThePhone) {
    struct Case {
        const char* name;
        const char* profile;
        std::optional<hw::Fault> vibrator;
        double accelerometerNoise;
        bool acts;
        Seen expected;
        const char* reason = nullptr;  // the failure's own, when not the common notice
    };
    hw::Fault dead;
    dead.dead = true;
    constexpr const char* kNoisy = "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY";
    const Case cases[] = {
        {"healthy", "iphone-15-pro", std::nullopt, 0, true, Seen::Passed},
        {"healthy, older phone", "iphone-8", std::nullopt, 0, true, Seen::Passed},
        // The motor still shakes a phone whose accelerometer is a little noisy.
        {"slightly noisy accelerometer", "iphone-15-pro", std::nullopt, 0.05, true, Seen::Passed},
        {"dead motor", "iphone-15-pro", dead, 0, true, Seen::Failed},
        // Its jitter alone would rise above 10 % as often as not: too noisy to tell.
        {"dead motor, noisy accelerometer", "iphone-15-pro", dead, 0.5, true, Seen::Failed, kNoisy},
        {"dead motor, very noisy accelerometer", "iphone-8", dead, 1.0, true, Seen::Failed, kNoisy},
        {"the person does nothing", "iphone-15-pro", std::nullopt, 0, false, Seen::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.profile);
        if (c.vibrator) device().setFault("vibrator", *c.vibrator);
        if (c.accelerometerNoise > 0)
            device().setFault("accelerometer", {.noise = c.accelerometerNoise});
        auto screen = std::make_shared<VibratorTestViewController>();
        open(screen, CheckTypeVibrator, false);
        simuser::VibrationSkill feeling;
        EXPECT_EQ(follow(*screen, c.acts ? &feeling : nullptr, 12), c.expected);
        if (c.reason) EXPECT_EQ(screen->failureReason(), CustomUtil::langStr(c.reason));
    }
}

// "Vibration" also names the test's row and tile: a screen that only says the word, with a
// Start button of its own, is not the vibration test, and the person leaves it alone.
TEST_F(VibratorScreenTest, ThePersonStartsNothingOnAnotherScreenThatSaysVibration) {
    auto other = std::make_shared<ui::View>(flow->view()->bounds());
    auto title = std::make_shared<ui::Label>(gfx::Rect{20, 100, 300, 40});
    title->setText(CustomUtil::langStr("LOCALIZE_VIBRATORTEST_TITLE"));
    other->addSubview(title);
    auto start = std::make_shared<ui::Button>(gfx::Rect{20, 200, 200, 50});
    start->setTitle(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"));
    int taps = 0;
    start->addAction([&taps](ui::Control&, const ui::Event*) { ++taps; },
                     ui::ControlEvent::TouchUpInside);
    other->addSubview(start);
    flow->view()->addSubview(other);
    os::RunLoop::main().runFor(0.1);
    ASSERT_TRUE(person->showing("LOCALIZE_VIBRATORTEST_TITLE"));
    ASSERT_TRUE(tester->findByText(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    simuser::VibrationSkill feeling;
    for (int look = 0; look < 8; ++look) {
        feeling.answer(*person);
        os::RunLoop::main().runFor(0.25);
    }
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(person->journal().empty());
}

TEST_F(VibratorScreenTest, ClosingMidTestStopsTheMotorAndReportsNothing) {
    auto screen = std::make_shared<VibratorTestViewController>();
    open(screen, CheckTypeVibrator, false);
    screen->startPressed();
    os::RunLoop::main().runFor(2.5);
    screen->closePressed();
    const int ticks = screen->vibrationTicks();
    os::RunLoop::main().runFor(10);
    EXPECT_EQ(screen->vibrationTicks(), ticks);
    EXPECT_TRUE(flow->reports.empty());
}

TEST_F(VibratorScreenTest, ScreensMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        const std::string p = profile;
        prepare(p);
        auto vibrator = std::make_shared<VibratorTestViewController>();
        open(vibrator, CheckTypeVibrator, false);
        vibrator->startPressed();
        os::RunLoop::main().runFor(2.2);
        shoot("vibrator_" + p);
        EXPECT_TRUE(kvtest::seenWhole(*tester, *vibrator->titleLabel(), "the vibration title"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *vibrator->itemListView(), "the result list"));

        prepare(p);
        auto barometer = std::make_shared<PressureTestViewController>();
        open(barometer, CheckTypeBarometer, false);
        os::RunLoop::main().runFor(2.2);
        EXPECT_NE(barometer->pressureLabel()->text(), "-- kPa");
        shoot("barometer_" + p);
        EXPECT_TRUE(kvtest::seenWhole(*tester, *barometer->pressureLabel(), "the pressure"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *barometer->titleLabel(), "the barometer title"));
    }
}

}  // namespace
