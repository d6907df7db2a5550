// What a hostile speed-test site costs a run, on a loopback server of its own: one that trickles a
// byte every 3 s of wall time under a promise of 1000, and one that sends an endless body over an
// unlimited link. Each must end within a budget of wall time and of bytes taken that a transfer
// bounded only by its sender breaks (the trickle held a run for 182 s, the endless body wrote
// 2.9 GB); a broken budget fails the benchmark. Virtual clock, temporary sandbox.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/AppEnvironment.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "hwtests/speed/SpeedTestEngine.h"
#include "net/NetworkLinks.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot =
    fs::temp_directory_path() / ("kv-bench-speed-sites-" + std::to_string(::getpid()));

// The budgets: a hostile site is given up within this much wall time, and a site's download takes
// no more than a speed test needs.
constexpr double kWallBudgetSeconds = 20;
constexpr int64_t kByteBudget = SpeedTestEngine::kMaxSiteBytes;

// A fresh sandbox with the default phone on Wi-Fi.
struct Sandbox {
    platform::Environment platform;
    std::unique_ptr<AppEnvironment> app;

    explicit Sandbox(const std::string& name) {
        os::SystemLog::shared().setEcho(false);
        os::Clock::shared().useVirtual(1'800'000'000);
        os::RunLoop::main().adoptCurrentThread();
        os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
        fs::remove_all(kRoot / name);
        os::Sandbox::shared().setHome(kRoot / name);
        os::Sandbox::shared().setDeviceRoot(kRoot / name / "device-root");
        hw::Device::current().load(hw::Device::kDefaultProfile);
        app = std::make_unique<AppEnvironment>();
        net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    ~Sandbox() {
        app.reset();
        fs::remove_all(kRoot);
    }
};

// A site server on 127.0.0.1, answering /trickle and /endless.
class HostileSite {
  public:
    HostileSite() {
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& out) {
            out.set_content_provider(
                1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink& sink) {
                    if (!sink.write("t", 1)) return false;
                    // A byte every 3 s of wall time, while the server runs.
                    for (int i = 0; i < 30 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return !stopping_.load();
                });
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& out) {
            auto piece = std::make_shared<std::string>(16384, 'e');
            out.set_chunked_content_provider("application/octet-stream",
                                             [piece](size_t, httplib::DataSink& sink) {
                                                 return sink.write(piece->data(), piece->size());
                                             });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~HostileSite() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::atomic<bool> stopping_ = false;
    int port_ = -1;
    std::thread thread_;
};

struct SiteRun {
    SpeedSiteRecord site;
    double wallSeconds = 0, clockSeconds = 0;
};

// One engine run over the site at `path` with the configured `size`.
SiteRun runSite(const HostileSite& server, const std::string& path, int64_t size) {
    auto engine = std::make_shared<SpeedTestEngine>();
    SpeedSiteRecord site;
    site.kSiteName = path;
    site.kSiteURL = server.url(path);
    site.kSiteFileSize = size;
    engine->setSites({site});
    bool ended = false;
    SpeedTestEngine::Listener listener;
    listener.runEnded = [&ended] { ended = true; };
    engine->setListener(listener);
    const auto wallStart = std::chrono::steady_clock::now();
    const double clockStart = os::Clock::shared().now();
    engine->start();
    os::RunLoop::main().runUntil([&] { return ended; }, 3600);
    SiteRun run;
    run.site = engine->sites().at(0);
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    run.clockSeconds = os::Clock::shared().now() - clockStart;
    return run;
}

void BM_TricklingSite(benchmark::State& state) {
    Sandbox sandbox("trickle");
    HostileSite server;
    for (auto _ : state) {
        const SiteRun run = runSite(server, "/trickle", 1000);
        state.counters["wall_s"] = run.wallSeconds;
        state.counters["clock_s"] = run.clockSeconds;
        if (run.wallSeconds > kWallBudgetSeconds)
            state.SkipWithError("a trickling site held the run in real time");
        else if (run.site.kSiteDownloadStatus != SiteDownloadStatusFailed)
            state.SkipWithError("a trickling site was not given up");
    }
}
BENCHMARK(BM_TricklingSite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_EndlessBodyOnAnUnlimitedLink(benchmark::State& state) {
    Sandbox sandbox("endless");
    net::NetworkLinks::shared().setLink(net::NetworkStatus::ReachableViaWiFi, {});
    HostileSite server;
    for (auto _ : state) {
        // A size past any sane file: the download still stops at what a speed test needs.
        const SiteRun run = runSite(server, "/endless", state.range(0));
        state.counters["wall_s"] = run.wallSeconds;
        state.counters["bytes"] = static_cast<double>(run.site.receivedBytes);
        if (run.site.receivedBytes > kByteBudget)
            state.SkipWithError("an endless body was taken past what the test needs");
        else if (run.wallSeconds > kWallBudgetSeconds)
            state.SkipWithError("an endless body held the run in real time");
    }
}
BENCHMARK(BM_EndlessBodyOnAnUnlimitedLink)
    ->Arg(1 << 20)
    ->Arg(int64_t{1} << 40)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
