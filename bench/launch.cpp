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
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "net/FakeTransport.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "shell/HUDView.h"
#include "ui/Application.h"

namespace fs = std::filesystem;

namespace {

struct Setting {
    fs::path root = fs::temp_directory_path() / ("kv-bench-launch-" + std::to_string(::getpid()));
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();

    Setting() {
        os::SystemLog::shared().setEcho(false);
        os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
        os::RunLoop::main().adoptCurrentThread();
        os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
        fs::remove_all(root);
        transport->reply("POST", "https://api.kestrelvale.example/*",
                         net::FakeTransport::Reply::json({{"RESULT", 0}}));
        transport->reply("GET", "https://api.kestrelvale.example/api/kvp_device/device_config*",
                         net::FakeTransport::Reply::json({{"AUDIO_STANDARD", {{"MEAN", 60}}}}));
        transport->setFallback(net::FakeTransport::Reply::json(os::Value::object()));
        net::Transport::setShared(transport);
    }
    ~Setting() { fs::remove_all(root); }

    void useSandbox(const fs::path& home) {
        os::Sandbox::shared().setHome(home);
        os::Sandbox::shared().setDeviceRoot(home / "device-root");
    }

    // One launch as a new process would run it, until the poll has its answer; then terminated.
    void launch(benchmark::State& state) {
        ui::Application::shared().reset();
        HUDView::resetSharedInstance();
        net::Reachability::shared().reset();
        os::RunLoop::main().reset();
        DBHelper::getInstance().resetForRelaunch();
        auto delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().launch(delegate);
        if (!os::RunLoop::main().runUntil(
                [&] { return delegate->configAPIStatus() == AppDelegate::kConfigDone; }, 10))
            state.SkipWithError("the configuration poll did not finish");
        ui::Application::shared().terminate();
        ui::Application::shared().reset();
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

void BM_ColdLaunch(benchmark::State& state) {
    auto& s = setting();
    hw::Device::current().load(hw::Device::kDefaultProfile);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path home = s.root / ("cold-" + std::to_string(run++));
        s.useSandbox(home);
        state.ResumeTiming();
        s.launch(state);
        state.PauseTiming();
        fs::remove_all(home);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdLaunch)->Unit(benchmark::kMillisecond);

void BM_WarmLaunch(benchmark::State& state) {
    auto& s = setting();
    hw::Device::current().load(hw::Device::kDefaultProfile);
    s.useSandbox(s.root / "warm");
    s.launch(state);  // the first launch sets the sandbox up
    for (auto _ : state) s.launch(state);
}
BENCHMARK(BM_WarmLaunch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
