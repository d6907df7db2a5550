// The main job's whole one-tap run on a healthy phone, as `kestrelvale --one-tap` does it: the app
// launched on a fresh sandbox in virtual time, the simulated user agrees to the terms, opens the
// check tab and follows the run to its end. The storage, memory and CPU benchmarks inside the run
// do their real work (real I/O in the sandbox's folder), so they dominate the wall time.
// Reported: CPU seconds (user and system, all threads) and wall seconds of the run alone, the
// virtual seconds it covered, the tests passed, and the process's peak resident memory (MB) after
// the run. Goals: at most 3 s of CPU on a healthy iPhone 15 Pro, and a peak under 150 MB. On a
// shared machine the CPU time is the figure to compare; the wall time follows the machine's load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/ScriptedSession.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "net/FakeTransport.h"
#include "os/Clock.h"
#include "os/Locale.h"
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

void BM_OneTapRun(benchmark::State& state) {
    const fs::path home =
        fs::temp_directory_path() / ("kv-bench-onetap-run-" + std::to_string(::getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(home);
        platform::Environment platformEnvironment;
        os::SystemLog::shared().setEcho(false);
        os::Clock::shared().useVirtual(os::Clock::shared().now());
        os::RunLoop::main().adoptCurrentThread();
        os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
        os::Sandbox::shared().setHome(home);
        os::Sandbox::shared().setDeviceRoot(home / "device-root");
        hw::Device::current().load("iphone-15-pro");
        os::Locale::current().setPreferredLanguages({"en"});
        auto transport = std::make_shared<net::FakeTransport>();
        transport->setFallback(net::FakeTransport::Reply::json({{"RESULT", 0}}));
        net::Transport::setShared(transport);
        AppEnvironment appEnvironment;
        auto delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().launch(delegate);
        os::RunLoop::main().runFor(3);
        ScriptedSession session(delegate->window(), simuser::SimulatedUser::Permissions::Allow);
        session.agreeToTerms();
        const double virtualStart = os::Clock::shared().now();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        state.ResumeTiming();

        const auto result = session.runOneTap(600);

        state.PauseTiming();
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (!result.ended) state.SkipWithError("the run did not end");
        int passed = 0;
        for (const auto& row : result.rows)
            if (row.outcome == ScoreTable::Outcome::Passed) ++passed;
        state.counters["cpu_s"] = cpu;
        state.counters["wall_s"] = wall;
        state.counters["virtual_s"] = os::Clock::shared().now() - virtualStart;
        state.counters["passed"] = passed;
        state.counters["peak_MB"] = peakResidentMB();
        std::printf(
            "one-tap run: %.2f s CPU (goal: at most 3), %.2f s wall, %.0f MB peak (goal: "
            "under 150), %d tests passed\n",
            cpu, wall, peakResidentMB(), passed);
        ui::Application::shared().terminate();
        os::RunLoop::main().runUntilIdle(60);
        delegate.reset();
        state.ResumeTiming();
    }
    fs::remove_all(home);
}

}  // namespace

BENCHMARK(BM_OneTapRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
