// The network-usage recorder's cost per call: booking a reading (a year of hourly readings, one
// per iteration, into one database) and the month queries the status screens make over a year of
// rows. Virtual time; the database is a real file in a temporary sandbox.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppEnvironment.h"
#include "core/DBHelper.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "status/ChargeManager.h"
#include "status/NetworkMonitor.h"

namespace fs = std::filesystem;

namespace {

// Times the writing and the reading of usage records, each benchmark in a Sandbox of its own that
// must be built before the shared monitor, device or database is used. The booking benchmark moves
// the clock on an hour, adds interface traffic and has the monitor record it. The query benchmark
// skips the monitor for its setup, inserting rows by SQL, and then times month lookups over them.
const fs::path kRoot =
    fs::temp_directory_path() / ("kv-bench-recorders-" + std::to_string(::getpid()));

// A fresh sandbox with the default phone, at local midnight of 1 January 2026.
struct Sandbox {
    // Declared before app so that it is constructed first and destroyed last.
    platform::Environment platform;
    std::unique_ptr<AppEnvironment> app;

    explicit Sandbox(const std::string& name) {
        os::SystemLog::shared().setEcho(false);
        const double start = os::Calendar::dateFromComponents({2026, 1, 1, 0, 0, 30, 0}, "UTC");
        os::Clock::shared().useVirtual(start);
        os::RunLoop::main().adoptCurrentThread();
        os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
        fs::remove_all(kRoot / name);
        os::Sandbox::shared().setHome(kRoot / name);
        os::Sandbox::shared().setDeviceRoot(kRoot / name / "device-root");
        hw::Device::current().load(hw::Device::kDefaultProfile);
        os::Clock::shared().setTimeZone("UTC");
        app = std::make_unique<AppEnvironment>();
    }
    ~Sandbox() {
        // The app is torn down before its files are deleted, while the platform member still
        // exists.
        app.reset();
        fs::remove_all(kRoot);
    }
};

void BM_BookHourlyReading(benchmark::State& state) {
    Sandbox sandbox("reading");
    auto monitor = NetworkMonitor::getInstance();
    auto& system = hw::Device::current().system();
    // Called once before any traffic is added, so the first timed booking is not the monitor's
    // first call.
    monitor->updateNetworkUsage();
    for (auto _ : state) {
        os::Clock::shared().advance(3600);
        system.addTraffic("en0", 48 << 20, 3 << 20);
        system.addTraffic("pdp_ip0", 5 << 20, 1 << 20);
        monitor->updateNetworkUsage();
    }
    state.counters["days"] = static_cast<double>(state.iterations()) / 24;
}
// The count is fixed at 365 * 24 = 8760, so the span covered is one year whatever the machine's
// speed.
BENCHMARK(BM_BookHourlyReading)->Iterations(365 * 24)->Unit(benchmark::kMicrosecond);

void BM_MonthQueries(benchmark::State& state) {
    Sandbox sandbox("month");
    auto& db = DBHelper::getInstance();
    {
        // One transaction holds all 3 * 365 = 1095 inserts, sparing a commit per row, and is
        // committed before the queries start.
        DBTransaction year(db);
        for (int day = 0; day < 365; ++day) {
            // The day number runs past January and relies on the calendar to carry it: day = 31
            // asks for 32 January, meaning 1 February.
            const os::DateComponents c = os::Calendar::components(
                os::Calendar::dateFromComponents({2026, 1, 1 + day, 12, 0, 0, 0}, "UTC"), "UTC");
            const std::string date = os::format("%04d-%02d-%02d", c.year, c.month, c.day);
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'WIFI', 3000, 90000)", {date});
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 800, 12000)", {date});
            db.exeSQL("INSERT INTO charge_usage VALUES (NULL, ?, 140)", {date});
        }
        year.commit();
    }
    int month = 0;
    for (auto _ : state) {
        // Cycles through months 1 to 12, then back to 1, so the average covers months of different
        // lengths.
        const int m = 1 + (month++ % 12);
        benchmark::DoNotOptimize(NetworkMonitor::getDailyUsageWithMonth_Year(m, 2026));
        benchmark::DoNotOptimize(ChargeManager::getChargeUsageWithMonth_Year(m, 2026));
    }
}
BENCHMARK(BM_MonthQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
