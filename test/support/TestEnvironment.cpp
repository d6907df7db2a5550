#include "TestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "env/PlatformEnvironment.h"
#include "os/Clock.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace kvtest {

namespace {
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
    // Let background work finish before what it reaches goes away.
    os::RunLoop::main().runUntilIdle(60);
    app_.reset();
    platform_.reset();
}

void Environment::relaunch() {
    os::RunLoop::main().runUntilIdle(60);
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
