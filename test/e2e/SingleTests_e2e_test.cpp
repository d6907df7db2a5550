// Single tests end to end: `kestrelvale --test NAMES` opens each test from the check tab's list as
// a person would, the simulated user does what it asks, and the rows print as the one-tap table's.
// A healthy tablet passes what it has and lists what it lacks as not available; a worn phone fails
// the tests of its faulted parts only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

struct SingleRun {
    std::unique_ptr<LoopbackServer> server;
    std::future<AppRun> run;
};

class SingleTestsCommandTest : public kvtest::EnvironmentTest {
  protected:
    // Starts `kestrelvale --test` on the profile, against a loopback server of its own.
    SingleRun start(const std::string& profile, const std::string& tests) {
        SingleRun single;
        single.server = std::make_unique<LoopbackServer>();
        serveMaker(*single.server);
        const fs::path folder = env.home() / profile;
        fs::create_directories(folder);
        const fs::path config = folder / "config.json";
        os::file::writeAtomically(config, loopbackConfig(*single.server).dump());
        const std::string arguments =
            os::format("--test '%@' --device %@ --data '%@' --config '%@' --lang en", tests,
                       profile, (folder / "data").string(), config.string());
        single.run =
            std::async(std::launch::async, [arguments] { return runApp(arguments, true); });
        return single;
    }
};

struct Expected {
    const char* outcome;
    const char* score;
    const char* reason;  // part of it
};

void expectRows(const AppRun& run, const std::map<CheckType, Expected>& expected,
                const std::vector<std::string>& journal) {
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = tableRows(run.output, "Single test");
    ASSERT_EQ(rows.size(), expected.size()) << run.output;
    for (const auto& [id, want] : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(rows.count(id)) << run.output;
        EXPECT_EQ(rows.at(id).outcome, want.outcome) << run.output;
        EXPECT_EQ(rows.at(id).score, want.score);
        EXPECT_TRUE(contains(rows.at(id).reason, want.reason)) << rows.at(id).reason;
    }
    for (const auto& line : journal) EXPECT_TRUE(contains(run.output, line)) << line;
}

TEST_F(SingleTestsCommandTest, EachNamedTestRunsFromTheListAndPrintsItsRow) {
    // Names in any case or ids; the three runs go side by side.
    auto healthy =
        start("ipad-air-wifi", "compass, GYROSCOPE," + std::to_string(CheckTypeCellular) + ",GPS");
    auto worn = start("iphone-8-worn", "Vibration,8,Compass");
    auto unknown = start("iphone-8", "Compass,Flux Capacitor");

    // A Wi-Fi tablet has no cellular radio: not on its list, so not available, never failed. It
    // lists GPS but has no receiver, which the test's screen says (as a one-tap run does).
    expectRows(healthy.run.get(),
               {{CheckTypeCompass, {"passed", "100", ""}},
                {CheckTypeGyroscope, {"passed", "100", ""}},
                {CheckTypeCellular,
                 {"not available", "-", "This model does not have the part this test checks."}},
                {CheckTypeGPS, {"not available", "-", "This device has no GPS receiver."}}},
               {"opened the list of tests", "opened the test \"Compass\"",
                "saw the test \"Gyroscope\" end", "answered \"Got it\" to \"Notice\""});
    // A dead motor and a stuck gyroscope fail their own tests, the gyroscope's row saying what it
    // waited for; the compass is not touched.
    expectRows(worn.run.get(),
               {{CheckTypeVibrator, {"failed", "0", ""}},
                {CheckTypeGyroscope,
                 {"failed", "0", "Time ran out before the gyroscope sensed 3 sharp twists"}},
                {CheckTypeCompass, {"passed", "100", ""}}},
               {"opened the test \"Vibration\"", "saw the test \"Vibration\" end"});

    // A name the catalogue lacks ends the run before any test starts, with its own status.
    const AppRun refused = unknown.run.get();
    EXPECT_EQ(WEXITSTATUS(refused.status), 11) << refused.output;
    EXPECT_TRUE(contains(refused.output, "--test: no test named \"Flux Capacitor\""))
        << refused.output;
    EXPECT_FALSE(contains(refused.output, "Single test")) << refused.output;
}

// The location and Bluetooth screens opened alone: a healthy phone passes both (the person switches
// Wi-Fi off for the Bluetooth test); a dead receiver fails the GPS test only.
TEST_F(SingleTestsCommandTest, GpsAndBluetoothRunAloneAndJudgeTheirOwnParts) {
    auto healthy = start("iphone-15-pro", "GPS,Bluetooth");
    auto dead = start("iphone-15-pro-water-damaged", "GPS,Bluetooth");
    expectRows(healthy.run.get(),
               {{CheckTypeGPS, {"passed", "100", ""}}, {CheckTypeBluetooth, {"passed", "100", ""}}},
               {"answered Yes", "switched Wi-Fi off, as the Bluetooth test asked"});
    expectRows(dead.run.get(),
               {{CheckTypeGPS, {"failed", "0", ""}}, {CheckTypeBluetooth, {"passed", "100", ""}}},
               {"answered No"});
}

}  // namespace
