// The main job's whole runs on a healthy iPhone 15 Pro, as `kestrelvale --one-tap` and
// `--professional` do them: the app launched on a fresh sandbox in virtual time, the simulated user
// agrees to the terms, opens the check tab (for the professional run, switches to its page and
// signs in at the member gate) and follows the run to its end. The storage, memory and CPU
// benchmarks inside the runs do their real work (real I/O in the sandbox's folder).
// Reported: CPU seconds (user and system, all threads, and the app's own thread among them) and
// wall seconds of the run alone (for the one-tap run, each of three runs and their median), the
// virtual seconds it covered, the tests passed, and the process's peak resident memory (MB) after
// the run, with the share the memory test's own buffers take of it (100 MB a thread, kept to its
// end, as many threads as the host's copy speed grows with). Goals: the one-tap run at most 3 s of
// CPU and 5 s of wall time, the professional run under 10 s of wall time, a peak under 150 MB. On a
// shared machine the CPU time is the figure to compare; the wall time follows the machine's load.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// The process's peak resident memory (MB) since the last resetPeakResident().
double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;  // kB
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Each run's peak is its own: the earlier runs' high-water mark is cleared and the heap they freed
// goes back to the system. What they left mapped (libraries, fonts, a fragmented heap: some 80 MB)
// still counts in a later run's peak; the first run's is that of a process of its own.
void resetPeakResident() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// User and system CPU seconds so far of the whole process (every thread) or of the calling thread.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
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
    double mainThreadCpu = 0;  // the app's own thread; the rest is mostly the benchmarks' workers
    double wall = 0;
    double virtualSeconds = 0;
};

// Times `run` alone: CPU of every thread, wall and clock seconds.
template <typename Run>
auto measured(RunFigures& figures, Run&& run) {
    const double virtualStart = os::Clock::shared().now();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    const double mainStart = cpuSeconds(RUSAGE_THREAD);
    auto result = run();
    figures.cpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
    figures.mainThreadCpu = cpuSeconds(RUSAGE_THREAD) - mainStart;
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
            resetPeakResident();
            BenchApp app(home);
            state.ResumeTiming();
            run(app);
        }
        state.ResumeTiming();
    }
    fs::remove_all(home);
}

// The trials of the memory and CPU tests: their "MEM SPEED" and "CPU SCORE" lines in the app's
// work log, one a trial. The memory test keeps a 50 MB source and a 50 MB destination for each
// thread until its last trial ends, one thread more a trial for as long as the copy speed grows.
struct BenchmarkTrials {
    int memory = 0;
    int cpu = 0;
};

BenchmarkTrials benchmarkTrials() {
    std::ifstream log(CustomSetting::sharedInstance().workLogPath());
    BenchmarkTrials trials;
    for (std::string line; std::getline(log, line);) {
        if (line.find("MEM SPEED:") != std::string::npos) ++trials.memory;
        if (line.find("CPU SCORE:") != std::string::npos) ++trials.cpu;
    }
    return trials;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Several runs, each on a fresh app: how many trials the memory and CPU tests run depends on how
// their speed grows with threads on this host, which moves a single run's figure by a second.
void BM_OneTapRun(benchmark::State& state) {
    std::vector<double> cpu, mainThread, wall, besides;
    onFreshApps(state, "onetap-run", [&](BenchApp& app) {
        RunFigures figures;
        const auto result = measured(figures, [&] { return app.session().runOneTap(600); });
        state.PauseTiming();
        const BenchmarkTrials trials = benchmarkTrials();
        if (!result.ended) state.SkipWithError("the run did not end");
        report(state, "one-tap run", figures, result.rows,
               "goals: at most 3 s CPU, 5 s wall, a peak under 150 MB");
        std::printf(
            "  the app's thread %.2f s CPU, its other threads %.2f s (memory test %d "
            "trials, CPU test %d trials)\n"
            "  the memory test alone holds %d MB at its end (%d threads, 2 x 50 MB each); the "
            "peak besides it: %.0f MB\n",
            figures.mainThreadCpu, figures.cpu - figures.mainThreadCpu, trials.memory, trials.cpu,
            trials.memory * 100, trials.memory, peakResidentMB() - trials.memory * 100);
        state.counters["memory_test_MB"] = trials.memory * 100;
        cpu.push_back(figures.cpu);
        mainThread.push_back(figures.mainThreadCpu);
        wall.push_back(figures.wall);
        besides.push_back(peakResidentMB() - trials.memory * 100);
    });
    state.counters["cpu_s"] = median(cpu);
    state.counters["main_thread_cpu_s"] = median(mainThread);
    state.counters["wall_s"] = median(wall);
    std::printf(
        "one-tap run, median of %zu: %.2f s CPU (the app's thread %.2f s), %.2f s wall (goals: at "
        "most 3 s CPU, 5 s wall); the first run's peak besides the memory test: %.0f MB\n",
        cpu.size(), median(cpu), median(mainThread), median(wall),
        besides.empty() ? 0.0 : besides.front());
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

BENCHMARK(BM_OneTapRun)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProfessionalRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
