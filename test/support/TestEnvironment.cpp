#include "TestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "env/PlatformEnvironment.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace kvtest {

namespace {
// How long the work a test leaves may go on after it, in clock seconds.
constexpr double kEndSeconds = 60;

fs::path makeRoot() {
    static std::atomic<int> counter{0};
    fs::path base = fs::temp_directory_path() / "kv-tests";
    fs::create_directories(base);
    for (int attempt = 0;; ++attempt) {
        fs::path root = base / ("t" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        if (fs::create_directory(root)) return root;
    }
}
}  // namespace

Environment::Environment(const std::string& zone, double start) : root_(makeRoot()), zone_(zone) {
    this->start(start > 0 ? start : os::kDefaultVirtualStart);
}

Environment::~Environment() {
    end();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Environment::start(double now) {
    platform_ = std::make_unique<platform::Environment>();
    // Background queues run their blocks on the main loop, in order: no result depends on how
    // busy the machine is.
    os::setExecutionMode(os::ExecutionMode::Queued);
    os::Clock::shared().useVirtual(now);
    os::Clock::shared().setTimeZone(zone_);
    os::RunLoop::main().adoptCurrentThread();
    // A run that hangs fails the test, naming what was pending.
    os::RunLoop::main().setGuard({});
    os::RunLoop::main().setHangHandler(
        [](const std::string& description) { ADD_FAILURE() << description; });
    os::Sandbox::shared().setHome(home());
    os::Sandbox::shared().setDeviceRoot(deviceRoot());
    os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
    os::Random::shared().seed(20260302);
    os::SystemLog::shared().startCapture();
    app_ = makeAppEnvironment();
}

void Environment::end() {
    auto& loop = os::RunLoop::main();
    if (loop.guardTripped()) {
        // After a hang the loop is not run again (nor reset, which would forget the hang): the
        // queues end the process if they would have to wait for work that may never end.
        app_.reset();
        platform_.reset();
        return;
    }
    // Work the test set going finishes before what it reaches goes away.
    loop.runUntilIdle(kEndSeconds);
    app_.reset();
    loop.runUntilSettled();
    // The device and the UI end too, their own timers with them. Whatever would still run
    // later was left behind by the test: a timer held by what it did not let go, a block
    // posted for much later, work that never ended.
    platform_->endModules();
    const double now = os::Clock::shared().now();
    if (loop.pendingAfter(now) > 0 || loop.backgroundWorkInFlight() > 0)
        ADD_FAILURE() << "The test left work on the run loop that was still pending " << kEndSeconds
                      << " s (clock time) after it ended.\n"
                      << loop.describePending();
    loop.reset();
    platform_.reset();
}

void Environment::relaunch() {
    os::RunLoop::main().runUntilIdle(kEndSeconds);
    app_.reset();
    app_ = makeAppEnvironment();
}

fs::path Environment::home() const {
    return root_ / "home";
}
fs::path Environment::deviceRoot() const {
    return root_ / "device";
}

fs::path Environment::outputDir() {
    const char* dir = std::getenv("KV_TEST_OUTPUT");
    fs::path out = dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "kv-test-output";
    fs::create_directories(out);
    return out;
}

}  // namespace kvtest
