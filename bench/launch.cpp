// The app's whole launch sequence, from the delegate's first call to the answered configuration
// poll: a cold launch (empty sandbox: the database is copied and set up, the device's facts
// written) and a warm one (the same sandbox again). Server replies come from a fake transport at
// once, so the figure is the app's own work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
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
// the poll has its answer; then terminated. Virtual time goes on from `now`.
void launch(benchmark::State& state, const fs::path& home, double& now) {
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
}

void BM_ColdLaunch(benchmark::State& state) {
    double now = os::kDefaultVirtualStart;
    int run = 0;
    for (auto _ : state) {
        const fs::path home = kRoot / ("cold-" + std::to_string(run++));
        launch(state, home, now);
        state.PauseTiming();
        fs::remove_all(home);
        state.ResumeTiming();
    }
    fs::remove_all(kRoot);
}
BENCHMARK(BM_ColdLaunch)->Unit(benchmark::kMillisecond);

void BM_WarmLaunch(benchmark::State& state) {
    double now = os::kDefaultVirtualStart;
    const fs::path home = kRoot / "warm";
    launch(state, home, now);  // the first launch sets the sandbox up
    for (auto _ : state) launch(state, home, now);
    fs::remove_all(kRoot);
}
BENCHMARK(BM_WarmLaunch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
