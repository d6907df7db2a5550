// The Wi-Fi and cellular speed tests and the connection tests end to end: `kestrelvale --test`
// opens each from the check tab's lists (the speed tests from the professional page, behind the
// member gate), against a loopback server that gives the speed-test sites. The app measures what
// its simulated links carry: the profile's Wi-Fi and cellular speeds, or a slow radio's.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <regex>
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

constexpr size_t kSiteBytes = 200 * 1024;
constexpr const char* kAllFour = "522,520,22,20";
constexpr const char* kNoSiteReason =
    "No download site delivered its file, so no speed could be measured.";

struct Site {
    const char* name;
    const char* path;
    LoopbackServer::Reply reply;
};

// A site that sends the whole file as configured.
Site wholeFile() {
    return {
        "Loopback", "/speed.bin",
        LoopbackServer::Reply::with(200, std::string(kSiteBytes, 's'), "application/octet-stream")};
}

struct SpeedCase {
    const char* name;
    const char* profile;
    const char* tests;
    std::vector<Site> sites;
    // The maker's speed standards (KB/s) when not its usual ones.
    std::optional<double> standard;
    std::map<CheckType, std::pair<const char*, const char*>> rows;  // outcome, part of the reason
    std::vector<const char*> report;  // parts of what the run prints: requests, journal lines
    double minimumClockSeconds = 0;   // of virtual time the run takes at least
    std::map<std::string, size_t> tries = {};  // how often the run asked each site's path
};

struct SpeedRun {
    std::unique_ptr<LoopbackServer> server;
    fs::path data;
    std::future<AppRun> run;
};

class SpeedTestsCommandTest : public kvtest::EnvironmentTest {
  protected:
    // Starts the case's run against a loopback server of its own: the maker's and partner's pages,
    // and the case's speed-test sites.
    SpeedRun start(const SpeedCase& c) {
        SpeedRun speed;
        speed.server = std::make_unique<LoopbackServer>();
        LoopbackServer& server = *speed.server;
        serveMaker(server);
        if (c.standard) {
            // The app takes a configuration that has the audio standard.
            const os::Value standard = {{"DOWNLOAD", *c.standard}};
            const os::Value deviceConfig = {{"AUDIO_STANDARD", {{"MEAN", 61}, {"SD", 50}}},
                                            {"SPEEDWIFI_STANDARD", standard},
                                            {"SPEEDCELL_STANDARD", standard}};
            server.route("GET", "/api/kvp_device/device_config",
                         LoopbackServer::Reply::with(200, deviceConfig.dump()));
        }
        os::Value sites = os::Value::array();
        for (const Site& site : c.sites) {
            sites.push_back(
                {{"NAME", site.name}, {"URL", server.url(site.path)}, {"SIZE", kSiteBytes}});
            server.route("GET", site.path, site.reply);
        }
        // The public address the connection tests look up.
        server.route("GET", "/ip", LoopbackServer::Reply::with(200, "203.0.113.9\n", "text/plain"));
        server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                     LoopbackServer::Reply::with(200, os::Value({{"IP", "203.0.113.9"},
                                                                 {"NETWORK_NAME", "Loopback Net"},
                                                                 {"SPEED_CONFIG", sites}})
                                                          .dump()));
        // The member gate of the professional page takes the account.
        servePartner(server, "speed@example.com");

        const fs::path folder = env.home() / c.name;
        fs::create_directories(folder);
        const fs::path config = folder / "config.json";
        os::Value overrides = loopbackConfig(server);
        overrides["deployment"]["publicAddressEchoURL"] = server.url("/ip");
        os::file::writeAtomically(config, overrides.dump());
        const fs::path account = folder / "account.json";
        os::file::writeAtomically(account,
                                  R"({"email":"speed@example.com","password":"speed-Pw-1"})");
        speed.data = folder / "data";
        const std::string arguments =
            os::format("--test '%@' --device %@ --data '%@' --config '%@' --account '%@' --lang en",
                       c.tests, c.profile, speed.data.string(), config.string(), account.string());
        speed.run = std::async(std::launch::async, [arguments] { return runApp(arguments, true); });
        return speed;
    }
};

// One run per case, side by side. The healthy phone passes all four; the worn phone's Wi-Fi crawls
// at 24 KB/s, under the maker's 42 KB/s, and fails the Wi-Fi speed test only; a standard above
// what the links carry fails both speed tests; sites that send a short body, an error page or
// nothing at all measure nothing, the silent one cut off after 60 s of clock time, and the run
// ends.
TEST_F(SpeedTestsCommandTest, SpeedAndConnectionTestsJudgeTheLinksTheyMeasure) {
    const std::vector<SpeedCase> cases = {
        {"healthy",
         "iphone-15-pro",
         kAllFour,
         {wholeFile()},
         std::nullopt,
         {{CheckTypeWiFiPro, {"passed", ""}},
          {CheckTypeCellularPro, {"passed", ""}},
          {CheckTypeWiFi, {"passed", ""}},
          {CheckTypeCellular, {"passed", ""}}},
         {"switched to the professional tests", "signed in with their partner account",
          "switched Wi-Fi off, as the mobile data test asked", "switched to the general tests",
          "switched Wi-Fi back on"}},
        {"worn",
         "iphone-15-pro-worn",
         kAllFour,
         {wholeFile()},
         std::nullopt,
         {{CheckTypeWiFiPro, {"failed", "below the standard of 42.00 KB/s"}},
          {CheckTypeCellularPro, {"passed", ""}},
          {CheckTypeWiFi, {"passed", ""}},
          {CheckTypeCellular, {"passed", ""}}},
         {"read \"The fastest download ran at"}},
        {"standard-above-links",
         "iphone-15-pro",
         "522,520",
         {wholeFile()},
         20000,
         {{CheckTypeWiFiPro, {"failed", "below the standard of 19.53 MB/s"}},
          {CheckTypeCellularPro, {"failed", "below the standard of 19.53 MB/s"}}},
         {}},
        {"broken-sites",
         "iphone-15-pro",
         "522",
         {{"Short", "/short.bin",
           LoopbackServer::Reply::with(200, std::string(kSiteBytes / 4, 's'),
                                       "application/octet-stream")},
          {"Error", "/error.bin",
           LoopbackServer::Reply::with(500, "<html><body>Server error</body></html>", "text/html")},
          {"Dead", "/dead.bin", LoopbackServer::Reply::silence()}},
         std::nullopt,
         {{CheckTypeWiFiPro, {"failed", kNoSiteReason}}},
         // Tried three times each, the silent one once: cut off, never tried again.
         {"HTTP 500 (3)", "cancelled (1)"},
         60,
         {{"/short.bin", 3}, {"/error.bin", 3}, {"/dead.bin", 1}}},
    };
    std::vector<SpeedRun> runs;
    for (const auto& c : cases) runs.push_back(start(c));
    for (size_t i = 0; i < cases.size(); ++i) {
        const SpeedCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const AppRun run = runs[i].run.get();
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = tableRows(run.output, "Single test");
        EXPECT_EQ(rows.size(), c.rows.size()) << run.output;
        for (const auto& [id, want] : c.rows) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(rows.count(id)) << run.output;
            EXPECT_EQ(rows.at(id).outcome, want.first) << run.output;
            EXPECT_TRUE(contains(rows.at(id).reason, want.second)) << run.output;
        }
        for (const char* part : c.report) EXPECT_TRUE(contains(run.output, part)) << part;
        for (const auto& [path, times] : c.tries) {
            size_t asked = 0;
            for (const auto& request : runs[i].server->requests()) asked += request.path == path;
            EXPECT_EQ(asked, times) << path;
        }
        // Every wait was on the virtual clock: a silent site's cut-off at 60 s of it included.
        std::smatch ran;
        ASSERT_TRUE(
            std::regex_search(run.output, ran, std::regex(R"(clock: +virtual, ran ([0-9.]+) s)")))
            << run.output;
        EXPECT_GE(std::stod(ran[1]), c.minimumClockSeconds) << run.output;
    }
}

}  // namespace
