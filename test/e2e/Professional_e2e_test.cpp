// The professional run end to end: `kestrelvale --professional` on a healthy phone, the simulated
// user switching the check tab to its professional page and signing in at the member gate against
// a loopback partner that takes the account; the same run without an account, which stops at the
// gate; and the run on every other shipped profile, which fails only what its faults touch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "core/TestSpec.h"
#include "os/Format.h"
#include "os/LogText.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

constexpr const char* kProPassword = "pro-s3cret-Pw";
constexpr const char* kHealthyProfile = "iphone-15-pro";
constexpr size_t kSpeedFileBytes = 200 * 1024;

// The maker's and the partner's servers as a professional run on `profile` needs them; with a
// cellular speed standard (KB/s) when `cellStandard` is positive.
void serveProfessional(LoopbackServer& server, const std::string& profile,
                       double cellStandard = 0) {
    serveMaker(server);
    // The maker's standards for the strict audio tests and the Wi-Fi speed, as its server sends
    // them for the profile's model (the audio one the app ships): every play of the professional
    // audio tests and the Wi-Fi test's best speed are judged by them.
    const auto model = os::parseJSON(
        os::file::read(*os::Sandbox::shared().resourcePath("devices/" + profile + ".json"))
            .value_or("{}"));
    const auto standard = os::file::read(*os::Sandbox::shared().resourcePath(
        "standards/" + TestSpec::soundStandardsFileName(model.value("modelIdentifier", "")) +
        ".json"));
    os::Value deviceConfig = {{"AUDIO_STANDARD", os::parseJSON(standard.value_or("{}"))},
                              {"SPEEDWIFI_STANDARD", {{"DOWNLOAD", 42}}}};
    if (cellStandard > 0) deviceConfig["SPEEDCELL_STANDARD"] = {{"DOWNLOAD", cellStandard}};
    server.route("GET", "/api/kvp_device/device_config",
                 LoopbackServer::Reply::with(200, deviceConfig.dump()));
    // One speed-test site, served at 400 KB/s: the Wi-Fi test measures the loopback link.
    const os::Value speedConfig = {
        {"IP", "203.0.113.9"},
        {"NETWORK_NAME", "Loopback Net"},
        {"SPEED_CONFIG",
         {{{"NAME", "Loopback"}, {"URL", server.url("/speed.bin")}, {"SIZE", kSpeedFileBytes}}}}};
    server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                 LoopbackServer::Reply::with(200, speedConfig.dump()));
    server.route("GET", "/speed.bin", [](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::throttled(std::string(kSpeedFileBytes, 's'), 400 * 1024);
    });
    servePartner(server, "pro@example.com");
}

// What of a body's JSON `value` holds a secret: the members a secret's name marks that hold
// anything but "<redacted>", and the texts that redaction would still change.
void collectSecrets(const os::Value& value, std::vector<std::string>& found) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (os::isSecretName(key) && member != "<redacted>")
                found.push_back(key);
            else
                collectSecrets(member, found);
        }
    } else if (value.is_array()) {
        for (const auto& member : value) collectSecrets(member, found);
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (os::redactSecrets(text) != text) found.push_back(text);
    }
}

class ProfessionalCommandTest : public kvtest::EnvironmentTest {
  protected:
    ProfessionalCommandTest() {
        // The runs inherit this process's variables: none of them gives an account.
        ::unsetenv("KESTRELVALE_ACCOUNT");
        serveProfessional(server, kHealthyProfile);
        config = env.home() / "config.json";
        os::file::writeAtomically(config, loopbackConfig(server).dump());
        account = env.home() / "account.json";
        os::file::writeAtomically(
            account, os::format(R"({"email":"pro@example.com","password":"%@"})", kProPassword));
    }

    std::string arguments(const std::string& name, const std::string& extra,
                          const std::string& device = kHealthyProfile,
                          const fs::path& configFile = {}) const {
        return os::format(
            "--professional --device %@ --data '%@' --config '%@' "
            "--lang en %@",
            device, (env.home() / name).string(),
            (configFile.empty() ? config : configFile).string(), extra);
    }

    std::string withAccount() const { return "--account '" + account.string() + "'"; }

    LoopbackServer server;
    fs::path config, account;
};

TEST_F(ProfessionalCommandTest, WithoutAnAccountTheRunStopsAtTheGate) {
    const AppRun none = runApp(arguments("data-none", ""), true);
    EXPECT_EQ(WEXITSTATUS(none.status), 12) << none.output;
    EXPECT_TRUE(contains(none.output, "stopped at the member gate")) << none.output;
    EXPECT_TRUE(contains(none.output, "has no account; stopped")) << none.output;
    // The run's list is printed, each test not run, in place of the whole catalogue.
    const auto rows = tableRows(none.output, "Professional run:");
    EXPECT_EQ(rows.size(), 13u) << none.output;
    EXPECT_TRUE(rows.count(CheckTypeNFCPro)) << none.output;
    for (const auto& [id, row] : rows) EXPECT_EQ(row.outcome, "not run") << id;
    EXPECT_TRUE(
        contains(none.output, "13 tests, 0 passed, 0 failed, 0 skipped, 0 not built, 13 not run"))
        << none.output;
    EXPECT_FALSE(contains(none.output, "Test catalogue:")) << none.output;
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, "/partner/app/phone/app_login");
}

TEST_F(ProfessionalCommandTest, SignsInAtTheGateAndPrintsTheProfessionalTable) {
    // The speed site's address carries a key and signatures, its name a password: the exam log
    // that names the site goes up without them.
    const os::Value sites = {
        {{"NAME", "Loopback password=site-Pw-77"},
         {"URL", server.url("/speed.bin") + "?api_key=K-31337&token=T-4242&signature=S-99&"
                                            "X-Amz-Signature=abc123&X-Amz-Credential=AKIA7"},
         {"SIZE", kSpeedFileBytes}}};
    server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                 LoopbackServer::Reply::with(200, os::Value({{"IP", "203.0.113.9"},
                                                             {"NETWORK_NAME", "Loopback Net"},
                                                             {"SPEED_CONFIG", sites}})
                                                      .dump()));
    const AppRun run = runApp(arguments("data", withAccount()), true);

    // Every test of the professional list has its row, and a healthy phone passes each test that
    // is built; the person follows the run to its end.
    ASSERT_EQ(run.status, 0) << run.output;  // also not ended by a signal
    const auto rows = tableRows(run.output, "Professional run:");
    EXPECT_EQ(rows.size(), 13u) << run.output;
    ASSERT_TRUE(rows.count(CheckTypeNFCPro)) << run.output;
    for (const auto& [id, row] : rows) {
        if (row.outcome == "not built") continue;
        EXPECT_EQ(row.outcome, "passed") << "test " << id << "\n" << run.output;
    }
    // The display's colours, full screen: the person sees nothing wrong on any of them.
    ASSERT_TRUE(rows.count(CheckTypeScreenDisplay)) << run.output;
    EXPECT_EQ(rows.at(CheckTypeScreenDisplay).outcome, "passed") << run.output;
    EXPECT_TRUE(contains(run.output, "saw nothing wrong on the colour and went on")) << run.output;
    for (const char* line :
         {"switched to the professional tests", "signed in with their partner account",
          "started the one-tap run", "switched Wi-Fi off, as the mobile data test asked",
          "switched Wi-Fi back on", "saw the run end"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    // As each test ends, a line says how it ended, before the report.
    const size_t report = run.output.find("Professional run:");
    for (const auto& [id, row] : rows) {
        const size_t said = run.output.find("] " + row.name + " \u2026 " + row.outcome + "\n");
        EXPECT_LT(said, report) << row.name << "\n" << run.output;
    }
    EXPECT_TRUE(contains(run.output, "[1/13] ")) << run.output;
    EXPECT_TRUE(contains(run.output, "[13/13] ")) << run.output;
    bool signedIn = false;
    for (const auto& request : server.requests())
        if (request.path == "/partner/app/phone/app_login")
            signedIn = contains(request.body, "pro@example.com");
    EXPECT_TRUE(signedIn);
    // What goes up to the maker's servers (records, the work log, exam logs) holds no value a
    // secret's name marks.
    size_t examLogs = 0;
    for (const auto& request : server.requests()) {
        if (!request.path.starts_with("/api/")) continue;
        examLogs += request.path == "/api/kvp_device/log/upload";
        std::vector<std::string> secrets;
        collectSecrets(os::parseJSON(request.body), secrets);
        EXPECT_TRUE(secrets.empty()) << request.path << ": " << testing::PrintToString(secrets);
        for (const char* secret : {kProPassword, "site-Pw-77", "K-31337", "T-4242", "abc123"})
            EXPECT_FALSE(contains(request.body, secret)) << request.path;
    }
    EXPECT_GT(examLogs, 0u);
    // The password reaches the partner and nothing else: not the report, not the log.
    EXPECT_FALSE(contains(run.output, kProPassword));
    const auto log = os::file::read(env.home() / "data" / "kestrelvale.log");
    ASSERT_TRUE(log);
    EXPECT_FALSE(contains(*log, kProPassword));
}

// Speed-test sites that all but die (a byte every 3 s after announcing 1000): each speed test
// tries all of them, each for its minute, and fails with its reason; the rest of the run goes on to
// its end, and the process exits soon after it prints its table, nothing in flight keeping it. A
// full list of such sites is the engine's test (SpeedTestEngineTest); three show it end to end.
TEST_F(ProfessionalCommandTest, SpeedSitesThatNeverFinishFailTheirTestsAndTheRunEnds) {
    constexpr size_t kSites = 3;
    os::Value sites = os::Value::array();
    for (size_t i = 0; i < kSites; ++i) {
        const std::string path = os::format("/site-%d.bin", static_cast<int64_t>(i));
        server.route("GET", path, LoopbackServer::Reply::trickle(1000, 3));
        sites.push_back({{"NAME", os::format("Site %d", static_cast<int64_t>(i))},
                         {"URL", server.url(path)},
                         {"SIZE", 1000}});
    }
    server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                 LoopbackServer::Reply::with(200, os::Value({{"IP", "203.0.113.9"},
                                                             {"NETWORK_NAME", "Loopback Net"},
                                                             {"SPEED_CONFIG", sites}})
                                                      .dump()));
    // A server silent for a wall second is taken as one that never finishes (not five).
    const TimedRun run = runTimed(arguments("data-trickling-sites", withAccount()), 840,
                                  "KESTRELVALE_SILENT_SERVER_SECONDS=1");
    ASSERT_TRUE(WIFEXITED(run.app.status)) << run.app.output;
    EXPECT_EQ(WEXITSTATUS(run.app.status), 0) << run.app.output;
    EXPECT_LT(run.secondsAfterOutput, 30) << run.app.output;
    const auto rows = tableRows(run.app.output, "Professional run:");
    EXPECT_EQ(rows.size(), 13u) << run.app.output;
    for (const auto& [id, row] : rows) {
        SCOPED_TRACE(id);
        if (id == CheckTypeWiFiPro || id == CheckTypeCellularPro) {
            EXPECT_EQ(row.outcome, "failed") << run.app.output;
            EXPECT_EQ(row.reason,
                      "No download site delivered its file, so no speed could be measured.");
        } else {
            EXPECT_EQ(row.outcome, "passed") << run.app.output;
        }
    }
    EXPECT_TRUE(contains(run.app.output, "saw the run end")) << run.app.output;
    // Every site was tried, in both tests.
    for (size_t i = 0; i < kSites; ++i) {
        const std::string path = os::format("/site-%d.bin", static_cast<int64_t>(i));
        size_t asked = 0;
        for (const auto& request : server.requests()) asked += request.path == path;
        EXPECT_GE(asked, 2u) << path;
    }
}

// What a profile's professional run must show: each test that does not pass, with its outcome and
// a part of its reason; every other test of the model's professional list passes. Each profile is
// a test suite of its own (so ctest runs them side by side, each its own process), one run that
// every assertion of its row reads.
// The same device on fresh folders gives the same table, reasons and all: every draw a run
// measures by comes from the device. Front and rear microphones 6 dB weak are a borderline pair
// whose reasons named the Speaker in one run and the Earpiece in the next while the tones were
// drawn from the host. The run's log identifier still differs: it comes from the host.
TEST_F(ProfessionalCommandTest, TheSameDeviceOnFreshFoldersGivesTheSameTable) {
    os::Value profile = os::parseJSON(*os::file::read(
        *os::Sandbox::shared().resourcePath(std::string("devices/") + kHealthyProfile + ".json")));
    profile["faults"] =
        os::parseJSON(R"({"frontMicrophone": {"gainDb": -6}, "backMicrophone": {"gainDb": -6}})");
    const fs::path device = env.home() / "weak-microphones.json";
    os::file::writeAtomically(device, profile.dump());
    static const std::regex identifier(
        R"(UUID\W{1,8}([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}))");
    // The two runs go side by side: each sends its one log identifier, and the two differ.
    std::vector<std::future<AppRun>> runs;
    for (const char* folder : {"data-first", "data-second"}) {
        const std::string command = arguments(folder, withAccount(), "'" + device.string() + "'");
        runs.push_back(std::async(std::launch::async, [command] { return runApp(command, true); }));
    }
    std::vector<std::string> tables;
    for (auto& started : runs) {
        const AppRun run = started.get();
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t table = run.output.find("Professional run:");
        ASSERT_NE(table, std::string::npos) << run.output;
        tables.push_back(run.output.substr(table, run.output.find("\n\n", table) - table));
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_TRUE(contains(tables[0], "The Front Microphone heard the ")) << tables[0];
    EXPECT_TRUE(contains(tables[0], "The Rear Microphone heard the ")) << tables[0];
    std::set<std::string> identifiers;
    for (const auto& request : server.requests())
        for (std::sregex_iterator it(request.body.begin(), request.body.end(), identifier);
             it != std::sregex_iterator(); ++it)
            identifiers.insert((*it)[1]);
    EXPECT_EQ(identifiers.size(), 2u) << "one log identifier a run, another each run";
}

struct ProfessionalProfileCase {
    const char* profile;
    size_t tests;  // on the model's professional list
    std::map<CheckType, std::pair<const char*, const char*>> notPassing;
    // A shipped healthy profile worn further for the case: its `faults` (JSON), and the cellular
    // speed standard the maker's server sends (KB/s; 0: none).
    const char* faults = nullptr;
    double cellStandard = 0;
    // Run twice on the same data folder: the relaunch must show the same.
    bool relaunch = false;
};

const ProfessionalProfileCase kProfessionalProfiles[] = {
    // Deaf NFC reader, weak GPS (no fix), a panel that senses no pressure, bad pixels (marked on
    // every colour), a touch corner that keeps its edge blocks, a rattling speaker and a weak
    // bottom microphone (too quiet for its basic check), a burnt-out torch. Plugged in when the
    // charge-rate test asks, the worn battery on the slow charger gains a point every 247 s: two
    // points take 494 s, too slow, and the run goes on to the speed tests. The phone is on mobile
    // data; asked for Wi-Fi, the person joins the network in reach and the Wi-Fi test passes. The
    // front microphone's quiet room stands far above the others': its own hiss, so its test
    // fails before any volume. The speaker's own test, with the bottom microphone too quiet and
    // the front one hissing, listens on the rear one, and the rattle fails it, naming the pair
    // and the first play outside the standard. The rear microphone, which heard the earpiece
    // within the standard, passes.
    {"iphone-8-worn",
     14,
     {{CheckTypeNFCPro, {"failed", "No tag was read."}},
      {CheckTypeGPSPro, {"failed", "Your location could not be determined."}},
      {CheckType3DTouchPro, {"failed", "No pressure was sensed."}},
      {CheckTypeScreenDisplay,
       {"failed", "Faults were marked on the screen on these colours: White, Black, Grey"}},
      {CheckTypeDeadZonePro, {"failed", "Some blocks could not be wiped"}},
      {CheckTypeSpeakerPro, {"failed", "Speaker heard by the Rear Microphone: "}},
      // The weak bottom microphone hears the speaker too quietly for the basic check; the sweeps
      // go on, and the earpiece, which the rear microphone heard within the standard, names it.
      // The hissing front microphone, whose own test fails, is no witness.
      {CheckTypeMicBottomPro,
       {"failed",
        "The Bottom Microphone heard the Earpiece too quietly, while the Rear Microphone heard "
        "it within the standard."}},
      {CheckTypeMicFrontPro,
       {"failed",
        "In the basic sound check the Front Microphone heard mostly its own noise, far above the "
        "quiet room the other microphones heard, so no volume was judged."}},
      {CheckTypeFlashlightPro,
       {"failed",
        "The light the camera measured did not rise with the flashlight at these levels: 60%, "
        "100%."}},
      {CheckTypeBatteryCharge, {"failed", "Charging too slowly"}}}},
    // The dead pixels show on every colour but black; the strip the panel no longer feels covers
    // the edge ring's blocks of one row on both sides, which never go. The battery
    // and charger are sound: plugged in when asked, it charges at the normal pace.
    {"iphone-15-pro-cracked",
     13,
     {{CheckTypeScreenDisplay,
       {"failed", "Faults were marked on the screen on these colours: White, Grey, Red, Green."}},
      {CheckTypeDeadZonePro, {"failed", "Some blocks could not be wiped"}}}},
    // Sound, on mobile data: the mobile data test runs on the link it has, and asked for Wi-Fi the
    // person joins the network in reach, so the Wi-Fi test passes too. Launched again on the same
    // data, the charge-rate test opens on the first run's report: the person tests again, and the
    // charger passes again.
    {"iphone-8", 14, {}, nullptr, 0, true},
    // Sound; a Wi-Fi iPad lists neither NFC, 3D Touch, earpiece, torch nor mobile data, and has
    // no GPS receiver (the catalogue still offers that test), which the test says.
    {"ipad-air-wifi", 8, {{CheckTypeGPSPro, {"skipped", "This device has no GPS receiver."}}}},
    // Sound; its battery at 56 % charges at the normal pace when plugged in. No GPS receiver, no
    // torch.
    {"ipod-touch-7",
     9,
     {{CheckTypeGPSPro, {"skipped", "This device has no GPS receiver."}},
      {CheckTypeFlashlightPro, {"skipped", "This device has no flashlight."}}}},
    // The dead home button and jack have no professional test; the dead charging port takes no
    // power when the charge-rate test asks for the cable.
    {"ipod-touch-7-worn",
     9,
     {{CheckTypeGPSPro, {"skipped", "This device has no GPS receiver."}},
      {CheckTypeFlashlightPro, {"skipped", "This device has no flashlight."}},
      {CheckTypeBatteryCharge, {"failed", "Unable to charge"}}}},
    // The dead earpiece fails its own test, heard by no microphone; the front microphone, which
    // the basic test found hearing only the speaker, is measured through the speaker and passes;
    // the blocked rear microphone hears nothing of the tones, only its own noise; the dead back
    // wide camera is what the flashlight test films the torch with, and its row says the camera,
    // not the torch, failed. The dead barometer has no professional test.
    {"iphone-15-pro-aged",
     13,
     {{CheckTypeReceiverPro,
       {"failed",
        "In the basic sound check the Bottom Microphone, Front Microphone, Rear Microphone heard "
        "none of the tones the Earpiece played, so no volume was judged."}},
      {CheckTypeMicBackPro,
       {"failed",
        "In the basic sound check the Rear Microphone heard none of the tones the Speaker played, "
        "so no volume was judged."}},
      {CheckTypeFlashlightPro,
       {"failed", "The back camera could not watch the flashlight: it showed no light at all."}}}},
    // The torch 30 dB weaker does not reach the flashlight test's levels; the Wi-Fi radio crawls
    // at 24 KB/s, below the maker's standard. The other faults (compass, accelerometer, cameras,
    // buttons, Face ID, coil, proximity) have no professional test.
    {"iphone-15-pro-worn",
     13,
     {{CheckTypeFlashlightPro,
       {"failed", "did not rise with the flashlight at these levels: 100%"}},
      {CheckTypeWiFiPro, {"failed", "below the standard of 42.00 KB/s"}}}},
    // The deaf NFC reader reads no tag and the dead GPS receiver finds no fix; the ultra-wide
    // camera has no professional test.
    {"iphone-15-pro-water-damaged",
     13,
     {{CheckTypeNFCPro, {"failed", "No tag was read."}},
      {CheckTypeGPSPro, {"failed", "Your location could not be determined."}}}},
    // A speaker 2 dB weaker is within the loudness standards: every audio row passes. A cellular
    // link of 16 KB/s measures no more than that from its first byte, under the maker's 17.
    {"iphone-15-pro",
     13,
     {{CheckTypeCellularPro, {"failed", "below the standard of 17.00 KB/s"}}},
     R"({"speaker": {"gainDb": -2}, "cellular": {"bandwidthKBps": 16}})",
     17},
    // A bottom microphone drowned in its own hiss: the speaker's test listens on the next
    // microphone and passes, and only the hissing microphone's own test fails.
    {"iphone-8",
     14,
     {{CheckTypeMicBottomPro,
       {"failed",
        "In the basic sound check the Bottom Microphone heard mostly its own noise, far above the "
        "quiet room the other microphones heard, so no volume was judged."}}},
     R"({"bottomMicrophone": {"noise": 80}})"},
    // An earpiece 8 dB weaker sits at the basic check's threshold: it fails there, or it passes
    // and its sweep falls outside the standard. Either way the row fails naming the earpiece,
    // and nothing else fails.
    {"iphone-15-pro",
     13,
     {{CheckTypeReceiverPro, {"failed", "Earpiece"}}},
     R"({"receiver": {"gainDb": -8}})"},
};

// Every profile that ships has its row above, but the healthy one, which has a run of its own.
TEST_F(ProfessionalCommandTest, EveryShippedProfileHasItsExpectations) {
    std::set<std::string> shipped;
    for (const auto& entry :
         fs::directory_iterator(os::Sandbox::shared().resourceDir() / "devices"))
        if (entry.path().extension() == ".json") shipped.insert(entry.path().stem().string());
    std::set<std::string> covered = {kHealthyProfile};
    for (const auto& c : kProfessionalProfiles) {
        if (!c.faults) {
            EXPECT_TRUE(covered.insert(c.profile).second) << c.profile << " has two rows";
        }
    }
    EXPECT_EQ(shipped, covered);
}

class ProfessionalProfileTest : public ProfessionalCommandTest,
                                public testing::WithParamInterface<ProfessionalProfileCase> {};

TEST_P(ProfessionalProfileTest, FailsOnlyWhatItsFaultsTouchAndTheRunGoesOn) {
    const ProfessionalProfileCase& c = GetParam();
    serveProfessional(server, c.profile, c.cellStandard);  // the standards for its model
    std::string device = c.profile;
    if (c.faults) {
        os::Value profile = os::parseJSON(*os::file::read(
            *os::Sandbox::shared().resourcePath(std::string("devices/") + c.profile + ".json")));
        const os::Value faults = os::parseJSON(c.faults);
        for (const auto& [part, fault] : faults.items()) profile["faults"][part] = fault;
        device = (env.home() / "worn.json").string();
        os::file::writeAtomically(device, profile.dump());
    }
    for (const bool relaunched : {false, true}) {
        if (relaunched && !c.relaunch) break;
        SCOPED_TRACE(relaunched ? "relaunched" : "first launch");
        const AppRun run = runApp(arguments("data", withAccount(), "'" + device + "'"), true);
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = tableRows(run.output, "Professional run:");
        EXPECT_EQ(rows.size(), c.tests) << run.output;
        for (const auto& [id, row] : rows) {
            SCOPED_TRACE(id);
            const auto expected = c.notPassing.find(id);
            if (expected == c.notPassing.end()) {
                EXPECT_EQ(row.outcome, "passed") << run.output;
                continue;
            }
            EXPECT_EQ(row.outcome, expected->second.first) << run.output;
            EXPECT_TRUE(contains(row.reason, expected->second.second)) << row.reason;
        }
        for (const auto& [id, outcome] : c.notPassing) EXPECT_TRUE(rows.count(id)) << id;
        EXPECT_TRUE(contains(run.output, "saw the run end")) << run.output;
        // The relaunch finds the kept charging report first; a technician measures anew.
        EXPECT_EQ(
            contains(run.output, "saw the report of an earlier test and tapped \"Test Again\""),
            relaunched)
            << run.output;
    }
}

void PrintTo(const ProfessionalProfileCase& c, std::ostream* os) {
    *os << c.profile;
}

std::string professionalProfileName(const testing::TestParamInfo<ProfessionalProfileCase>& info) {
    std::string name = info.param.profile;
    if (info.param.faults) name += "_worn_further";
    if (info.param.relaunch) name += "_relaunched";
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

#define KV_PROFESSIONAL_PROFILE(suite, index)                               \
    INSTANTIATE_TEST_SUITE_P(suite, ProfessionalProfileTest,                \
                             testing::Values(kProfessionalProfiles[index]), \
                             professionalProfileName)
KV_PROFESSIONAL_PROFILE(Iphone8Worn, 0);
KV_PROFESSIONAL_PROFILE(Iphone15ProCracked, 1);
KV_PROFESSIONAL_PROFILE(Iphone8Relaunched, 2);
KV_PROFESSIONAL_PROFILE(IpadAirWifi, 3);
KV_PROFESSIONAL_PROFILE(IpodTouch7, 4);
KV_PROFESSIONAL_PROFILE(IpodTouch7Worn, 5);
KV_PROFESSIONAL_PROFILE(Iphone15ProAged, 6);
KV_PROFESSIONAL_PROFILE(Iphone15ProWorn, 7);
KV_PROFESSIONAL_PROFILE(Iphone15ProWaterDamaged, 8);
KV_PROFESSIONAL_PROFILE(Iphone15ProWeakSpeakerSlowCellular, 9);
KV_PROFESSIONAL_PROFILE(Iphone8HissingBottomMicrophone, 10);
KV_PROFESSIONAL_PROFILE(Iphone15ProWeakEarpiece, 11);
#undef KV_PROFESSIONAL_PROFILE

}  // namespace
