// Every route the app uses, answering a body that never ends, in the mode that asks it: each run
// ends by itself, as soon as its request has taken what it may (an answer of a few KB, a page of
// 1 MB, the configuration with its standards, a speed site's file), and its report names the
// request and what came of it. The body flows at 80 KB a wall second: a route left with the 16 MB
// a request once took by default, or a page read whole before its bound was looked at, would hold
// its run for minutes and be killed here first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "TestEnvironment.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

constexpr const char* kEndlessAccount = "endless@example.com";
constexpr size_t kEndlessSpeedSiteBytes = 200 * 1024;
// A run is killed after this: a well-behaved one takes about ten wall seconds on an idle host, one
// whose page takes its 1 MB about thirteen more.
constexpr int kEndlessKillSeconds = 120;

struct EndlessRoute {
    const char* name;
    const char* mode;  // the command that asks the route
    const char* method;
    const char* path;
    // What the verbose report says of the request, after its address.
    const char* outcome = "-> failed: response too large";
};

std::string endlessKioskPage(const std::string& body) {
    return "<html><head><title>Kiosk</title></head><body>" + body + "</body></html>";
}

// The maker's, the partner's and the kiosk's servers, every route answered as a well-behaved
// server would, the trade-in page with its recycle link.
void serveEveryRoute(LoopbackServer& server) {
    serveMaker(server);
    servePartner(server, kEndlessAccount);
    for (const char* path : {"/api/kvp_device/log/upload", "/api/kvp_checkup/update",
                             "/api/kvp_battery_health/charge", "/api/kvp_battery_health/new"})
        server.route("POST", path, LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    const os::Value speedConfig = {{"IP", "203.0.113.9"},
                                   {"NETWORK_NAME", "Loopback Net"},
                                   {"SPEED_CONFIG",
                                    {{{"NAME", "Loopback"},
                                      {"URL", server.url("/speed.bin")},
                                      {"SIZE", kEndlessSpeedSiteBytes}}}}};
    server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                 LoopbackServer::Reply::with(200, speedConfig.dump()));
    server.route("GET", "/speed.bin", [](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::throttled(std::string(kEndlessSpeedSiteBytes, 's'),
                                                400 * 1024);
    });
    server.route("POST", "/partner/app/phone/price",
                 LoopbackServer::Reply::with(200, endlessKioskPage(R"(<h1>Trade in your phone</h1>
                          <a href="tarnex://?action=ATM_Recycle">Recycle this phone at a kiosk</a>)"),
                                             "text/html"));
    server.route(
        "GET", "/kiosk/webview/app/ad",
        LoopbackServer::Reply::with(
            200, endlessKioskPage(R"(<a href="atm://?action=ad_close">Start the check</a>)"),
            "text/html"));
    server.route(
        "GET", "/kiosk/webview/app/cosmetic",
        LoopbackServer::Reply::with(
            200,
            endlessKioskPage(R"(<a href="atm://?action=finish&token=T-1">Finish the grading</a>)"),
            "text/html"));
    server.route("POST", "/kiosk/api/app/send/exams",
                 LoopbackServer::Reply::with(200, R"({"result": 0})"));
}

// The report's line of each request to `path`.
std::vector<std::string> reportLinesOf(const std::string& output, const std::string& path) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(path) != std::string::npos && line.find("  -> ") != std::string::npos)
            found.push_back(line);
    return found;
}

class EndlessRepliesTest : public kvtest::EnvironmentTest {
  protected:
    struct Run {
        std::unique_ptr<LoopbackServer> server;
        std::future<TimedRun> run;
    };

    Run start(const EndlessRoute& route) {
        Run started;
        started.server = std::make_unique<LoopbackServer>();
        serveEveryRoute(*started.server);
        started.server->route(route.method, route.path,
                              LoopbackServer::Reply::trickle(0, 0.05, "text/html", 4096));
        const fs::path folder = env.home() / route.name;
        fs::create_directories(folder);
        os::Value config = loopbackConfig(*started.server);
        config["deployment"]["atmServerURL"] = started.server->url("/kiosk");
        const fs::path configFile = folder / "config.json";
        os::file::writeAtomically(configFile, config.dump());
        const fs::path account = folder / "account.json";
        os::file::writeAtomically(
            account, os::format(R"({"email":"%@","password":"pw-1"})", kEndlessAccount));
        // The member gate's runs sign in with the account.
        const std::string mode = route.mode;
        const bool gate = mode == "--professional" || mode.starts_with("--test");
        const std::string arguments =
            os::format("%@ --device iphone-15-pro --data '%@' --config '%@' %@ --lang en --verbose",
                       mode, (folder / "data").string(), configFile.string(),
                       gate ? "--account '" + account.string() + "'" : std::string());
        // A server silent for half a wall second is taken as one that never finishes.
        started.run = std::async(std::launch::async, [arguments] {
            return runTimed(arguments, kEndlessKillSeconds,
                            "KESTRELVALE_SILENT_SERVER_SECONDS=0.5");
        });
        return started;
    }

    // Runs the routes side by side and checks each, printing each run's wall time.
    void check(const std::vector<EndlessRoute>& routes) {
        std::vector<Run> runs;
        for (const auto& route : routes) runs.push_back(start(route));
        for (size_t i = 0; i < routes.size(); ++i) {
            const EndlessRoute& route = routes[i];
            SCOPED_TRACE(route.name);
            const TimedRun run = runs[i].run.get();
            std::printf("  %-22s %-15s %6.1f s\n", route.name, route.mode, run.seconds);
            // Every row is looked at, also after one that fails.
            if (!WIFEXITED(run.app.status)) {
                ADD_FAILURE() << "killed after " << run.seconds << " s\n" << run.app.output;
                continue;
            }
            size_t asked = 0;
            for (const auto& request : runs[i].server->requests())
                asked += request.method == route.method && request.path == route.path;
            EXPECT_GE(asked, 1u) << run.app.output;
            const auto lines = reportLinesOf(run.app.output, route.path);
            EXPECT_FALSE(lines.empty()) << run.app.output;
            if (!lines.empty()) {
                EXPECT_NE(lines.back().find(route.outcome), std::string::npos) << lines.back();
            }
            // A server that sent all that is never said to have been silent.
            std::istringstream said(run.app.output);
            std::string line;
            while (std::getline(said, line)) {
                if (!contains(line, route.path)) continue;
                EXPECT_FALSE(contains(line, "did not answer")) << line;
                EXPECT_FALSE(contains(line, "had no answer")) << line;
            }
        }
    }
};

// Every route, in the mode that asks it. The speed site's download stops at the site's size, whole.
const EndlessRoute kEndlessRoutes[] = {
    {"sign-in", "--test 522", "POST", "/partner/app/phone/app_login"},
    {"token-check", "--test 522", "POST", "/partner/app/phone/check/app/token.json"},
    {"login-configuration", "--professional", "GET", "/api/login/config"},
    {"configuration", "--professional", "GET", "/api/kvp_device/device_config"},
    {"speed-configuration", "--professional", "GET", "/api/kvp_checkup/netspeed_cfg"},
    {"speed-site", "--professional", "GET", "/speed.bin", "-> HTTP 200"},
    {"work-log", "--professional", "POST", "/api/upload_log"},
    {"exam-log", "--professional", "POST", "/api/kvp_device/log/upload"},
    {"device-record", "--one-tap", "POST", "/api/kvp_device/update"},
    {"performance-record", "--one-tap", "POST", "/api/kvp_device_performance/update"},
    {"trade-in-page", "--one-tap", "POST", "/partner/app/phone/price"},
    {"trade-in-page-kiosk", "--recycle", "POST", "/partner/app/phone/price"},
    {"kiosk-page", "--recycle", "GET", "/kiosk/webview/app/ad"},
    {"kiosk-grading-page", "--recycle", "GET", "/kiosk/webview/app/cosmetic"},
    {"kiosk-results", "--recycle", "POST", "/kiosk/api/app/send/exams"},
};

// The table in two halves, each its own entry run side by side with the other: the runs at launch
// and at the member gate, and those of the check tab and the kiosk.
std::vector<EndlessRoute> routesOf(bool kioskOrOneTap) {
    std::vector<EndlessRoute> routes;
    for (const auto& route : kEndlessRoutes) {
        const std::string mode = route.mode;
        if ((mode == "--one-tap" || mode == "--recycle") == kioskOrOneTap) routes.push_back(route);
    }
    return routes;
}

TEST_F(EndlessRepliesTest, EachRouteOfALaunchOrAProfessionalRunIsCutAtItsBound) {
    check(routesOf(false));
}

class EndlessRepliesOneTapAndKioskTest : public EndlessRepliesTest {};

TEST_F(EndlessRepliesOneTapAndKioskTest, EachRouteOfAOneTapRunOrTheKioskIsCutAtItsBound) {
    check(routesOf(true));
}

}  // namespace
