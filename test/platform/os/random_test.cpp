/*
 * Checks that os::Random repeats its draws for a given seed, matches the standard engine's known
 * output, and stays in range with an even spread. The tests share one generator, so each seeds it
 * before drawing and the results do not depend on test order.
 */
#include "os/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "TestEnvironment.h"

namespace {

using os::Random;

class RandomTest : public kvtest::EnvironmentTest {
  protected:
    Random& random = Random::shared();

    std::vector<double> draws(uint64_t seed) {
        random.seed(seed);
        std::vector<double> out;
        for (int i = 0; i < 20; ++i) {
            // Mixing the three kinds of draw also checks that they advance the generator alike on
            // each run. The integers fit a double exactly.
            out.push_back(static_cast<double>(random.uniformInt(1000)));
            out.push_back(random.uniformDouble());
            out.push_back(static_cast<double>(random.next32()));
        }
        return out;
    }
};

TEST_F(RandomTest, ASeedRepeatsItsDraws) {
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
}

TEST_F(RandomTest, SameDrawsOnEveryStandardLibrary) {
    // The engine is the standard 64-bit Mersenne Twister: its 10000th output from seed 5489 is
    // fixed.
    random.seed(5489);
    uint64_t last = 0;
    // Matching the engine's 10000th output requires each call to use one engine output and, with
    // this largest bound, return it unchanged.
    for (int i = 0; i < 10000; ++i) last = random.uniformInt(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(last, 9981545732273789042ULL);
}

TEST_F(RandomTest, DrawsStayInRangeAndSpreadEvenly) {
    random.seed(1);
    const uint64_t bounds[] = {1, 3, 100, (1ULL << 63) + 1};
    for (uint64_t n : bounds) {
        SCOPED_TRACE(n);
        for (int i = 0; i < 1000; ++i) EXPECT_LT(random.uniformInt(n), n);
    }
    // An empty range gives 0.
    EXPECT_EQ(random.uniformInt(0), 0u);

    std::array<int, 3> counts{};
    double sum = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        ++counts[random.uniformInt(3)];
        const double d = random.uniformDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        sum += d;
    }
    // Each count may stray 500 from the expected 10000.
    for (int count : counts) EXPECT_NEAR(count, kDraws / 3, kDraws / 60);
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

}  // namespace
