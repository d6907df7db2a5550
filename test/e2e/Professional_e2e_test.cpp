// The professional run end to end: `kestrelvale --professional` on a healthy phone, the simulated
// user switching the check tab to its professional page and signing in at the member gate against
// a loopback partner that takes the account; and the same run without an account, which stops at
// the gate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

constexpr const char* kProPassword = "pro-s3cret-Pw";
constexpr size_t kSpeedFileBytes = 200 * 1024;

// The maker's and the partner's servers as a professional run needs them.
void serveProfessional(LoopbackServer& server) {
    serveMaker(server);
    // The maker's standard for the strict audio tests, as its server sends it for this model
    // (the one the app ships): every play of the professional audio tests is judged by it.
    const auto standard = os::file::read(
        *os::Sandbox::shared().resourcePath("standards/test_standard_sound_pro_iphone13.json"));
    const os::Value deviceConfig = {{"AUDIO_STANDARD", os::parseJSON(standard.value_or("{}"))}};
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

class ProfessionalCommandTest : public kvtest::EnvironmentTest {
  protected:
    ProfessionalCommandTest() {
        // The runs inherit this process's variables: none of them gives an account.
        ::unsetenv("KESTRELVALE_ACCOUNT");
        serveProfessional(server);
        config = env.home() / "config.json";
        os::file::writeAtomically(config, loopbackConfig(server).dump());
        account = env.home() / "account.json";
        os::file::writeAtomically(
            account, os::format(R"({"email":"pro@example.com","password":"%@"})", kProPassword));
    }

    std::string arguments(const std::string& name, const std::string& extra,
                          const std::string& device = "iphone-15-pro",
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
    EXPECT_TRUE(tableRows(none.output).empty()) << none.output;
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, "/partner/app/phone/app_login");
}

TEST_F(ProfessionalCommandTest, SignsInAtTheGateAndPrintsTheProfessionalTable) {
    const AppRun run = runApp(arguments("data", withAccount()), true);

    // Every test of the professional list has its row, and a healthy phone passes each test that
    // is built; the person follows the run to its end.
    ASSERT_EQ(run.status, 0) << run.output;  // also not ended by a signal
    const auto rows = tableRows(run.output);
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
    bool signedIn = false;
    for (const auto& request : server.requests())
        if (request.path == "/partner/app/phone/app_login")
            signedIn = contains(request.body, "pro@example.com");
    EXPECT_TRUE(signedIn);
    // The password reaches the partner and nothing else: not the report, not the log.
    EXPECT_FALSE(contains(run.output, kProPassword));
    const auto log = os::file::read(env.home() / "data" / "kestrelvale.log");
    ASSERT_TRUE(log);
    EXPECT_FALSE(contains(*log, kProPassword));
}

// What a worn profile's professional run must show: each test that does not pass, with its outcome
// and a part of its reason; every other test of the list passes.
struct ProfessionalWornCase {
    const char* profile;
    size_t tests;  // on the model's professional list
    std::map<CheckType, std::pair<const char*, const char*>> notPassing;
};

const ProfessionalWornCase kWornProfiles[] = {
    // Deaf NFC reader, weak GPS (no fix), a panel that senses no pressure, bad pixels (marked on
    // every colour), a touch corner that keeps its edge blocks, a rattling speaker and a weak
    // bottom microphone below the maker's standard, a burnt-out torch. Plugged in when the
    // charge-rate test asks, the worn battery on the slow charger gains a point every 247 s: two
    // points take 494 s, too slow, and the run goes on to the speed tests. The phone is on mobile
    // data with no Wi-Fi link, so the Wi-Fi test waits for one and is skipped; the hissing front
    // microphone still meets the standard.
    {"iphone-8-worn",
     14,
     {{CheckTypeNFCPro, {"failed", "No tag was read."}},
      {CheckTypeGPSPro, {"failed", "Your location could not be determined."}},
      {CheckType3DTouchPro, {"failed", "time ran out before the test saw the part work"}},
      {CheckTypeScreenDisplay,
       {"failed", "Faults were marked on the screen on these colours: White, Black, Grey"}},
      {CheckTypeDeadZonePro, {"failed", "Some blocks could not be wiped"}},
      {CheckTypeSpeakerPro, {"failed", "The sound did not meet the standard at every volume."}},
      {CheckTypeMicBottomPro, {"failed", "The sound did not meet the standard at every volume."}},
      {CheckTypeFlashlightPro,
       {"failed",
        "The light the camera measured did not rise with the flashlight at these levels: 60%, "
        "100%."}},
      {CheckTypeBatteryCharge, {"failed", "Charging too slowly"}},
      {CheckTypeWiFiPro, {"skipped", "Skip"}}}},
    // The dead pixels show on every colour but black; the edge ring's strokes are felt on either
    // side of the strip the panel no longer feels, so its blocks all go. The battery and charger
    // are sound: plugged in when asked, it charges at the normal pace.
    {"iphone-15-pro-cracked",
     13,
     {{CheckTypeScreenDisplay,
       {"failed", "Faults were marked on the screen on these colours: White, Grey, Red, Green."}}}},
};

TEST_F(ProfessionalCommandTest, WornProfilesFailOnlyTheirFaultedPartsAndTheRunGoesOn) {
    struct ProfessionalWornRun {
        std::unique_ptr<LoopbackServer> server;
        std::future<AppRun> run;
    };
    std::vector<ProfessionalWornRun> runs;
    for (const auto& c : kWornProfiles) {
        ProfessionalWornRun worn{std::make_unique<LoopbackServer>(), {}};
        serveProfessional(*worn.server);
        const fs::path folder = env.home() / c.profile;
        fs::create_directories(folder);
        const fs::path configFile = folder / "config.json";
        os::file::writeAtomically(configFile, loopbackConfig(*worn.server).dump());
        const std::string args =
            arguments(std::string(c.profile) + "/data", withAccount(), c.profile, configFile);
        worn.run = std::async(std::launch::async, [args] { return runApp(args, true); });
        runs.push_back(std::move(worn));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const ProfessionalWornCase& c = kWornProfiles[i];
        SCOPED_TRACE(c.profile);
        const AppRun run = runs[i].run.get();
        EXPECT_EQ(run.status, 0) << run.output;
        const auto rows = tableRows(run.output);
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
    }
}

}  // namespace
