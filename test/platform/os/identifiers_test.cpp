/*
 * Checks that identifiers differ between runs and within one run, while the shared random source
 * repeats its numbers under the same seed. Each simulated run lives in its own environment and
 * takes its identifier before its numbers.
 */
#include "os/Identifiers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "os/Environment.h"
#include "os/Random.h"

namespace {

// What one run of a device draws: its identifier first, then what it measures by.
struct RunDraws {
    std::string identifier;
    std::vector<std::uint64_t> measured;
};

RunDraws runOfTheDevice() {
    const os::Environment run;
    // Both runs use this seed. Identifiers drawn from this source alone would therefore come out
    // equal in both.
    os::Random::shared().seed(0x5EED);
    RunDraws out;
    out.identifier = os::Identifiers::shared().uuidString();
    for (int i = 0; i < 16; ++i) out.measured.push_back(os::Random::shared().uniformInt(1000));
    return out;
}

TEST(IdentifiersTest, TwoRunsOfOneDeviceMeasureAlikeButNeverShareAnIdentifier) {
    const RunDraws first = runOfTheDevice();
    const RunDraws second = runOfTheDevice();
    EXPECT_EQ(first.measured, second.measured) << "an identifier took a measurement's draw";
    EXPECT_NE(first.identifier, second.identifier);
}

TEST(IdentifiersTest, EachIsANewVersionFourUuid) {
    const os::Environment run;
    // The fixed 4 marks the version, and 8, 9, A or B the variant; lower-case digits fail.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = os::Identifiers::shared().uuidString();
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        EXPECT_TRUE(seen.insert(id).second) << id << " came twice";
    }
}

}  // namespace
