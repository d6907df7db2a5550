// The main job's whole runs on a healthy iPhone 15 Pro, as `kestrelvale --one-tap` and
// `--professional` do them: the app launched on a fresh sandbox in virtual time, the simulated user
// agrees to the terms, opens the check tab (for the professional run, switches to its page and
// signs in at the member gate) and follows the run to its end. The storage, memory and CPU
// benchmarks inside the runs do their real work (real I/O in the sandbox's folder).
// Reported: CPU seconds (user and system, all threads) and wall seconds of the run alone, the
// virtual seconds it covered, the tests passed, and the process's peak resident memory (MB) after
// the run, with the share the memory test's own buffers take of it (100 MB a thread, kept to its
// end, as many threads as the host's copy speed grows with). Goals: the one-tap run at most 3 s of
// CPU and 5 s of wall time, the professional run under 10 s of wall time, a peak under 150 MB. On a
// shared machine the CPU time is the figure to compare; the wall time follows the machine's load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/ScoreTable.h"
#include "app/ScriptedSession.h"
#include "core/CustomSetting.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "net/FakeTransport.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "ui/Application.h"

namespace fs = std::filesystem;

namespace {

double peakResidentMB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// User and system CPU seconds of the whole process so far, every thread included.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One app on a fresh sandbox in virtual time, launched, with the terms agreed; torn down at the
// end. The partner's member gate and the servers are scripted on the transport.
class BenchApp {
  public:
    static constexpr const char* kAccount = "bench@example.org";

    explicit BenchApp(const fs::path& home) {
        fs::remove_all(home);
        os::SystemLog::shared().setEcho(false);
        os::Clock::shared().useVirtual(os::Clock::shared().now());
        // As kestrelvale runs on virtual time: background queues take their turns on the main loop.
        os::setExecutionMode(os::ExecutionMode::Queued);
        os::RunLoop::main().adoptCurrentThread();
        os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
        os::Sandbox::shared().setHome(home);
        os::Sandbox::shared().setDeviceRoot(home / "device-root");
        hw::Device::current().load("iphone-15-pro");
        os::Locale::current().setPreferredLanguages({"en"});
        auto transport = std::make_shared<net::FakeTransport>();
        transport->setFallback(net::FakeTransport::Reply::json({{"RESULT", 0}}));
        transport->replyWith("", "*",
                             [](const net::Request& request) { return serverReply(request.url); });
        net::Transport::setShared(transport);
        delegate_ = std::make_shared<AppDelegate>();
        ui::Application::shared().launch(delegate_);
        os::RunLoop::main().runFor(3);
        session_.emplace(delegate_->window(), simuser::SimulatedUser::Permissions::Allow);
        session_->agreeToTerms();
    }
    ~BenchApp() {
        session_.reset();
        ui::Application::shared().terminate();
        os::RunLoop::main().runUntilIdle(60);
        delegate_.reset();
    }
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    ScriptedSession& session() { return *session_; }

  private:
    // The servers as the app meets them: the partner at the member gate (no outside sign-in
    // methods, and any account signs in) and one speed-test site with a file of 200 KB that
    // takes half a second.
    static net::FakeTransport::Reply serverReply(const std::string& url) {
        using Reply = net::FakeTransport::Reply;
        constexpr const char* kSpeedFile = "http://speed.example/speed.bin";
        constexpr size_t kSpeedFileBytes = 200 * 1024;
        if (url == kSpeedFile)
            return Reply::text(std::string(kSpeedFileBytes, 's'), "application/octet-stream", 200,
                               0.5);
        if (url.ends_with("api/kvp_checkup/netspeed_cfg"))
            return Reply::json(
                {{"IP", "203.0.113.9"},
                 {"NETWORK_NAME", "Bench Net"},
                 {"SPEED_CONFIG",
                  {{{"NAME", "Bench"}, {"URL", kSpeedFile}, {"SIZE", kSpeedFileBytes}}}}});
        if (url.ends_with("api/login/config"))
            return Reply::json(
                {{"LOGIN_METHOD", {{"APPLE", false}, {"FACEBOOK", false}, {"GOOGLE", false}}}});
        if (url.ends_with("app/phone/app_login"))
            return Reply::json({{"result", 0},
                                {"token", "tok-bench"},
                                {"member_id", 5},
                                {"member_account", kAccount}});
        if (url.ends_with("app/phone/price"))
            return Reply::text("<html><body><h1>Trade in</h1></body></html>", "text/html");
        if (url.ends_with("token.json")) return Reply::json({{"result", 0}});
        return Reply::json({{"RESULT", 0}});
    }

    platform::Environment platformEnvironment_;
    AppEnvironment appEnvironment_;
    std::shared_ptr<AppDelegate> delegate_;
    std::optional<ScriptedSession> session_;
};

struct RunFigures {
    double cpu = 0;
    double wall = 0;
    double virtualSeconds = 0;
};

// Times `run` alone: CPU of every thread, wall and clock seconds.
template <typename Run>
auto measured(RunFigures& figures, Run&& run) {
    const double virtualStart = os::Clock::shared().now();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    auto result = run();
    figures.cpu = processCpuSeconds() - cpuStart;
    figures.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    figures.virtualSeconds = os::Clock::shared().now() - virtualStart;
    return result;
}

void report(benchmark::State& state, const char* what, const RunFigures& figures,
            const std::vector<ScoreTable::Row>& rows, const char* goals) {
    int passed = 0;
    for (const auto& row : rows) {
        if (row.outcome == ScoreTable::Outcome::Passed)
            ++passed;
        else
            std::printf("  not passed: %s (%s)\n", row.name.c_str(), row.reason.c_str());
    }
    state.counters["cpu_s"] = figures.cpu;
    state.counters["wall_s"] = figures.wall;
    state.counters["virtual_s"] = figures.virtualSeconds;
    state.counters["passed"] = passed;
    state.counters["peak_MB"] = peakResidentMB();
    std::printf(
        "%s: %.2f s CPU, %.2f s wall, %.0f virtual s, %.0f MB peak, %d of %zu tests "
        "passed (%s)\n",
        what, figures.cpu, figures.wall, figures.virtualSeconds, peakResidentMB(), passed,
        rows.size(), goals);
}

fs::path benchHome(const char* name) {
    return fs::temp_directory_path() /
           (std::string("kv-bench-") + name + "-" + std::to_string(::getpid()));
}

// One run per iteration, each on a fresh app; `run` times its own part and pauses the timing
// after it.
template <typename Run>
void onFreshApps(benchmark::State& state, const char* name, Run&& run) {
    const fs::path home = benchHome(name);
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchApp app(home);
            state.ResumeTiming();
            run(app);
        }
        state.ResumeTiming();
    }
    fs::remove_all(home);
}

// The memory test keeps a 50 MB source and a 50 MB destination for each thread of each trial
// until its last trial ends, one trial more for as long as the copy speed grows: its threads are
// its "MEM SPEED" lines in the app's work log, one a trial.
int memoryTestThreads() {
    std::ifstream log(CustomSetting::sharedInstance().workLogPath());
    int lines = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("MEM SPEED:") != std::string::npos) ++lines;
    return lines;
}

void BM_OneTapRun(benchmark::State& state) {
    onFreshApps(state, "onetap-run", [&](BenchApp& app) {
        RunFigures figures;
        const auto result = measured(figures, [&] { return app.session().runOneTap(600); });
        state.PauseTiming();
        const int threads = memoryTestThreads();
        if (!result.ended) state.SkipWithError("the run did not end");
        report(state, "one-tap run", figures, result.rows,
               "goals: at most 3 s CPU, 5 s wall, a peak under 150 MB");
        std::printf(
            "  the memory test alone holds %d MB at its end (%d threads, 2 x 50 MB each); the "
            "peak besides it: %.0f MB\n",
            threads * 100, threads, peakResidentMB() - threads * 100);
        state.counters["memory_test_MB"] = threads * 100;
    });
}

// The professional run: the person switches to the professional tests, signs in at the member
// gate and follows the run (it waits on the charger, so it covers several virtual minutes).
void BM_ProfessionalRun(benchmark::State& state) {
    onFreshApps(state, "professional-run", [&](BenchApp& app) {
        RunFigures figures;
        const auto result = measured(figures, [&] {
            return app.session().runProfessional(
                simuser::SimulatedUser::Account{BenchApp::kAccount, "bench-password"}, 1800);
        });
        state.PauseTiming();
        if (result.start != simuser::SimulatedUser::Professional::Started)
            state.SkipWithError("the run did not start");
        else if (!result.ended)
            state.SkipWithError("the run did not end");
        report(state, "professional run", figures, result.rows, "goal: under 10 s wall");
    });
}

}  // namespace

BENCHMARK(BM_OneTapRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProfessionalRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
