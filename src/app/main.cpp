// kestrelvale: boots the platform on a device profile and reports what it knows.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "hw/DescribeDevice.h"
#include "hw/Device.h"
#include "hw/Profile.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

int main(int argc, char** argv) {
    CLI::App app{"Kestrelvale: phone and tablet diagnosis on a simulated device"};
    std::string device = hw::Device::kDefaultProfile;
    std::string data = "data";
    double seconds = 0;
    bool realTime = false;
    app.add_option("--device", device, "Device profile: a name under resources/devices or a JSON file")
        ->capture_default_str();
    app.add_option("--data", data, "Sandbox folder of the app (kept across runs)")->capture_default_str();
    app.add_option("--seconds", seconds, "How long to run the main loop")->capture_default_str();
    app.add_flag("--real-time", realTime, "Run on the real clock instead of virtual time");
    CLI11_PARSE(app, argc, argv);

    if (!realTime) os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    os::RunLoop::main().adoptCurrentThread();
    os::Sandbox::shared().setHome(data);
    os::Sandbox::shared().setDeviceRoot(std::filesystem::path(data) / "device-root");

    try {
        if (std::filesystem::is_regular_file(device)) {
            hw::Device::current().loadFile(device);
        } else {
            hw::Device::current().load(device);
        }
    } catch (const std::exception& e) {
        std::cerr << "kestrelvale: " << e.what() << "\n";
        return 2;
    }

    std::cout << "Kestrelvale\n"
              << "  sandbox:   " << os::Sandbox::shared().home().string() << "\n"
              << "  resources: " << os::Sandbox::shared().resourceDir().string() << "\n"
              << "  clock:     " << (os::Clock::shared().isVirtual() ? "virtual" : "real") << "\n\n"
              << hw::describeDevice();
    os::RunLoop::main().runFor(seconds);
    return 0;
}
