#include "TestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/NotificationCenter.h"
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

Environment::Environment(const std::string& zone, double start) : root_(makeRoot()) {
    os::Clock::shared().useVirtual(start > 0 ? start : os::kDefaultVirtualStart);
    os::Clock::shared().setTimeZone(zone);
    os::RunLoop::main().adoptCurrentThread();
    os::RunLoop::main().reset();
    os::RunLoop::main().setGuard({});
    previousHangHandler_ = os::RunLoop::main().setHangHandler(
        [](const std::string& description) { ADD_FAILURE() << description; });
    os::Sandbox::shared().setHome(home());
    os::Sandbox::shared().setDeviceRoot(deviceRoot());
    os::Sandbox::shared().setResourceDir(KV_RESOURCE_DIR);
    os::Bundle::main().reset();
    os::Locale::current().reset();
    os::Random::shared().seed(20260302);
    os::SystemLog::shared().startCapture();
}

Environment::~Environment() {
    // Let background work finish before its sandbox goes away.
    os::RunLoop::main().runUntilIdle(60);
    os::RunLoop::main().reset();
    os::RunLoop::main().setHangHandler(std::move(previousHangHandler_));
    os::NotificationCenter::defaultCenter().removeAll();
    os::SystemLog::shared().stopCapture();
    std::error_code ec;
    fs::remove_all(root_, ec);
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
