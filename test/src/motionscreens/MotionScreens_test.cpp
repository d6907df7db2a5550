// The compass, direction and gyroscope screens, held by the simulated person: a healthy phone
// passes alone and in a one-tap run; a dead, stuck or noisy sensor fails its own screen; a person
// who does nothing lets the countdown fail it; closing mid-test stops the sensors and reports
// nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../framework/CountdownChecks.h"
#include "PictureChecks.h"
#include "ScreenTest.h"
#include "core/CheckTypes.h"
#include "hw/Faults.h"
#include "hw/Location.h"
#include "hw/SensorSignal.h"
#include "hwtests/motion/CompassTestViewController.h"
#include "hwtests/motion/DirectionTestViewController.h"
#include "hwtests/motion/GyroTestViewController.h"
#include "simuser/skills/MotionSkills.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using kvtest::Seen;

// One row of the case tables below. The run takes its fault from here, decides whether a skill
// acts, picks the way the screen is opened and compares the ending with `expected`.
struct MotionCase {
    const char* name;
    const char* part;  // the faulted part, or null
    // Ignored when `part` is null, so the healthy rows leave it as `{}`.
    hw::Fault fault;
    bool acts;  // the person does what is asked
    bool oneTap;
    Seen expected;
};

// This and the three helpers after it start from a default fault and change one field, so a
// failing row points to a single kind of defect.
hw::Fault dead() {
    hw::Fault f;
    f.dead = true;
    return f;
}
hw::Fault stuck() {
    hw::Fault f;
    f.stuck = true;
    return f;
}
hw::Fault noisy(double amount) {
    hw::Fault f;
    f.noise = amount;
    return f;
}
// Negative values weaken the reading and positive ones make it too strong; the direction cases use
// both signs.
hw::Fault gain(double dB) {
    hw::Fault f;
    f.gainDb = dB;
    return f;
}

// Runs one table row on whatever device the fixture loaded last. It does not call `prepare`
// itself, so a loop over rows has to do that first.
class MotionScreenTest : public kvtest::ScreenTest {
  protected:
    // `Screen` is the controller to build and `Skill` the way the person answers it. `type` must
    // be the check that belongs to `Screen`, since nothing here compares the two.
    template <typename Screen, typename Skill>
    void runCase(const MotionCase& c, CheckType type, double seconds) {
        SCOPED_TRACE(c.name);
        // Set before the screen opens, so the screen meets the faulty part from its first reading.
        if (c.part) device().setFault(c.part, c.fault);
        auto screen = std::make_shared<Screen>();
        open(screen, type, c.oneTap);
        // A new skill for each row, so nothing it remembers from one screen reaches the next.
        Skill skill;
        // A null skill makes `follow` only let time pass. A screen still open at the limit gives
        // `Seen::Running`, which matches neither Passed nor Failed, so a row cannot succeed by
        // never ending.
        EXPECT_EQ(follow(*screen, c.acts ? &skill : nullptr, seconds), c.expected);
    }
};

// The stuck sensor and the idle person run one-tap, the dead sensor alone, so failure is checked
// in both ways of opening the screen.
TEST_F(MotionScreenTest, CompassLightsTheRingOnlyForAWorkingMagnetometerTurnedAFullCircle) {
    const MotionCase cases[] = {
        {"healthy, alone", nullptr, {}, true, false, Seen::Passed},
        {"healthy, one-tap", nullptr, {}, true, true, Seen::Passed},
        {"dead magnetometer", "magnetometer", dead(), true, false, Seen::Failed},
        {"stuck magnetometer", "magnetometer", stuck(), true, true, Seen::Failed},
        {"the person does nothing", nullptr, {}, false, true, Seen::Failed},
    };
    for (const MotionCase& c : cases) {
        // Has to come before `runCase`, because the fault is set on the device loaded here. It
        // also makes a new flow, whose report list starts empty.
        prepare("iphone-15-pro");
        // 14 s at a look every 0.25 s is at most 56 looks; `follow` stops earlier once the screen
        // has ended.
        runCase<CompassTestViewController, simuser::CompassSkill>(c, CheckTypeCompass, 14);
    }
}

// The gain rows bracket the accepted range: -0.5 dB still passes, while -6 and +6 dB fail even
// though the person plays the game through. The noise rows do the same job from one side, since
// even 0.06 must fail.
TEST_F(MotionScreenTest, DirectionRollsTheBallThroughEveryRingOnlyOnASteadyAccelerometer) {
    const MotionCase cases[] = {
        {"healthy, alone", nullptr, {}, true, false, Seen::Passed},
        {"healthy, one-tap", nullptr, {}, true, true, Seen::Passed},
        {"dead accelerometer", "accelerometer", dead(), true, true, Seen::Failed},
        {"stuck accelerometer", "accelerometer", stuck(), true, false, Seen::Failed},
        {"noisy accelerometer", "accelerometer", noisy(0.2), true, true, Seen::Failed},
        {"slightly noisy accelerometer", "accelerometer", noisy(0.06), true, false, Seen::Failed},
        // Weak or hot, the ball still rolls, but gravity does not read 1 g.
        {"weak accelerometer", "accelerometer", gain(-30), true, false, Seen::Failed},
        {"a little weak accelerometer", "accelerometer", gain(-6), true, true, Seen::Failed},
        {"hot accelerometer", "accelerometer", gain(6), true, false, Seen::Failed},
        {"within a sensor's tolerance", "accelerometer", gain(-0.5), true, false, Seen::Passed},
        {"the person does nothing", nullptr, {}, false, true, Seen::Failed},
    };
    for (const MotionCase& c : cases) {
        prepare("iphone-15-pro");
        // 40 s is only an upper limit, up to 160 looks, as the loop in `follow` leaves when the
        // screen ends.
        runCase<DirectionTestViewController, simuser::BallSkill>(c, CheckTypeDirection, 40);
    }
}

// In the noisy row the person does twist the phone, yet the result must be Failed: jumps seen
// through heavy noise may not earn a pass.
TEST_F(MotionScreenTest, GyroscopeCountsThreeSharpJumpsOnlyFromAWorkingGyroscope) {
    const MotionCase cases[] = {
        {"healthy, alone", nullptr, {}, true, false, Seen::Passed},
        {"healthy, one-tap", nullptr, {}, true, true, Seen::Passed},
        {"dead gyroscope", "gyroscope", dead(), true, true, Seen::Failed},
        {"stuck gyroscope", "gyroscope", stuck(), true, false, Seen::Failed},
        {"noisy gyroscope", "gyroscope", noisy(3), true, true, Seen::Failed},
        {"the person does nothing", nullptr, {}, false, true, Seen::Failed},
    };
    for (const MotionCase& c : cases) {
        prepare("iphone-15-pro");
        runCase<GyroTestViewController, simuser::TwistSkill>(c, CheckTypeGyroscope, 14);
    }
}

// Each part closes its screen first and moves the phone afterwards or just waits. The 12 s that
// follow give a leftover timer or sensor update time to show itself as a report or a change on the
// screen.
TEST_F(MotionScreenTest, ClosingMidTestStopsTheSensorsAndReportsNothing) {
    auto compass = std::make_shared<CompassTestViewController>();
    open(compass, CheckTypeCompass, false);
    compass->closePressed();
    os::RunLoop::main().runFor(12);
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_FALSE(compass->motionManager());

    // A new flow as well as a new device, so the empty report list checked below belongs to this
    // screen alone.
    prepare("iphone-15-pro");
    auto ball = std::make_shared<DirectionTestViewController>();
    open(ball, CheckTypeDirection, false);
    // A copy taken just before closing, so any later movement of the ball shows as a difference.
    const gfx::Rect before = ball->ballView()->frame();
    ball->closePressed();
    // Tilted only after closing: a screen still listening would now roll the ball.
    tester->tiltDevice({0.5, 0, -0.8});
    os::RunLoop::main().runFor(12);
    EXPECT_EQ(ball->ballView()->frame(), before) << "the ball keeps still once closed";
    EXPECT_TRUE(flow->reports.empty());

    prepare("iphone-15-pro");
    auto gyro = std::make_shared<GyroTestViewController>();
    open(gyro, CheckTypeGyroscope, false);
    gyro->closePressed();
    tester->twistDevice();
    os::RunLoop::main().runFor(12);
    EXPECT_EQ(gyro->shakeCount(), 0);
    EXPECT_TRUE(flow->reports.empty());
}

// Segment numbers fall as the heading grows: 10 degrees gives 3 and 90 gives 0. Headings 350 and 0
// share segment 4, so the wrap at north does not split a segment, and a border lies between 0 and
// 10.
TEST_F(MotionScreenTest, CompassSegmentsFollowTheHeadingAndAJumpClearsTheRing) {
    EXPECT_EQ(CompassTestViewController::segmentForHeading(0), 4);
    EXPECT_EQ(CompassTestViewController::segmentForHeading(350), 4);
    EXPECT_EQ(CompassTestViewController::segmentForHeading(10), 3);
    EXPECT_EQ(CompassTestViewController::segmentForHeading(90), 0);
    auto compass = std::make_shared<CompassTestViewController>();
    open(compass, CheckTypeCompass, false);
    compass->touchBorder(3);
    compass->touchBorder(4);
    EXPECT_EQ(compass->hitCount(), 2);
    compass->touchBorder(9);  // no lit neighbour: the turn was not continuous
    EXPECT_EQ(compass->hitCount(), 0);
    // The far segment is not kept as the start of a new turn either; the ring is wholly empty
    // after a jump.
    EXPECT_FALSE(compass->isHit(9));
}

// Ten true headings in a row that repeat the one before (as -1 does without a known position)
// switch the screen to magnetic north for the rest of the run; a different one starts the count
// again.
TEST_F(MotionScreenTest, CompassFallsBackToMagneticHeadingAfterTenRepeats) {
    struct Case {
        const char* name;
        // Fed in order after a distinct first heading, so the first entry here is never itself a
        // repeat.
        std::vector<double> trueHeadings;
        bool magnetic;
    };
    // The parentheses matter: they ask for `times` copies of `value`, where braces would mean a
    // list of two elements.
    const auto repeated = [](int times, double value) { return std::vector<double>(times, value); };
    const auto joined = [](std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Eleven times -1 is one new heading and ten repeats, which switches; ten times -1 stops at
    // nine. In the third row 42 breaks the run after nine repeats and its own nine start from
    // zero, so eighteen repeats in all still do not switch.
    const Case cases[] = {
        {"a first heading and nine repeats", repeated(10, -1), false},
        {"a first heading and ten repeats", repeated(11, -1), true},
        {"nine repeats, another heading, nine repeats",
         joined(joined(repeated(10, -1), {42}), repeated(9, 42)), false},
        {"headings that move", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto compass = std::make_shared<CompassTestViewController>();
        open(compass, CheckTypeCompass, false);
        // Needed only as the argument of the callback, which the test calls directly instead of
        // waiting for the sensor.
        auto manager = hw::LocationManager::create();
        // A heading of its own first, so whatever the sensor reported before counts for nothing.
        ASSERT_FALSE(compass->usesMagneticHeading());
        std::vector<double> sequence{123.4};
        sequence.insert(sequence.end(), c.trueHeadings.begin(), c.trueHeadings.end());
        for (double trueHeading : sequence) {
            hw::Heading heading;
            heading.trueHeading = trueHeading;
            // The same in every update, so the row of moving headings also shows that a repeated
            // magnetic value does not count.
            heading.magneticHeading = 200;
            compass->locationManager_didUpdateHeading(*manager, heading);
        }
        EXPECT_EQ(compass->usesMagneticHeading(), c.magnetic);
        // This loop does not call `prepare`, so all rows share one flow; each screen is closed
        // before the next is presented over it.
        compass->closePressed();
    }
}

// A look at each screen mid-test on a phone and a tablet.
TEST_F(MotionScreenTest, ScreensMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        const std::string p = profile;
        prepare(p);
        auto compass = std::make_shared<CompassTestViewController>();
        open(compass, CheckTypeCompass, false);
        simuser::CompassSkill turning;
        // The result is ignored because the screen is meant to be still running. Ten looks and the
        // 1.5 s that `follow` adds leave a partly lit ring for the picture.
        follow(*compass, &turning, 2.5);
        EXPECT_GT(compass->hitCount(), 0);
        shoot("compass_" + p);
        EXPECT_TRUE(kvtest::seenWhole(*tester, *compass->titleLabel(), "the compass title"));

        prepare(p);
        auto ball = std::make_shared<DirectionTestViewController>();
        open(ball, CheckTypeDirection, false);
        // The game as it starts: once played, the ball may roll under the hint at the bottom.
        EXPECT_TRUE(kvtest::seenWhole(*tester, *ball->titleLabel(), "the tilt title"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *ball->ballView(), "the ball"));
        // The braces turn the ring constant into a `size_t`, so the comparison has the same
        // unsigned type on both sides.
        for (size_t i = 0; i < size_t{DirectionTestViewController::kRings}; ++i)
            EXPECT_TRUE(kvtest::seenWhole(*tester, *ball->ringView(i), "a ring"));
        simuser::BallSkill rolling;
        follow(*ball, &rolling, 1.5);
        shoot("direction_" + p);
        EXPECT_TRUE(kvtest::seenWhole(*tester, *ball->titleLabel(), "the tilt title"));

        prepare(p);
        auto gyro = std::make_shared<GyroTestViewController>();
        open(gyro, CheckTypeGyroscope, false);
        // No skill, so the picture shows the screen before any twist.
        follow(*gyro, nullptr, 1);
        shoot("gyroscope_" + p);
        EXPECT_TRUE(kvtest::seenWhole(*tester, *gyro->titleLabel(), "the twist title"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *gyro->shakeImage(), "the twist picture"));
    }
}

}  // namespace

namespace {

// The countdown's figure stands clear of the tilt, twist and compass pictures on a phone, a small
// phone and a tablet (behind them it showed through as grey blocks), and stays large enough to
// read at a glance.
TEST_F(MotionScreenTest, TheCountdownStandsClearOfThePictures) {
    struct Case {
        const char* name;
        // A factory rather than a screen, because the table outlives each `prepare` and every
        // profile needs a new controller built after it.
        std::function<std::shared_ptr<ActionTestViewController>()> make;
        CheckType type;
    };
    const Case cases[] = {
        {"tilt", [] { return std::make_shared<DirectionTestViewController>(); },
         CheckTypeDirection},
        {"twist", [] { return std::make_shared<GyroTestViewController>(); }, CheckTypeGyroscope},
        {"compass", [] { return std::make_shared<CompassTestViewController>(); }, CheckTypeCompass},
    };
    for (const char* profile : {"iphone-15-pro", "iphone-8", "ipad-air-wifi"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(profile) + " " + c.name);
            prepare(profile);
            auto screen = c.make();
            open(screen, c.type, false);
            // 1.1 s takes five steps of 0.25 s, so with the 1.5 s after the loop and the 0.6 s in
            // `open` the figure is looked at about 3.35 s in.
            follow(*screen, nullptr, 1.1);
            EXPECT_EQ(kvtest::countdownBehindAPicture(*screen), "");
            const auto& countdown = *screen->countdownLabel();
            // The font size times the shrink factor is the size really drawn. A nominal 80 points
            // scaled by 0.5 gives 40 and just passes; scaled by 0.4 it gives 32 and fails, which
            // the nominal size alone would hide.
            EXPECT_GE(countdown.font().pointSize() * countdown.fontScaleForBounds(), 40);
            if (std::string(profile) == "iphone-15-pro")
                shoot(std::string("countdown_") + c.name + "_" + profile);
        }
}

}  // namespace
