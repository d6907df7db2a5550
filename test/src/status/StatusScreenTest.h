#pragma once
// Shared set-up of the status screen tests: a scripted device whose screen the UI follows, the
// app's storyboard screens, and a key window holding a navigation controller on the status tab.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "hw/Device.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/Value.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvtest {

class StatusScreenTest : public DeviceTest {
  protected:
    void SetUp() override { ui::followDeviceScreen(); }

    // A key window whose root is a navigation controller showing `screen`.
    void show(const std::shared_ptr<ui::ViewController>& screen) {
        tester_.reset();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        navigation = ui::NavigationController::make(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runFor(1);
    }
    // Pushes `screen` over what the navigation controller shows.
    void push(const std::shared_ptr<ui::ViewController>& screen) {
        navigation->pushViewController(screen, false);
        runFor(1);
    }
    // Two models with the cellular radio on the screens of two without it, for what only such a
    // model shows: the Wi-Fi-only iPad's cellular twin and a 320-point iPhone on the iPod's screen.
    static constexpr const char* kCellularTablet = "ipad-air-cellular";
    static constexpr const char* kCellularSmallPhone = "iphone-se-cellular";
    // A shipped profile, or one of the two above.
    void useDevice(const std::string& profile) {
        if (profile == kCellularTablet)
            useDeviceWithCellular("ipad-air-wifi", "iPad13,17", profile);
        else if (profile == kCellularSmallPhone)
            useDeviceWithCellular("ipod-touch-7", "iPhone8,4", profile);
        else
            loadDevice(profile);
        ui::followDeviceScreen();
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    ui::Tester& tester() {
        if (!tester_) tester_ = std::make_unique<ui::Tester>(window);
        return *tester_;
    }
    // Answers every alert on screen with its first action.
    void closeAlerts() {
        for (int i = 0; i < 5 && tester().isAlertShowing(); ++i) {
            const auto titles = tester().alertActionTitles();
            if (titles.empty()) break;
            tester().tapAlertAction(titles.front());
            runFor(1);
        }
    }
    // Writes the window as a PNG into the tests' output folder.
    void writeScreenshot(const std::string& name) {
        const std::filesystem::path file = Environment::outputDir() / (name + ".png");
        ASSERT_TRUE(window->writeSnapshotPNG(file)) << file;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;

  private:
    // The shipped `base` as the model `identifier`, with the radio among its parts.
    void useDeviceWithCellular(const std::string& base, const std::string& identifier,
                               const std::string& name) {
        os::Value json = os::parseJSON(
            *os::file::read(*os::Sandbox::shared().resourcePath("devices/" + base + ".json")));
        json["modelIdentifier"] = identifier;
        json["components"].push_back("cellular");
        device().loadProfile(json, name);
    }

    std::unique_ptr<ui::Tester> tester_;
};

}  // namespace kvtest
