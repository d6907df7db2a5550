// The app's whole launch sequence, from the delegate's first call to the answered configuration
// poll: a cold launch (empty sandbox: the database is copied and set up, the device's facts
// written) and a warm one (the same sandbox again). Server replies come from a fake transport at
// once, so the figure is the app's own work. Time is wall time and CPU the process's CPU time
// over all its threads; wall_per_cpu is their ratio over the launches alone (above 1 is time spent
// waiting, mostly on the disk), commits the database's write transactions per launch.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "core/DBHelper.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "net/FakeTransport.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "ui/Application.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot =
    fs::temp_directory_path() / ("kv-bench-launch-" + std::to_string(::getpid()));

// One launch as a new process would run it: fresh shared objects over the sandbox at `home`, until
// the poll has its answer; then terminated. Virtual time goes on from `now`. Answers the
// database's commits.
uint64_t launch(benchmark::State& state, const fs::path& home, double& now) {
    platform::Environment platformEnvironment;
    os::SystemLog::shared().setEcho(false);
    os::Clock::shared().useVirtual(now);
    os::RunLoop::main().adoptCurrentThread();
    os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
    os::Sandbox::shared().setHome(home);
    os::Sandbox::shared().setDeviceRoot(home / "device-root");
    hw::Device::current().load(hw::Device::kDefaultProfile);
    auto transport = std::make_shared<net::FakeTransport>();
    transport->reply("POST", "https://api.kestrelvale.example/*",
                     net::FakeTransport::Reply::json({{"RESULT", 0}}));
    transport->reply("GET", "https://api.kestrelvale.example/api/kvp_device/device_config*",
                     net::FakeTransport::Reply::json({{"AUDIO_STANDARD", {{"MEAN", 60}}}}));
    transport->setFallback(net::FakeTransport::Reply::json(os::Value::object()));
    net::Transport::setShared(transport);

    AppEnvironment appEnvironment;
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().launch(delegate);
    if (!os::RunLoop::main().runUntil(
            [&] { return delegate->configAPIStatus() == AppDelegate::kConfigDone; }, 10))
        state.SkipWithError("the configuration poll did not finish");
    ui::Application::shared().terminate();
    os::RunLoop::main().runUntilIdle(60);
    now = os::Clock::shared().now();
    return DBHelper::getInstance().commitCount();
}

// Seconds of CPU used by the whole process so far, all threads.
double processCPUTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds this thread has spent ready to run but waiting for a CPU (the scheduler's run-queue
// delay); 0 where the kernel does not tell.
double runQueueDelay() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long onCPU = 0, waiting = 0;
    if (!(in >> onCPU >> waiting)) return 0;
    return static_cast<double>(waiting) * 1e-9;
}

// Wall and CPU time and commits, summed over the timed launches.
struct Totals {
    double wall = 0, cpu = 0, runQueue = 0;
    uint64_t commits = 0;

    void add(benchmark::State& state, const fs::path& home, double& now) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCPUTime();
        const double queueStart = runQueueDelay();
        commits += launch(state, home, now);
        runQueue += runQueueDelay() - queueStart;
        cpu += processCPUTime() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }

    void report(benchmark::State& state) const {
        state.counters["wall_per_cpu"] = cpu > 0 ? wall / cpu : 0;
        // The same without the time the launching thread waited for a CPU that other programs
        // held: what is left is the launch's own waiting (the disk, other threads).
        state.counters["unloaded_wall_per_cpu"] = cpu > 0 ? (wall - runQueue) / cpu : 0;
        state.counters["commits"] =
            benchmark::Counter(static_cast<double>(commits), benchmark::Counter::kAvgIterations);
    }
};

void BM_ColdLaunch(benchmark::State& state) {
    double now = os::kDefaultVirtualStart;
    int run = 0;
    Totals totals;
    for (auto _ : state) {
        const fs::path home = kRoot / ("cold-" + std::to_string(run++));
        totals.add(state, home, now);
        state.PauseTiming();
        fs::remove_all(home);
        state.ResumeTiming();
    }
    totals.report(state);
    fs::remove_all(kRoot);
}
BENCHMARK(BM_ColdLaunch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WarmLaunch(benchmark::State& state) {
    double now = os::kDefaultVirtualStart;
    const fs::path home = kRoot / "warm";
    launch(state, home, now);  // the first launch sets the sandbox up
    Totals totals;
    for (auto _ : state) totals.add(state, home, now);
    totals.report(state);
    fs::remove_all(kRoot);
}
BENCHMARK(BM_WarmLaunch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
