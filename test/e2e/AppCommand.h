#pragma once
// Runs the real `kestrelvale` as a user would, against a loopback server that stands in for the
// maker's and the partner's servers.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>

#include "LoopbackServer.h"
#include "app/HostLimits.h"
#include "os/Value.h"

namespace kvtest::e2e {

// Whether the app is built with a sanitizer, whose runtime reserves terabytes of address space
// for its shadow memory and needs files and threads of its own.
constexpr bool appIsSanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Whether the app can start under `launcher` in this build. Under a limit on address space, files
// or threads a sanitized app stops in the sanitizer's runtime before any line of its own runs.
inline bool launcherFitsTheApp(std::string_view launcher) {
    return !appIsSanitized() || (launcher.find("--as=") == std::string_view::npos &&
                                 launcher.find("--nofile=") == std::string_view::npos &&
                                 launcher.find("--nproc=") == std::string_view::npos);
}

// What a run is started under when its test gives no launcher: the address-space limit the app
// admits at launch, so that every run of every kind shows that the figure is enough.
inline std::string admittedLimits() {
    if (appIsSanitized()) return "";
    return "prlimit --as=" + std::to_string(HostLimits::kAddressSpaceKiB * 1024) + " ";
}

// The maker's server as the app expects it: records taken, a configuration with the standards.
inline void serveMaker(LoopbackServer& server) {
    for (const char* path :
         {"/api/kvp_device/update", "/api/kvp_device_performance/update", "/api/upload_log"})
        server.route("POST", path, LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    server.route("GET", "/api/kvp_device/device_config",
                 LoopbackServer::Reply::with(200, R"({"AUDIO_STANDARD":{"MEAN":61,"SD":50},
                              "SPEEDWIFI_STANDARD":{"DOWNLOAD":42},
                              "DEVICE_SPEC":{"WEIGHT":"187 g","DIMENSION":"146.6 x 70.6 x 8.25 mm"}})"));
}

// The partner's server as the professional page needs it: its login methods, the trade-in page and
// a member gate that takes `account` (an email) and gives a token.
inline void servePartner(LoopbackServer& server, const std::string& account) {
    server.route("GET", "/api/login/config",
                 LoopbackServer::Reply::with(
                     200, R"({"LOGIN_METHOD":{"APPLE":false,"FACEBOOK":false,"GOOGLE":false}})"));
    server.route("POST", "/partner/app/phone/price",
                 LoopbackServer::Reply::with(
                     200, "<html><body><h1>Trade in your phone</h1></body></html>", "text/html"));
    const os::Value signedIn = {
        {"result", 0}, {"token", "tok-member"}, {"member_id", 5}, {"member_account", account}};
    server.route("POST", "/partner/app/phone/app_login",
                 LoopbackServer::Reply::with(200, signedIn.dump()));
    server.route("POST", "/partner/app/phone/check/app/token.json",
                 LoopbackServer::Reply::with(200, R"({"result":0})"));
}

// Every address the app knows, on the loopback server; the partner's pages under "/partner/".
inline os::Value loopbackConfig(const LoopbackServer& server) {
    const std::string base = server.url("/");
    return {{"deployment", {{"apiServerURL", base}, {"tarnexURL", base + "partner/"}}},
            {"servers",
             {{"generalHosts", {{"logger", base}, {"loggerTest", base}, {"headquarters", base}}}}}};
}

struct AppRun {
    int status = -1;
    std::string output;
};

// Held while an app runs: at most one run per core this process may use, and one more, at a time.
// A case that starts dozens of runs at once left each a sliver of a core and all of them their
// memory: a run starved for seconds took its loopback server for a silent one (the app's
// wall-clock watch) and failed for it. Runs past the limit wait for a slot.
class AppSlot {
  public:
    AppSlot() { slots().acquire(); }
    ~AppSlot() { slots().release(); }
    AppSlot(const AppSlot&) = delete;
    AppSlot& operator=(const AppSlot&) = delete;

  private:
    static constexpr std::ptrdiff_t kMostSlots = 256;
    static std::counting_semaphore<kMostSlots>& slots() {
        static std::counting_semaphore<kMostSlots> shared(
            std::min<std::ptrdiff_t>(kMostSlots, static_cast<std::ptrdiff_t>(coresToUse()) + 1));
        return shared;
    }
    static int coresToUse() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
        return std::max(1, CPU_COUNT(&set));
    }
};

// Runs the app's command, its error stream sent as `redirect` says; paths are the test's own,
// quoted for the shell. `launcher` goes before the app's name ("prlimit --fsize=1024 ").
inline AppRun runWith(const std::string& arguments, const std::string& redirect,
                      const std::string& launcher = "") {
    const std::string command = (launcher.empty() ? admittedLimits() : launcher) + "'" +
                                KV_APP_EXECUTABLE + "' " + arguments + redirect;
    const AppSlot slot;
    AppRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        run.output.append(buffer.data(), n);
    run.status = pclose(pipe.release());
    return run;
}

struct TimedRun {
    AppRun app;
    // Wall seconds from the last output to the end of the process.
    double secondsAfterOutput = 0;
    // Wall seconds the process ran, from its start to its end.
    double seconds = 0;
};

// Runs the app's command, its error stream added to the output, and times how long it lives on
// after its last output; it is killed once it has run `limitSeconds` (wall). `environment` holds
// variables set for it ("NAME=value ...").
inline TimedRun runTimed(const std::string& arguments, int limitSeconds,
                         const std::string& environment = "") {
    const std::string command = "env " + environment + " timeout -s KILL " +
                                std::to_string(limitSeconds) + " " + admittedLimits() + "'" +
                                KV_APP_EXECUTABLE + "' " + arguments + " 2>&1";
    const AppSlot slot;
    TimedRun run;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    auto last = started;
    // Each piece as it comes, so that the time of the last one is known.
    while ((n = ::read(fileno(pipe.get()), buffer.data(), buffer.size())) > 0) {
        run.app.output.append(buffer.data(), static_cast<size_t>(n));
        last = std::chrono::steady_clock::now();
    }
    run.app.status = pclose(pipe.release());
    const auto ended = std::chrono::steady_clock::now();
    run.secondsAfterOutput = std::chrono::duration<double>(ended - last).count();
    run.seconds = std::chrono::duration<double>(ended - started).count();
    return run;
}

// Its error stream is dropped unless `withErrors`, which adds it to the output.
inline AppRun runApp(const std::string& arguments, bool withErrors = false) {
    return runWith(arguments, withErrors ? " 2>&1" : " 2>/dev/null");
}

// Its error stream goes to the file `errors`.
inline AppRun runApp(const std::string& arguments, const std::filesystem::path& errors) {
    return runWith(arguments, " 2>'" + errors.string() + "'");
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace kvtest::e2e
