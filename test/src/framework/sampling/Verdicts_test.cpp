// Each part's verdict as the one-tap check and the test screen use it: one table per part, each
// row saying what either use gives, so that a difference between them is written where it is
// meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "framework/sampling/GpsVerdict.h"
#include "framework/sampling/PressureSampler.h"
#include "framework/sampling/PressureVerdict.h"
#include "framework/sampling/SampleUse.h"
#include "framework/sampling/TorchVerdict.h"
#include "framework/sampling/VibrationVerdict.h"
#include "hw/Location.h"

namespace {

// ---- barometer ----

struct PressureOutcome {
    pressureverdict::Reading reading;
    const char* reason;
};

// Both uses need every reading to be a pressure that air at the surface can have, call five
// exactly equal readings frozen and fail a spread of 0.2 kPa or more; the one-tap check judges
// five samples, the screen decides at the third.
TEST(PressureVerdict, EachUseJudgesTheSamplesByTheSameRule) {
    using R = pressureverdict::Reading;
    constexpr const char* kReadings = "LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS";
    constexpr const char* kNoReading = "LOCALIZE_BAROMETERTEST_NO_READING";
    constexpr const char* kSpread = "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION";
    constexpr const char* kFrozen = "LOCALIZE_BAROMETER_FROZEN";
    constexpr const char* kImpossible = "LOCALIZE_BAROMETER_IMPOSSIBLE";
    // Around 100 kPa by ±a, the fifth at 100: a population deviation of a·√0.8.
    const auto around = [](double a) {
        return std::vector<double>{100 - a, 100 + a, 100 - a, 100 + a, 100};
    };
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> samples;
        PressureOutcome oneTap, screen;
    };
    const Case cases[] = {
        // A dead sensor gave nothing: not "too few".
        {"none", {}, {R::NeedMore, kNoReading}, {R::NeedMore, kNoReading}},
        {"two samples", {101.2, 101.3}, {R::NeedMore, kReadings}, {R::NeedMore, kSpread}},
        {"three steady samples",
         {101.2, 101.25, 101.22},
         {R::NeedMore, kReadings},
         {R::Passed, nullptr}},
        {"four", {101.2, 101.21, 101.2, 101.21}, {R::NeedMore, kReadings}, {R::Passed, nullptr}},
        {"steady",
         {101.2, 101.201, 101.199, 101.2, 101.2005},
         {R::Passed, nullptr},
         {R::Passed, nullptr}},
        {"more than five",
         {101.2, 101.21, 101.2, 101.21, 101.2, 101.21},
         {R::Passed, nullptr},
         {R::Passed, nullptr}},
        {"spread 0.188 kPa", around(0.21), {R::Passed, nullptr}, {R::Passed, nullptr}},
        {"spread 0.210 kPa", around(0.235), {R::Spread, kSpread}, {R::Spread, kSpread}},
        {"far apart", {95, 100, 105, 100, 100}, {R::Spread, kSpread}, {R::Spread, kSpread}},
        {"a spread just over 0.2 kPa",
         {100.0, 100.5, 100.0},
         {R::NeedMore, kReadings},
         {R::Spread, kSpread}},
        {"a wide spread", {100.0, 101.0, 102.0}, {R::NeedMore, kReadings}, {R::Spread, kSpread}},
        // A healthy sensor may repeat a rounded value a few times.
        {"three equal samples",
         {101.2, 101.2, 101.2},
         {R::NeedMore, kReadings},
         {R::NeedMore, kSpread}},
        {"four equal samples",
         {101.2, 101.2, 101.2, 101.2},
         {R::NeedMore, kReadings},
         {R::NeedMore, kSpread}},
        {"equal samples, then one that moves",
         {101.2, 101.2, 101.2, 101.3},
         {R::NeedMore, kReadings},
         {R::Passed, nullptr}},
        {"five equal samples",
         {101.2, 101.2, 101.2, 101.2, 101.2},
         {R::Frozen, kFrozen},
         {R::Frozen, kFrozen}},
        {"at the lowest surface pressure",
         {30, 30.01, 30, 30.01, 30},
         {R::Passed, nullptr},
         {R::Passed, nullptr}},
        {"at the highest",
         {110, 109.99, 110, 109.99, 110},
         {R::Passed, nullptr},
         {R::Passed, nullptr}},
        {"below the surface range",
         {29.99, 29.98, 29.99, 29.98, 29.99},
         {R::Impossible, kImpossible},
         {R::Impossible, kImpossible}},
        {"above it",
         {110.01, 110.02, 110.01, 110.02, 110.01},
         {R::Impossible, kImpossible},
         {R::Impossible, kImpossible}},
        {"a steady 5 kPa",
         {5.0, 5.001, 5.0, 5.001, 5.0},
         {R::Impossible, kImpossible},
         {R::Impossible, kImpossible}},
        {"one impossible sample",
         {101.2, 101.21, 0, 101.21, 101.2},
         {R::Impossible, kImpossible},
         {R::Impossible, kImpossible}},
        {"a reading that is not a number",
         {101.2, nan, 101.2},
         {R::NeedMore, kReadings},
         {R::Impossible, kImpossible}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto oneTap = pressureverdict::judge(c.samples, SampleUse::OneTap);
        EXPECT_EQ(oneTap.reading, c.oneTap.reading);
        EXPECT_STREQ(oneTap.reason, c.oneTap.reason);
        EXPECT_EQ(oneTap.passed(), c.oneTap.reading == R::Passed);
        const auto screen = pressureverdict::judge(c.samples, SampleUse::Screen);
        EXPECT_EQ(screen.reading, c.screen.reading);
        EXPECT_STREQ(screen.reason, c.screen.reason);
    }
}

TEST(PressureVerdict, OnlyIdenticalReadingsAreFrozen) {
    EXPECT_TRUE(PressureSampler::frozen({101.2, 101.2, 101.2, 101.2, 101.2}));
    EXPECT_FALSE(PressureSampler::frozen({101.2, 101.2, 101.2, 101.2, 101.2001}));
    EXPECT_FALSE(PressureSampler::frozen({101.2}));
    EXPECT_FALSE(PressureSampler::frozen({}));
}

TEST(PressureVerdict, DeviationIsComputedInDoubleAndNeverNaN) {
    struct Row {
        std::vector<double> values;
        double expected;
    };
    const std::vector<Row> rows = {
        // Steady readings: the single-precision difference of means went below 0 here.
        {{101.325, 101.325, 101.325, 101.325, 101.325}, 0},
        {{99.87, 99.87, 99.87, 99.87, 99.87}, 0},
        {{100.0, 100.1, 100.0, 100.1, 100.0}, 0.04899},
        {{100.0, 101.0, 100.0, 101.0, 100.5}, 0.4472},
        {{}, 0},
    };
    for (const Row& row : rows) {
        const double deviation = PressureSampler::populationDeviation(row.values);
        EXPECT_FALSE(std::isnan(deviation));
        EXPECT_NEAR(deviation, row.expected, 1e-4);
    }
}

// ---- flashlight ----

struct TorchOutcome {
    bool passed;
    const char* reason;
};

// The one-tap check needs all four measured frames to follow the torch, the screen two of its
// three comparisons; when no frame showed any light the camera, not the torch, is what failed.
TEST(TorchVerdict, EachUseCountsTheFramesThatFollowedTheTorch) {
    constexpr const char* kNoChange = "LOCALIZE_ONETAP_FAIL_FLASH_NO_CHANGE";
    constexpr const char* kBlind = "LOCALIZE_FLASH_CAMERA_BLIND";
    struct Case {
        int32_t passes;
        bool cameraBlind;
        TorchOutcome oneTap, screen;
    };
    const Case cases[] = {
        {0, false, {false, kNoChange}, {false, kNoChange}},
        {1, false, {false, kNoChange}, {false, kNoChange}},
        {2, false, {false, kNoChange}, {true, nullptr}},
        {3, false, {false, kNoChange}, {true, nullptr}},
        {4, false, {true, nullptr}, {true, nullptr}},
        {5, false, {true, nullptr}, {true, nullptr}},
        {0, true, {false, kBlind}, {false, kBlind}},
        {1, true, {false, kBlind}, {false, kBlind}},
        {3, true, {false, kBlind}, {true, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.passes << (c.cameraBlind ? " blind" : ""));
        const auto oneTap = torchverdict::judge(c.passes, c.cameraBlind, SampleUse::OneTap);
        EXPECT_EQ(oneTap.passed, c.oneTap.passed);
        EXPECT_STREQ(oneTap.reason, c.oneTap.reason);
        const auto screen = torchverdict::judge(c.passes, c.cameraBlind, SampleUse::Screen);
        EXPECT_EQ(screen.passed, c.screen.passed);
        EXPECT_STREQ(screen.reason, c.screen.reason);
    }
}

// A change counts only when it follows the torch. The one-tap check's first frame counts when it
// shows any light after the torch went on; the screen's first frame only sets the reference.
TEST(TorchVerdict, AChangeCountsWhenItFollowsTheTorch) {
    EXPECT_TRUE(torchverdict::brightnessFollowsTorch(true, 40, 41));
    EXPECT_FALSE(torchverdict::brightnessFollowsTorch(true, 40, 40));
    EXPECT_TRUE(torchverdict::brightnessFollowsTorch(false, 40, 39));
    EXPECT_FALSE(torchverdict::brightnessFollowsTorch(false, 40, 41));
    EXPECT_FALSE(torchverdict::brightnessFollowsTorch(true, -1, 200));
    EXPECT_TRUE(torchverdict::brightnessFollowsTorch(
        true, torchverdict::firstReference(SampleUse::OneTap), 1));
    EXPECT_FALSE(torchverdict::brightnessFollowsTorch(
        true, torchverdict::firstReference(SampleUse::Screen), 200));
    // Both stop after eight ticks, or once four frames followed the torch.
    EXPECT_FALSE(torchverdict::measuringEnds(3, 7));
    EXPECT_TRUE(torchverdict::measuringEnds(4, 5));
    EXPECT_TRUE(torchverdict::measuringEnds(0, 8));
}

// ---- vibrator ----

struct VibrationOutcome {
    int over300, over10;
    bool passes;
};

// Each onset is judged by the 20 records from it against the 20 before; the 20 records after an
// onset are not searched for another. A rise counts only when the window after it stands clear of
// the sensor's jitter before the first onset, with the motor still (a still lead gives none: any
// motion clears it). The one-tap check judges only onsets with both windows whole, wants clear
// shaking after and passes on two rises; the screen judges the shorter windows at the edges too,
// wants the shaking to grow clearly and passes on four. A still baseline (before-sum 0) gives an
// infinite rise when the motion grows and none when it stays still.
TEST(VibrationVerdict, EachUseCountsTheOnsetsWhoseMotionRoseClearOfTheJitter) {
    struct Step {
        size_t from, to;
        float change;
    };
    struct Case {
        const char* name;
        size_t count;
        std::vector<size_t> onsets;
        std::vector<Step> steps;
        VibrationOutcome oneTap, screen;
    };
    const Case cases[] = {
        {"four times the motion",
         100,
         {30},
         {{10, 30, 0.01f}, {30, 50, 0.05f}},
         {1, 1, false},
         {1, 1, false}},
        {"two and a half times",
         100,
         {30},
         {{10, 30, 0.01f}, {30, 50, 0.035f}},
         {0, 1, false},
         {0, 1, false}},
        // Half the lead still, half moving by 0.2 g: 15 % more stays within that jitter.
        {"a rise of 15 % within the jitter",
         100,
         {30},
         {{10, 30, 0.2f}, {30, 50, 0.23f}},
         {0, 0, false},
         {0, 0, false}},
        {"a rise of 8 %",
         100,
         {30},
         {{10, 30, 0.5f}, {30, 50, 0.54f}},
         {0, 0, false},
         {0, 0, false}},
        {"still before, shaking after", 100, {30}, {{30, 50, 0.05f}}, {1, 1, false}, {1, 1, false}},
        {"still before and after", 100, {30}, {}, {0, 0, false}, {0, 0, false}},
        {"an onset within the 20 after another",
         100,
         {30, 45},
         {{45, 65, 0.1f}},
         {1, 1, false},
         {1, 1, false}},
        {"an onset just past the 20 after another",
         100,
         {30, 51},
         {{30, 35, 0.1f}, {51, 71, 0.1f}},
         {2, 2, true},
         {2, 2, false}},
        {"a rise of jitter too small to be the motor",
         100,
         {30},
         {{10, 30, 0.001f}, {30, 50, 0.01f}},
         {0, 0, false},
         {0, 0, false}},
        // 10 % exactly is not enough; a little more is, where the shaking is clear.
        {"10 % exactly",
         100,
         {50},
         {{0, 100, 0.1f}, {50, 70, 0.11f}},
         {0, 0, false},
         {0, 0, false}},
        {"20 % on a strong baseline",
         100,
         {50},
         {{0, 100, 0.1f}, {50, 70, 0.12f}},
         {0, 1, false},
         {0, 0, false}},
        {"a resting sensor's jitter rising by a fifth",
         100,
         {50},
         {{0, 100, 0.003f}, {50, 70, 0.0036f}},
         {0, 0, false},
         {0, 0, false}},
        {"still before, a tremor after",
         100,
         {50},
         {{50, 70, 0.002f}},
         {0, 0, false},
         {0, 0, false}},
        {"still throughout", 100, {50}, {}, {0, 0, false}, {0, 0, false}},
        {"still before, shaking after the middle",
         100,
         {50},
         {{50, 70, 0.05f}},
         {1, 1, false},
         {1, 1, false}},
        {"two vibrations, both shaking",
         300,
         {100, 200},
         {{100, 140, 0.3f}, {200, 240, 0.3f}},
         {2, 2, true},
         {2, 2, false}},
        {"two vibrations, only the first shaking",
         300,
         {100, 200},
         {{100, 140, 0.3f}},
         {1, 1, false},
         {1, 1, false}},
        {"five vibrations, all shaking",
         600,
         {100, 200, 300, 400, 500},
         {{100, 140, 0.3f}, {200, 240, 0.3f}, {300, 340, 0.3f}, {400, 440, 0.3f}, {500, 540, 0.3f}},
         {5, 5, true},
         {5, 5, true}},
        // A window still before the first onset is enough; with no onset there is nothing to
        // judge.
        {"a still lead of one window", 60, {20}, {{20, 40, 0.05f}}, {1, 1, false}, {1, 1, false}},
        {"no onset at all", 100, {}, {{0, 100, 0.05f}}, {0, 0, false}, {0, 0, false}},
        // Less than a window still before the first onset: nothing tells the motor from the
        // sensor. Near the end the one-tap check has no whole window: it judges nothing and reads
        // nothing outside the records.
        {"an onset near the start",
         30,
         {5},
         {{0, 30, 0.01f}, {5, 6, 1.0f}},
         {0, 0, false},
         {0, 0, false}},
        {"an onset near the end",
         30,
         {25},
         {{0, 30, 0.01f}, {25, 26, 1.0f}},
         {0, 0, false},
         {1, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vibrationverdict::Record> records(c.count);
        for (const Step& step : c.steps)
            for (size_t i = step.from; i < step.to; ++i) records[i].change = step.change;
        for (size_t onset : c.onsets) records[onset].marker = 1.0f;
        const auto oneTap = vibrationverdict::countRises(records, SampleUse::OneTap);
        EXPECT_EQ(oneTap.over300, c.oneTap.over300);
        EXPECT_EQ(oneTap.over10, c.oneTap.over10);
        EXPECT_EQ(vibrationverdict::passes(oneTap, SampleUse::OneTap), c.oneTap.passes);
        const auto screen = vibrationverdict::countRises(records, SampleUse::Screen);
        EXPECT_EQ(screen.over300, c.screen.over300);
        EXPECT_EQ(screen.over10, c.screen.over10);
        EXPECT_EQ(vibrationverdict::passes(screen, SampleUse::Screen), c.screen.passes);
    }
}

// A window counts only when its mean change stands six standard errors of the resting jitter
// above the resting mean: just above that bar it counts, just below it does not.
TEST(VibrationVerdict, ARiseCountsOnlyAboveTheBarTheRestingJitterSets) {
    // Still: 0.01 and 0.03 g in turn, a mean of 0.02 and a deviation of 0.01; the bar lies at
    // 0.02 + 6 * 0.01 / sqrt(20), about 0.0334 g.
    const auto records = [](float after) {
        std::vector<vibrationverdict::Record> out(200);
        for (size_t i = 0; i < 100; ++i) out[i].change = i % 2 ? 0.03f : 0.01f;
        for (size_t onset : {100u, 150u}) {
            out[onset].marker = 1.0f;
            for (size_t i = onset; i < onset + 20; ++i) out[i].change = after;
            for (size_t i = onset + 20; i < onset + 50; ++i) out[i].change = i % 2 ? 0.03f : 0.01f;
        }
        return out;
    };
    const auto jitter = vibrationverdict::restingJitter(records(0.05f));
    ASSERT_TRUE(jitter);
    EXPECT_NEAR(jitter->mean, 0.02, 1e-6);
    EXPECT_NEAR(jitter->deviation, 0.01, 1e-6);
    EXPECT_NEAR(vibrationverdict::clearOf(*jitter), 0.0334, 1e-4);
    const auto above = vibrationverdict::countRises(records(0.0338f), SampleUse::OneTap);
    EXPECT_EQ(above.over10, 2);
    EXPECT_TRUE(vibrationverdict::passes(above, SampleUse::OneTap));
    const auto below = vibrationverdict::countRises(records(0.0330f), SampleUse::OneTap);
    EXPECT_EQ(below.over10, 0);
    EXPECT_FALSE(vibrationverdict::passes(below, SampleUse::OneTap));
}

// Records as the sampler takes them from a phone lying face up: each axis jitters uniformly by
// up to `noise` g (on a healthy sensor's 0.002), a running motor buzzes 0.3 g at 173 Hz on each
// axis for 0.4 s after each vibration starts, one a second, after a still second.
std::vector<vibrationverdict::Record> feltRecords(int vibrations, double noise, bool motor,
                                                  uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-1, 1);
    const double amplitude = 0.002 + noise;
    std::vector<vibrationverdict::Record> out;
    double previous = 0;
    int previousTicks = 0;
    const int samples = (vibrations + 1) * 100;
    for (int k = 0; k < samples; ++k) {
        const double t = 0.01 * k + 0.0005;
        const int ticks = std::min(static_cast<int>(t), vibrations);
        double axes[3] = {0, 0, -1};
        for (double& a : axes) a += amplitude * jitter(random);
        const double since = t - ticks;
        if (motor && ticks > 0 && since < 0.4) {
            const double phase = 2 * std::numbers::pi * 173 * since;
            for (int axis = 0; axis < 3; ++axis) axes[axis] += 0.3 * std::sin(phase + 2.1 * axis);
        }
        const double m = std::abs(axes[0]) + std::abs(axes[1]) + std::abs(axes[2]);
        if (k > 0) {
            vibrationverdict::Record record;
            record.change = static_cast<float>(std::abs(previous - m));
            record.marker = ticks != previousTicks ? 1.0f : 0.0f;
            out.push_back(record);
        }
        previous = m;
        previousTicks = ticks;
    }
    return out;
}

// A dead motor fails at any jitter of the sensor, whichever way the jitter falls, and a sensor
// that jitters too much to tell says so; a running motor passes on a healthy or a slightly noisy
// sensor. The one-tap check feels two vibrations, the screen five.
TEST(VibrationVerdict, ADeadMotorFailsUnderAnyJitterAndARunningOnePasses) {
    constexpr const char* kNoisy = "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY";
    constexpr const char* kNone = "LOCALIZE_ONETAP_FAIL_NO_VIBRATION";
    struct Case {
        double noise;
        bool motor;
        bool passes;
        const char* reason;  // when it fails
    };
    const Case cases[] = {
        {0, false, false, kNone},    {0.02, false, false, kNone},  {0.1, false, false, kNoisy},
        {0.3, false, false, kNoisy}, {0.52, false, false, kNoisy}, {0.8, false, false, kNoisy},
        {1.0, false, false, kNoisy}, {0, true, true, nullptr},     {0.02, true, true, nullptr},
        {0.05, true, true, nullptr},
    };
    for (const Case& c : cases) {
        for (const uint32_t seed : {1u, 7u, 42u, 1234u}) {
            SCOPED_TRACE(::testing::Message()
                         << "noise " << c.noise << (c.motor ? ", motor" : ", dead") << ", seed "
                         << seed);
            const auto oneTap = vibrationverdict::countRises(feltRecords(2, c.noise, c.motor, seed),
                                                             SampleUse::OneTap);
            EXPECT_EQ(vibrationverdict::passes(oneTap, SampleUse::OneTap), c.passes);
            const auto screen = vibrationverdict::countRises(feltRecords(5, c.noise, c.motor, seed),
                                                             SampleUse::Screen);
            EXPECT_EQ(vibrationverdict::passes(screen, SampleUse::Screen), c.passes);
            if (!c.passes) {
                EXPECT_EQ(vibrationverdict::failureKey(oneTap), c.reason);
                EXPECT_EQ(vibrationverdict::failureKey(screen), c.reason);
            }
        }
    }
}

// The one-tap check passes on two rises; the screen (five vibrations) on more than two above
// 300 % or more than three above 10 %, and its result row shows 60 for exactly two above 300 %.
TEST(VibrationVerdict, EachUsePassesOnItsOwnCountOfRises) {
    struct Case {
        vibrationverdict::Rises rises;
        bool oneTap, screen;
        CheckScore row;
    };
    const Case cases[] = {
        {{0, 0}, false, false, 0},  {{0, 1}, false, false, 0}, {{0, 2}, true, false, 0},
        {{1, 3}, true, false, 0},   {{2, 3}, true, false, 60}, {{2, 4}, true, true, 100},
        {{3, 0}, false, true, 100}, {{3, 3}, true, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rises.over300 << "/" << c.rises.over10);
        EXPECT_EQ(vibrationverdict::passes(c.rises, SampleUse::OneTap), c.oneTap);
        EXPECT_EQ(vibrationverdict::passes(c.rises, SampleUse::Screen), c.screen);
        EXPECT_EQ(vibrationverdict::rowScore(c.rises), c.row);
    }
}

// ---- GPS ----

// The one-tap check counts a fix that says something and whose accuracy the receiver vouches
// for; the screen calls the signal good up to a combined 163 m, the accuracies taken as
// reported.
TEST(GpsVerdict, EachUseSaysWhichFixCounts) {
    struct Case {
        double latitude, longitude, horizontal, vertical;
        bool oneTap, screen;
    };
    const Case cases[] = {
        {25.0, 121.5, 10, 5, true, true},
        {0, 0, 5, 5, true, true},  // a real fix at 0, 0
        {25.0, 121.5, 0, 0, true, true},
        {0, 0, 0, 0, false, true},
        {25.0, 121.5, -1, 5, false, true},  // a negative accuracy: not vouched for
        {0, 0, -1, -1, false, true},
        {25.0, 121.5, -1, -1, false, true},  // about 1.41 m combined
        {25.0, 121.5, 163, 0, true, true},
        {25.0, 121.5, 163.01, 0, true, false},
        {25.0, 121.5, 3, 4, true, true},
        {25.0, 121.5, 120, 120, true, false},
        {25.0, 121.5, 5, -1, true, true},
        {25.0, 121.5, 100, -140, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << "," << c.longitude << " +-"
                                          << c.horizontal << "/" << c.vertical);
        hw::Location location;
        location.coordinate = {c.latitude, c.longitude};
        location.horizontalAccuracy = c.horizontal;
        location.verticalAccuracy = c.vertical;
        EXPECT_EQ(gpsverdict::fixCounts(location, SampleUse::OneTap), c.oneTap);
        EXPECT_EQ(gpsverdict::fixCounts(location, SampleUse::Screen), c.screen);
    }
}

}  // namespace
