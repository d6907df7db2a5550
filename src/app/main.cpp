// kestrelvale: launches the app on a simulated device, runs it for a while, and reports.
#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/LaunchSummary.h"
#include "env/PlatformEnvironment.h"
#include "hw/Device.h"
#include "net/RecordingTransport.h"
#include "net/Transport.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SandboxLock.h"
#include "os/SystemLog.h"
#include "os/Value.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message) {
    std::cerr << "kestrelvale: " << message << "\n";
    return 2;
}

// The exit status of a run refused because another run has the data folder.
constexpr int kDataFolderInUse = 3;

std::optional<os::Value> readConfig(const std::string& path, std::string& error) {
    const auto text = os::file::read(path);
    if (!text) {
        error = "cannot read the configuration file " + path;
        return std::nullopt;
    }
    os::Value value = os::parseJSON(*text);
    if (!value.is_object()) {
        error = "the configuration file " + path + " is not a JSON object";
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kestrelvale: phone and tablet diagnosis, launched on a simulated device"};
    std::string device = hw::Device::kDefaultProfile;
    std::string data = "data";
    std::string lang;
    double seconds = 10;
    std::string screenshot;
    std::string config;
    bool realTime = false;
    app.add_option("--device", device,
                   "Device profile: a name under resources/devices or a JSON file")
        ->capture_default_str();
    app.add_option("--data", data,
                   "Sandbox folder of the app, kept across runs (a second run is a relaunch)")
        ->capture_default_str();
    app.add_option(
        "--lang", lang,
        "Preferred language of the device, such as en, de, zh-Hant-TW (default: the profile's)");
    app.add_option("--seconds", seconds, "How long the app runs before it is terminated")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0e9));
    app.add_option("--screenshot", screenshot,
                   "Write a PNG of the app's window to this file at the end");
    app.add_option("--config", config,
                   "JSON file of settings laid over the bundle's configuration files, e.g. "
                   "{\"deployment\": {\"apiServerURL\": \"http://127.0.0.1:8080/\"}}")
        ->check(CLI::ExistingFile);
    app.add_flag("--real-time", realTime, "Run on the real clock instead of virtual time");
    app.footer(
        "Exit status: 0 after a run; 1 when the screenshot could not be written; 2 when the run "
        "could not start;\n3 when the data folder is in use by another run of kestrelvale (one run "
        "per data folder).");
    CLI11_PARSE(app, argc, argv);
    if (!std::isfinite(seconds)) return fail("--seconds takes a number of seconds");

    std::error_code ec;
    const fs::path home = fs::absolute(data, ec);
    if (ec || !os::file::createDirectories(home))
        return fail("cannot create the data folder " + data);
    // One run per data folder, as a phone runs one copy of an app: two would interleave their
    // writes. Held until the process ends, after the environments below.
    const os::SandboxLock lock(home);
    if (lock.state() == os::SandboxLock::State::InUse) {
        std::cerr << "kestrelvale: the data folder " << home.string()
                  << " is in use by another run of kestrelvale\n";
        return kDataFolderInUse;
    }
    if (!lock.held()) return fail("cannot lock the data folder: " + lock.error());

    // The process's shared objects: the platform's first, the app's on top; they end in reverse.
    platform::Environment platformEnvironment;
    AppEnvironment appEnvironment;

    // Virtual time starts at the real present, so a relaunch happens later than the launch before.
    if (!realTime) os::Clock::shared().useVirtual(os::Clock::shared().now());
    os::RunLoop::main().adoptCurrentThread();
    // The run loop's guard is for work that never ends: a request to a far server may hold virtual
    // time still until its time-out, and a --real-time run takes as long as it is asked to.
    os::RunLoop::main().setGuard({.stallSeconds = 2 * net::kDefaultTimeout,
                                  .totalSeconds = std::numeric_limits<double>::infinity()});
    os::Sandbox::shared().setHome(home);
    os::Sandbox::shared().setDeviceRoot(home / "device-root");
    // The app's console lines go to a file beside its sandbox, so the terminal shows the report.
    const fs::path logPath = home / "kestrelvale.log";
    os::SystemLog::shared().setEcho(false);
    if (!os::SystemLog::shared().setFile(logPath)) return fail("cannot write " + logPath.string());

    if (!config.empty()) {
        std::string error;
        auto overrides = readConfig(config, error);
        if (!overrides) return fail(error);
        if (!os::Bundle::main().setConfigurationOverrides(*overrides))
            return fail("the configuration file " + config + " was refused");
    }
    try {
        if (fs::is_regular_file(device))
            hw::Device::current().loadFile(device);
        else
            hw::Device::current().load(device);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!lang.empty()) os::Locale::current().setPreferredLanguages({lang});

    auto transport = std::make_shared<net::RecordingTransport>(nullptr);
    net::Transport::setShared(transport);

    auto delegate = std::make_shared<AppDelegate>();
    auto& application = ui::Application::shared();
    if (!application.launch(delegate)) return fail("the app did not launch");
    const double started = os::Clock::shared().now();
    os::RunLoop::main().runFor(seconds);
    // Replies still on their way get a moment, so the report says how they ended.
    os::RunLoop::main().runUntil(
        [&] {
            for (const auto& record : transport->records())
                if (!record.finished) return false;
            return true;
        },
        realTime ? 5 : 60);
    os::RunLoop::main().runFor(0.1);  // the replies' handlers run after their transport completes
    const double ran = os::Clock::shared().now() - started;

    int status = 0;
    if (!screenshot.empty()) {
        auto window = delegate->window();
        if (!window || !window->snapshot().writePNG(screenshot)) {
            std::cerr << "kestrelvale: could not write the screenshot " << screenshot << "\n";
            status = 1;
        }
    }
    std::cout << LaunchSummary::text(*delegate, transport->records(), ran)
              << "\nConsole log: " << logPath.string() << "\n";
    if (!screenshot.empty() && status == 0) std::cout << "Screenshot:  " << screenshot << "\n";
    application.terminate();
    delegate.reset();
    return status;
}
