// The vibration system sound and the haptic taps shake the accelerometer, unless the motor is
// dead; the accelerometer's own fault silences or scales what it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "DeviceFixture.h"
#include "audio/SystemSound.h"
#include "hw/Accelerometer.h"
#include "hw/Device.h"
#include "hw/Vibrator.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Timer.h"

namespace {

class VibrationTest : public kvtest::DeviceTest {
  protected:
    // Samples the accelerometer every 10 ms for `seconds`; `at` (seconds in) runs `act` once.
    // Answers how much the summed change of |x| + |y| + |z| over the 20 samples from that moment
    // exceeds that of the 20 before it, in per cent.
    double riseAround(double at, const std::function<void()>& act) {
        std::vector<double> magnitude;
        int tick = 0;
        const int actAt = static_cast<int>(std::lround(at / 0.01));
        os::TimerSlot timer(os::Timer::repeating(0.01, [&](os::Timer&) {
            if (tick++ == actAt) act();
            auto a = device().service<hw::Accelerometer>().acceleration();
            magnitude.push_back(std::abs(a.x) + std::abs(a.y) + std::abs(a.z));
        }));
        os::RunLoop::main().runFor(at + 0.5);
        timer.reset();
        double before = 0, after = 0;
        auto change = [&](int i) {
            return std::abs(magnitude[static_cast<size_t>(i)] -
                            magnitude[static_cast<size_t>(i - 1)]);
        };
        for (int i = actAt - 20; i < actAt; ++i) before += change(i);
        for (int i = actAt; i < actAt + 20; ++i) after += change(i);
        return (after - before) * 100 / before;
    }
};

TEST_F(VibrationTest, TheVibrationSoundShakesTheAccelerometerUnlessTheMotorIsDead) {
    struct Case {
        const char* name;
        std::function<void(hw::Device&)> wear;
        bool felt;
    };
    const Case cases[] = {
        {"healthy", [](hw::Device&) {}, true},
        {"weak motor", [](hw::Device& d) { d.setFault("vibrator", {.gainDb = -6}); }, true},
        {"dead motor", [](hw::Device& d) { d.setFault("vibrator", {.dead = true}); }, false},
        {"broken motor", [](hw::Device& d) { d.breakComponent(hw::Component::Vibrator); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device().loadProfile(device().profile().json);
        c.wear(device());
        const double rise =
            riseAround(1.0, [] { audio::playSystemSound(audio::kSystemSoundVibrate); });
        if (c.felt) {
            EXPECT_GT(rise, 300);
        } else {
            EXPECT_LT(rise, 100);
        }
        auto events = device().service<hw::Vibrator>().events();
        ASSERT_EQ(events.size(), 1u) << "the motor was asked either way";
        EXPECT_DOUBLE_EQ(events[0].duration, hw::Vibrator::kVibrationSeconds);
    }
    loadDevice("iphone-8-worn");
    EXPECT_LT(riseAround(1.0, [] { audio::playSystemSound(audio::kSystemSoundVibrate); }), 100)
        << "the worn profile's motor is dead";
}

TEST_F(VibrationTest, AHapticTapIsAShortShake) {
    EXPECT_GT(riseAround(0.5, [&] { device().service<hw::Vibrator>().impact(1.0); }), 100);
    auto events = device().service<hw::Vibrator>().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].strength, hw::Vibrator::kTapG);
}

TEST_F(VibrationTest, TheAccelerometersFaultIsWhatItReads) {
    auto& accelerometer = device().service<hw::Accelerometer>();
    EXPECT_NEAR(accelerometer.acceleration().z, -1, 0.01) << "at rest, face up";
    device().setFault("accelerometer", {.gainDb = -6});
    EXPECT_NEAR(accelerometer.acceleration().z, -0.5, 0.01);
    device().setFault("accelerometer", {.dead = true});
    auto dead = accelerometer.acceleration();
    EXPECT_EQ(dead.x, 0);
    EXPECT_EQ(dead.z, 0);
}

TEST_F(VibrationTest, AMotorShakesAlikeWhateverTheClockReadsWhenItStarts) {
    // A vibration may begin at any clock reading: what a sampler sees of it must not hang on the
    // instant it began.
    auto& accelerometer = device().service<hw::Accelerometer>();
    const double now = os::Clock::shared().now();
    const auto buzzFrom = [&](double start) {
        std::vector<hw::Acceleration> still, shaken;
        for (int k = 0; k < 40; ++k)
            still.push_back(accelerometer.accelerationAt(start + k * 0.01));
        accelerometer.shake(start, hw::Vibrator::kVibrationSeconds, hw::Vibrator::kVibrationG);
        for (int k = 0; k < 40; ++k)
            shaken.push_back(accelerometer.accelerationAt(start + k * 0.01));
        std::vector<hw::Acceleration> buzz;
        for (size_t k = 0; k < still.size(); ++k)
            buzz.push_back(
                {shaken[k].x - still[k].x, shaken[k].y - still[k].y, shaken[k].z - still[k].z});
        return buzz;
    };
    // A whole second apart, and then a part of the motor's turn further on.
    const auto first = buzzFrom(now + 1);
    for (double later : {now + 2, now + 3.0013, now + 4.0029}) {
        SCOPED_TRACE(later - now);
        const auto second = buzzFrom(later);
        ASSERT_EQ(first.size(), second.size());
        double largest = 0;
        for (size_t k = 0; k < first.size(); ++k) {
            largest = std::max(largest, std::abs(first[k].x));
            EXPECT_NEAR(first[k].x, second[k].x, 1e-6) << "sample " << k;
            EXPECT_NEAR(first[k].y, second[k].y, 1e-6) << "sample " << k;
            EXPECT_NEAR(first[k].z, second[k].z, 1e-6) << "sample " << k;
        }
        EXPECT_GT(largest, hw::Vibrator::kVibrationG / 2) << "the motor did shake it";
    }
}

}  // namespace
