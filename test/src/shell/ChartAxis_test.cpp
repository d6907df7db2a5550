// The chart axis model: widening and fitting its range to new numbers, and its tick values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestEnvironment.h"
#include "shell/MCChartAxis.h"

namespace {

using Range = std::optional<MCChartAxis::Range>;

// Builds a fresh axis through its setters and returns it by value, so no case sees the state of
// another. The first three arguments are all doubles in the order start, end, interval; a swapped
// pair still compiles.
MCChartAxis axis(double start, double end, double interval, uint64_t mode) {
    MCChartAxis a;
    a.setNumberStart(start);
    a.setNumberEnd(end);
    a.setScaleInterval(interval);
    a.setAdjustMode(mode);
    return a;
}

class ChartAxisTest : public kvtest::EnvironmentTest {};

TEST_F(ChartAxisTest, Defaults) {
    MCChartAxis a;
    EXPECT_EQ(a.numberStart(), 0);
    EXPECT_EQ(a.numberEnd(), 10);
    EXPECT_EQ(a.scaleInterval(), 1);
    EXPECT_EQ(a.name(), std::nullopt);
    EXPECT_EQ(a.adjustMode(), MCChartAxis::AdjustWiden);
}

// Runs both adjusting methods on the same axis, where nullopt means that nothing has to move. Mode
// 2 moves an end when a number lies beyond it, mode 1 fits both ends to the numbers, and modes 0
// and 7 leave the axis alone.
TEST_F(ChartAxisTest, AdjustsByMode) {
    struct Case {
        const char* what;
        double start, end, interval;
        uint64_t mode;
        std::vector<double> numbers;
        Range withNumbers;
        // Appending keeps the old range covered even in mode 1: {-38, -21} on 0..100 by 10 fits to
        // -40..-20, but appending gives -40..100.
        Range byAppending;
    };
    // A moved end goes outward to a multiple of the interval: -2.5 becomes -3 and 12.2 becomes 13.
    // A number already on a multiple gains no extra step, so 110 gives 110 and not 120. An end
    // that stays put is not rounded.
    const Case cases[] = {
        {"widen both ends",
         0,
         10,
         1,
         2,
         {-2.5, 12.2},
         MCChartAxis::Range{-3, 13},
         MCChartAxis::Range{-3, 13}},
        {"inside the range", 0, 10, 1, 2, {3, 7}, std::nullopt, std::nullopt},
        {"only the start",
         0,
         10,
         1,
         2,
         {-0.5, 4},
         MCChartAxis::Range{-1, 10},
         MCChartAxis::Range{-1, 10}},
        {"end already on the multiple",
         0,
         105,
         10,
         2,
         {110},
         MCChartAxis::Range{0, 110},
         MCChartAxis::Range{0, 110}},
        {"fit shrinks", 0, 100, 10, 1, {21, 38}, MCChartAxis::Range{20, 40}, std::nullopt},
        {"fit all negative",
         0,
         100,
         10,
         1,
         {-38, -21},
         MCChartAxis::Range{-40, -20},
         MCChartAxis::Range{-40, 100}},
        {"fit keeps a matching end",
         0,
         40,
         10,
         1,
         {21, 38},
         MCChartAxis::Range{20, 40},
         std::nullopt},
        {"fit unchanged", 20, 40, 10, 1, {21, 38}, std::nullopt, std::nullopt},
        {"never", 0, 10, 1, 0, {-50, 50}, std::nullopt, std::nullopt},
        {"unknown mode", 0, 10, 1, 7, {-50, 50}, std::nullopt, std::nullopt},
        {"no numbers", 0, 10, 1, 2, {}, std::nullopt, std::nullopt},
        {"zero interval", 0, 10, 0, 2, {-50, 50}, std::nullopt, std::nullopt},
        {"negative interval", 0, 10, -5, 1, {-50, 50}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MCChartAxis a = axis(c.start, c.end, c.interval, c.mode);
        EXPECT_EQ(a.adjustWithNumbers(c.numbers), c.withNumbers);
        EXPECT_EQ(a.adjustByAppendingNumbers(c.numbers), c.byAppending);
        // The axis itself never changes.
        EXPECT_EQ(a.numberStart(), c.start);
        EXPECT_EQ(a.numberEnd(), c.end);
    }
}

// Ticks are the multiples of the interval within the range, not steps counted from the start:
// -25..5 by 10 begins at -20. The fractional case uses quarters, which doubles hold exactly, so
// the vectors can be compared without a tolerance.
TEST_F(ChartAxisTest, TickValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, end, interval;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0, 105, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {20, 120, 20, {20, 40, 60, 80, 100, 120}},
        {-25, 5, 10, {-20, -10, 0}},
        {0.5, 1.5, 0.25, {0.5, 0.75, 1, 1.25, 1.5}},
        {1, 2, 5, {}},
        {0, 10, 0, {}},
        {0, 10, -1, {}},
        {0, 10, nan, {}},
        {0, 10, inf, {}},
        {nan, 10, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " by " << c.interval);
        EXPECT_EQ(axis(c.start, c.end, c.interval, 2).tickValues(), c.ticks);
    }
}

// Rounding -5 / 10 = -0.5 up gives -0.0, which compares equal to 0. An equality check cannot tell
// them apart, hence signbit.
TEST_F(ChartAxisTest, TicksNeverShowANegativeZero) {
    const auto ticks = axis(-5, 15, 10, 2).tickValues();
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_FALSE(std::signbit(ticks[0]));
    const auto range = axis(0, 10, 10, 2).adjustWithNumbers({-0.5, 5});
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ((*range)[0], -10);
    // The old start of -10 differs from the fitted 0, so a range is returned and its sign can be
    // checked; from 0..10 the result would be nullopt.
    const auto fit = axis(-10, 10, 10, 1).adjustWithNumbers({-0.0, 5});
    ASSERT_TRUE(fit.has_value());
    EXPECT_FALSE(std::signbit((*fit)[0]));
}

}  // namespace
