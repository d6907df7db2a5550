// Single tests end to end: `kestrelvale --test NAMES` opens each test from the check tab's list as
// a person would, the simulated user does what it asks, and the rows print as the one-tap table's.
// A healthy tablet passes what it has and lists what it lacks as not available; a worn phone fails
// the tests of its faulted parts only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

struct SingleRun {
    std::unique_ptr<LoopbackServer> server;
    std::future<AppRun> run;
    fs::path data;
    fs::path errors;  // standard error, when kept apart
};

class SingleTestsCommandTest : public kvtest::EnvironmentTest {
  protected:
    // Starts `kestrelvale --test` on the profile, against a loopback server of its own, in the
    // folder `name` (the profile's own by default), with `options` after the others; with
    // `faults` (JSON), on the profile worn so; standard error goes with the output unless kept
    // apart in `errors`.
    SingleRun start(const std::string& profile, const std::string& tests,
                    const std::string& options = "--lang en", const std::string& name = "",
                    bool errorsApart = false, const char* faults = nullptr) {
        SingleRun single;
        single.server = std::make_unique<LoopbackServer>();
        serveMaker(*single.server);
        // The member gate of the professional tests takes any account.
        servePartner(*single.server, "single@example.com");
        const fs::path folder = env.home() / (name.empty() ? profile : name);
        fs::create_directories(folder);
        const fs::path config = folder / "config.json";
        os::file::writeAtomically(config, loopbackConfig(*single.server).dump());
        single.data = folder / "data";
        if (errorsApart) single.errors = folder / "errors.txt";
        std::string device = profile;
        if (faults) {
            os::Value worn = os::parseJSON(*os::file::read(
                *os::Sandbox::shared().resourcePath("devices/" + profile + ".json")));
            const os::Value parts = os::parseJSON(faults);
            for (const auto& [part, fault] : parts.items()) worn["faults"][part] = fault;
            device = (folder / "worn.json").string();
            os::file::writeAtomically(device, worn.dump());
        }
        const std::string arguments =
            os::format("--test '%@' --device '%@' --data '%@' --config '%@' %@", tests, device,
                       single.data.string(), config.string(), options);
        single.run = std::async(std::launch::async, [arguments, errors = single.errors] {
            return errors.empty() ? runApp(arguments, true) : runApp(arguments, errors);
        });
        return single;
    }
};

struct Expected {
    const char* outcome;
    const char* score;
    const char* reason;  // part of it
};

// The printed rows, and beside each the score the app stored: a row that passed or failed is
// stored so (what the plain report and the certificate show); any other leaves it untested.
void expectRows(SingleRun& single, const std::map<CheckType, Expected>& expected,
                const std::vector<std::string>& journal) {
    const AppRun run = single.run.get();
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = tableRows(run.output, "Single test");
    ASSERT_EQ(rows.size(), expected.size()) << run.output;
    for (const auto& [id, want] : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(rows.count(id)) << run.output;
        EXPECT_EQ(rows.at(id).outcome, want.outcome) << run.output;
        EXPECT_EQ(rows.at(id).score, want.score);
        EXPECT_TRUE(contains(rows.at(id).reason, want.reason)) << rows.at(id).reason;
        const std::optional<int> stored = storedScore(single.data, id);
        const std::string outcome = want.outcome;
        if (outcome == "passed" || outcome == "failed") {
            EXPECT_EQ(stored, std::stoi(want.score)) << "stored";
        } else {
            EXPECT_TRUE(!stored || *stored == CheckScoreNotTested) << "stored " << *stored;
        }
    }
    for (const auto& line : journal) EXPECT_TRUE(contains(run.output, line)) << line;
}

TEST_F(SingleTestsCommandTest, EachNamedTestRunsFromTheListAndPrintsItsRow) {
    // Names in any case or ids; the three runs go side by side.
    auto healthy =
        start("ipad-air-wifi", "compass, GYROSCOPE," + std::to_string(CheckTypeCellular) + ",GPS");
    auto worn = start("iphone-8-worn", "Vibration,8,Compass");
    auto unknown = start("iphone-8", "Compass,Flux Capacitor");
    auto jack = start("ipod-touch-7-worn", "Earphones,Speaker");

    // A Wi-Fi tablet has no cellular radio: not on its list, so not available, never failed. It
    // lists GPS but has no receiver, which the test's screen says (as a one-tap run does).
    expectRows(healthy,
               {{CheckTypeCompass, {"passed", "100", ""}},
                {CheckTypeGyroscope, {"passed", "100", ""}},
                {CheckTypeCellular,
                 {"not available", "-", "This model does not have the part this test checks."}},
                {CheckTypeGPS, {"not available", "-", "This device has no GPS receiver."}}},
               {"opened the list of tests", "opened the test \"Compass\"",
                "saw the test \"Gyroscope\" end", "answered \"Got it\" to \"Notice\""});
    // A dead motor and a stuck gyroscope fail their own tests, the gyroscope's row saying what it
    // waited for; the compass is not touched.
    expectRows(worn,
               {{CheckTypeVibrator, {"failed", "0", ""}},
                {CheckTypeGyroscope,
                 {"failed", "0", "Time ran out before the gyroscope sensed 3 sharp twists"}},
                {CheckTypeCompass, {"passed", "100", ""}}},
               {"opened the test \"Vibration\"", "saw the test \"Vibration\" end"});
    // A headphone jack that senses no plug: asked for the headphones twice, the person plugs them
    // in and pushes the plug in again; the screen then fails the test, and the failure is stored.
    // They take the headphones out before the speaker test, which passes.
    expectRows(
        jack,
        {{CheckTypeEarphone, {"failed", "0", "The headphone jack did not sense the headphones"}},
         {CheckTypeSpeaker, {"passed", "100", ""}}},
        {"pulled the plug out and pushed it in again",
         "took the headphones out again after the test"});

    // A name the catalogue lacks ends the run before any test starts, with its own status.
    const AppRun refused = unknown.run.get();
    EXPECT_EQ(WEXITSTATUS(refused.status), 11) << refused.output;
    EXPECT_TRUE(contains(refused.output, "--test: no test named \"Flux Capacitor\""))
        << refused.output;
    EXPECT_FALSE(contains(refused.output, "Single test")) << refused.output;
}

// A test is named in any of the app's languages, whatever the run's; each says on standard error
// how it ended, in the run's language, and the report on standard output is as before. A name
// that matches none lists every test in the run's language, with the nearest name.
TEST_F(SingleTestsCommandTest, TestsAreNamedInAnyLanguageAndEachSaysHowItEnded) {
    // The profile's own language is Chinese; the names are English.
    auto chinese = start("iphone-8-worn", "Vibration,gyroscope,10", "", "chinese", true);
    auto german = start("iphone-8", "Lautsprecher", "--lang en", "german", true);
    auto unknown =
        start("iphone-8", "Lautsprechr,Flux Capacitor,camera", "--lang de", "unknown", true);

    const AppRun worn = chinese.run.get();
    const std::string wornErrors = os::file::read(chinese.errors).value_or("");
    ASSERT_EQ(worn.status, 0) << worn.output << wornErrors;
    EXPECT_TRUE(contains(worn.output, "單項檢測：共 3 項，通過 1，未通過 2")) << worn.output;
    EXPECT_TRUE(contains(wornErrors,
                         "[1/3] 震動 \u2026 未通過\n[2/3] 陀螺儀 \u2026 未通過\n"
                         "[3/3] 指南針 \u2026 通過\n"))
        << wornErrors;
    EXPECT_FALSE(contains(worn.output, "[1/3]")) << "the report is as it was";

    const AppRun speaker = german.run.get();
    const std::string speakerErrors = os::file::read(german.errors).value_or("");
    ASSERT_EQ(speaker.status, 0) << speaker.output << speakerErrors;
    const auto rows = tableRows(speaker.output, "Single test");
    ASSERT_TRUE(rows.count(CheckTypeSpeaker)) << speaker.output;
    EXPECT_EQ(rows.at(CheckTypeSpeaker).outcome, "passed");
    EXPECT_TRUE(contains(speaker.output, "opened the test \"Speaker\"")) << speaker.output;
    EXPECT_TRUE(contains(speakerErrors, "[1/1] Speaker \u2026 passed\n")) << speakerErrors;

    const AppRun refused = unknown.run.get();
    const std::string refusal = os::file::read(unknown.errors).value_or("");
    EXPECT_EQ(WEXITSTATUS(refused.status), 11) << refusal;
    for (const std::string& part : std::vector<std::string>{
             "--test: no test named \"Lautsprechr\" (did you mean \"Lautsprecher\"?), \"Flux "
             "Capacitor\", \"camera\" (a word of several tests' names: \"Frontkamera\", "
             "\"Rückkamera\",",
             "; give a test's name, in any of the app's languages, or its id",
             os::format("Lautsprecher (%d)", CheckTypeSpeaker),
             os::format("Gyroskop (%d)", CheckTypeGyroscope)})
        EXPECT_TRUE(contains(refusal, part)) << part << "\n" << refusal;
    EXPECT_FALSE(contains(refusal, "[1/")) << "no test ran";
}

// A name that names no test is refused before the data folder is set up. A professional test
// without an account stops at the member gate and lists what was asked, none of it run, as a
// professional run stopped there does.
TEST_F(SingleTestsCommandTest, AMisspeltNameLeavesNoFolderAndTheGateListsWhatWasNotRun) {
    ::unsetenv("KESTRELVALE_ACCOUNT");
    auto misspelt = start("iphone-15-pro", "Compas", "--lang en", "misspelt");
    auto gated =
        start("iphone-15-pro", "Compass," + std::to_string(CheckTypeNFCPro), "--lang en", "gated");

    const AppRun refused = misspelt.run.get();
    EXPECT_EQ(WEXITSTATUS(refused.status), 11) << refused.output;
    EXPECT_TRUE(
        contains(refused.output, "--test: no test named \"Compas\" (did you mean \"Compass\"?)"))
        << refused.output;
    EXPECT_FALSE(fs::exists(misspelt.data)) << "no data folder is set up for a refused name";

    const AppRun gate = gated.run.get();
    EXPECT_EQ(WEXITSTATUS(gate.status), 12) << gate.output;
    EXPECT_TRUE(contains(gate.output, "a professional test stopped at the member gate"))
        << gate.output;
    const auto rows = tableRows(gate.output, "Single tests:");
    ASSERT_TRUE(rows.count(CheckTypeNFCPro)) << gate.output;
    EXPECT_EQ(rows.at(CheckTypeNFCPro).outcome, "not run") << gate.output;
    ASSERT_TRUE(rows.count(CheckTypeCompass)) << gate.output;
    EXPECT_EQ(rows.at(CheckTypeCompass).outcome, "passed") << gate.output;
    EXPECT_TRUE(contains(gate.output,
                         "Single tests: 2 tests, 1 passed, 0 failed, 0 skipped, 0 not "
                         "built, 1 not run, 0 not available"))
        << gate.output;
}

// Each run with --screenshots keeps its pictures in a new folder of its own in the one given, so a
// second run into the same folder mixes nothing with the first and replaces nothing put there.
TEST_F(SingleTestsCommandTest, EachRunsPicturesStayApart) {
    const fs::path shots = env.home() / "shots";
    fs::create_directories(shots);
    ASSERT_TRUE(os::file::writeAtomically(shots / "001-my-own.png", "mine"));
    const std::string options = "--lang en --screenshots '" + shots.string() + "'";
    std::vector<std::vector<std::string>> pictures;
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        auto single = start("iphone-15-pro", "Compass", options, name);
        const AppRun run = single.run.get();
        ASSERT_EQ(run.status, 0) << run.output;
        const fs::path own = shots / os::format("run-%03d", static_cast<int>(pictures.size()) + 1);
        EXPECT_TRUE(contains(run.output, "Screenshots of each step: " + own.string() + "\n"))
            << run.output;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(own))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty());
        EXPECT_TRUE(files.front().starts_with("001-")) << files.front();
        pictures.push_back(files);
    }
    // The same steps, each run's in its own folder; what was there before is as it was.
    EXPECT_EQ(pictures[0], pictures[1]);
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(shots))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"001-my-own.png", "run-001", "run-002"}));
    EXPECT_EQ(os::file::read(shots / "001-my-own.png"), "mine");
}

// Four runs: a ctest entry of their own beside the suite's.
class DeviceDrawsTest : public SingleTestsCommandTest {};

// Every draw a run decides by (the order of the quiz's answers, the tones a sound check plays)
// follows the device's identifier, not the host: one device draws alike on fresh folders and when
// launched again on the same one, and a device of the same model with another identifier draws
// otherwise. The quiz's two questions, pictured as the person meets them, show what was drawn:
// their answers come in one of some two thousand orders, so runs that drew from the host would
// rarely show the same two pictures.
TEST_F(DeviceDrawsTest, TheDrawsFollowTheDeviceNotTheHost) {
    os::Value profile = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
    const fs::path device = env.home() / "device.json";
    os::file::writeAtomically(device, profile.dump());
    profile["deviceIdentifier"] = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";
    const fs::path other = env.home() / "other-device.json";
    os::file::writeAtomically(other, profile.dump());
    // The pictures of the two questions a run took into `shots`, each told by a digest of it.
    const auto questions = [](SingleRun single, const fs::path& shots) {
        const AppRun run = single.run.get();
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<size_t> pictures;
        for (const char* step : {"-opened-the-test-specifications.png", "-tapped-start.png"}) {
            std::optional<std::string> picture;
            for (const auto& entry : fs::directory_iterator(shots / "run-001"))
                if (entry.path().filename().string().ends_with(step))
                    picture = os::file::read(entry.path());
            EXPECT_TRUE(picture) << step << " in " << run.output;
            pictures.push_back(std::hash<std::string>{}(picture.value_or("")));
        }
        return pictures;
    };
    const auto quiz = [&](const fs::path& profileFile, const std::string& folder,
                          const std::string& label) {
        const fs::path shots = env.home() / "shots" / label;
        fs::create_directories(shots);
        return std::pair(start(profileFile.string(), "Specifications",
                               "--lang en --screenshots '" + shots.string() + "'", folder),
                         shots);
    };
    auto first = quiz(device, "first", "first");
    auto second = quiz(device, "second", "second");
    auto otherDevice = quiz(other, "other", "other");
    const auto drawn = questions(std::move(first.first), first.second);
    EXPECT_EQ(questions(std::move(second.first), second.second), drawn) << "a fresh folder";
    auto again = quiz(device, "first", "again");
    EXPECT_EQ(questions(std::move(again.first), again.second), drawn) << "launched again";
    EXPECT_NE(questions(std::move(otherDevice.first), otherDevice.second), drawn)
        << "another device";
}

// Tests in a row whose screens show a button of the same caption, general and professional: each
// screen's button is its own, and the person presses it in its turn (the GPS test's Complete after
// the NFC test's), so every test ends and passes.
TEST_F(SingleTestsCommandTest, TestsInARowEachPressTheirOwnButtonOfASharedCaption) {
    const fs::path account = env.home() / "account.json";
    os::file::writeAtomically(account, R"({"email":"single@example.com","password":"pw-1"})");
    const std::string options = "--lang en --account '" + account.string() + "'";
    auto complete = start("iphone-15-pro", "549,519", options, "complete");
    auto startDone = start("iphone-8", "18,4,518,549", options, "start-done");
    // Five circles of the professional screen, then the general one's: pressed afresh.
    auto pressure = start("iphone-8", "535,35", options, "pressure");
    expectRows(complete,
               {{CheckTypeNFCPro, {"passed", "100", ""}}, {CheckTypeGPSPro, {"passed", "100", ""}}},
               {"saw the test \"NFC\" end", "saw the test \"GPS\" end"});
    expectRows(startDone,
               {{CheckTypeFlashlight, {"passed", "100", ""}},
                {CheckTypeFlashlightPro, {"passed", "100", ""}},
                {CheckTypeSpeaker, {"passed", "100", ""}},
                {CheckTypeNFCPro, {"passed", "100", ""}}},
               {"saw the test \"Speaker\" end", "saw the test \"NFC\" end"});
    expectRows(
        pressure,
        {{CheckType3DTouchPro, {"passed", "100", ""}}, {CheckType3DTouch, {"passed", "100", ""}}},
        {});
}

// Wi-Fi switched off for a test goes back on once that test is over, not between its two goes:
// the mobile data test's second go runs on mobile data, and a later test that needs a network has
// one (the Wi-Fi-only iPad signs in for a professional test; the GPS test looks its position up
// while the mobile radio is dead). This server gives no speed-test site: the mobile data test's
// second go has nothing to download, and its journal says when Wi-Fi came back.
TEST_F(SingleTestsCommandTest, WiFiSwitchedOffForATestComesBackOnAfterIt) {
    const fs::path account = env.home() / "account.json";
    os::file::writeAtomically(account, R"({"email":"single@example.com","password":"pw-1"})");
    const std::string options = "--lang en --account '" + account.string() + "'";
    auto ipad = start("ipad-air-wifi", "24,89", options, "ipad-bluetooth-display");
    auto deadRadio = start("iphone-15-pro", "520,519", options, "dead-radio-gps", false,
                           R"({"cellular": {"dead": true}})");
    auto mobileData = start("iphone-15-pro", "520", options, "mobile-data");
    constexpr const char* kBackOn = "switched Wi-Fi back on";
    expectRows(ipad,
               {{CheckTypeBluetooth, {"passed", "100", ""}},
                {CheckTypeScreenDisplay, {"passed", "100", ""}}},
               {"switched Wi-Fi off, as the Bluetooth test asked", kBackOn,
                "signed in with their partner account"});
    expectRows(deadRadio,
               {{CheckTypeCellularPro, {"not run", "-", "Please turn Wi-Fi off"}},
                {CheckTypeGPSPro, {"passed", "100", ""}}},
               {kBackOn});
    const AppRun run = mobileData.run.get();
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t ended = run.output.rfind("saw the test \"Mobile Data\" end");
    ASSERT_NE(ended, std::string::npos) << run.output;
    EXPECT_GT(run.output.find(kBackOn), ended) << run.output;
}

// The location and Bluetooth screens opened alone: a healthy phone passes both (the person switches
// Wi-Fi off for the Bluetooth test); a dead receiver fails the GPS test only.
TEST_F(SingleTestsCommandTest, GpsAndBluetoothRunAloneAndJudgeTheirOwnParts) {
    auto healthy = start("iphone-15-pro", "GPS,Bluetooth");
    auto dead = start("iphone-15-pro-water-damaged", "GPS,Bluetooth");
    expectRows(healthy,
               {{CheckTypeGPS, {"passed", "100", ""}}, {CheckTypeBluetooth, {"passed", "100", ""}}},
               {"answered Yes", "switched Wi-Fi off, as the Bluetooth test asked"});
    expectRows(dead,
               {{CheckTypeGPS, {"failed", "0", ""}}, {CheckTypeBluetooth, {"passed", "100", ""}}},
               {"answered No"});
}

// A dead part fails its own single test with what was measured, on every base model that has it,
// and the failure is stored; a healthy part beside it passes, whatever the order of the tests.
TEST_F(SingleTestsCommandTest, DeadPartsFailTheirOwnSingleTestsWithWhatWasMeasured) {
    constexpr const char* kNoWiFi = "No Wi-Fi connection within 10 seconds.";
    constexpr const char* kNoData = "No mobile data connection within 10 seconds.";
    constexpr const char* kNoPart = "This model does not have the part this test checks.";
    struct Case {
        const char* name;
        const char* profile;
        const char* tests;
        const char* faults;
        std::map<CheckType, Expected> rows;
    };
    const Case cases[] = {
        // The person switches Wi-Fi on (off, for mobile data) as asked; the radio joins nothing.
        {"iphone-8-dead-radios",
         "iphone-8",
         "Wi-Fi,Mobile Data",
         R"({"wifi": {"dead": true}, "cellular": {"dead": true}})",
         {{CheckTypeWiFi, {"failed", "0", kNoWiFi}},
          {CheckTypeCellular, {"failed", "0", kNoData}}}},
        {"iphone-15-pro-dead-wifi",
         "iphone-15-pro",
         "Wi-Fi,Phone Call",
         R"({"wifi": {"dead": true}})",
         {{CheckTypeWiFi, {"failed", "0", kNoWiFi}}, {CheckTypeCalling, {"passed", "100", ""}}}},
        {"iphone-15-pro-dead-cellular",
         "iphone-15-pro",
         "Mobile Data,Wi-Fi",
         R"({"cellular": {"dead": true}})",
         {{CheckTypeCellular, {"failed", "0", kNoData}}, {CheckTypeWiFi, {"passed", "100", ""}}}},
        {"ipad-dead-wifi",
         "ipad-air-wifi",
         "Wi-Fi,Mobile Data",
         R"({"wifi": {"dead": true}})",
         {{CheckTypeWiFi, {"failed", "0", kNoWiFi}},
          {CheckTypeCellular, {"not available", "-", kNoPart}}}},
        {"ipod-dead-wifi",
         "ipod-touch-7",
         "Wi-Fi",
         R"({"wifi": {"dead": true}})",
         {{CheckTypeWiFi, {"failed", "0", kNoWiFi}}}},
        // The speaker test after a microphone test sets its own microphone: the dead one it left
        // selected does not fail the speaker.
        {"ipad-dead-top-mic",
         "ipad-air-wifi",
         "25,4",
         R"({"topMicrophone": {"dead": true}})",
         {{CheckTypeMicTop, {"failed", "0", ""}}, {CheckTypeSpeaker, {"passed", "100", ""}}}},
        {"ipod-dead-rear-mic",
         "ipod-touch-7",
         "37,4",
         R"({"backMicrophone": {"dead": true}})",
         {{CheckTypeMicBack, {"failed", "0", ""}}, {CheckTypeSpeaker, {"passed", "100", ""}}}},
        {"iphone-8-dead-bottom-mic",
         "iphone-8",
         "32,4,31",
         R"({"bottomMicrophone": {"dead": true}})",
         {{CheckTypeMicBottom, {"failed", "0", ""}},
          {CheckTypeSpeaker, {"passed", "100", ""}},
          {CheckTypeReceiver, {"passed", "100", ""}}}},
        // The room's sweep ends with the depth scanner's screen: the compass test after it gets
        // its full turn.
        {"iphone-15-pro-lidar-compass-dead-barometer",
         "iphone-15-pro",
         "114,10,47",
         R"({"barometer": {"dead": true}})",
         {{CheckTypeLidar, {"passed", "100", ""}},
          {CheckTypeCompass, {"passed", "100", ""}},
          {CheckTypeBarometer, {"failed", "0", ""}}}},
        // Single failures say what was measured, as the one-tap rows do.
        {"iphone-8-dead-torch-bluetooth-cellular",
         "iphone-8",
         "Flashlight,Bluetooth,Phone Call",
         R"({"torch": {"dead": true}, "bluetooth": {"dead": true}, "cellular": {"dead": true}})",
         {{CheckTypeFlashlight,
           {"failed", "0", "The camera saw no change in light when the flashlight switched."}},
          {CheckTypeBluetooth, {"failed", "0", "Bluetooth did not turn on within 10 seconds."}},
          {CheckTypeCalling, {"failed", "0", "No mobile network operator was found."}}}},
        // A dead patch of the panel over the circle: no touch came, so no pressure was measured.
        {"iphone-8-dead-patch-over-pressure-circle",
         "iphone-8",
         "Pressure Touch",
         R"({"touch": {"zones": [[147, 293, 80, 80]]}})",
         {{CheckType3DTouch, {"failed", "0", "No touch was felt on the circle"}}}},
    };
    std::vector<SingleRun> runs;
    for (const Case& c : cases)
        runs.push_back(start(c.profile, c.tests, "--lang en", c.name, false, c.faults));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        expectRows(runs[i], cases[i].rows, {});
    }
}

}  // namespace
