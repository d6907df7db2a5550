#pragma once
// Shared fixture of the console tests: a fresh environment and device, the default screen, a key
// window with a plain root screen, the settings object back in its launch state with the console
// link installed, and no console until a test asks for one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "console/ConsoleLinks.h"
#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "os/RunLoop.h"
#include "os/UserDefaults.h"
#include "ui/Animation.h"
#include "ui/Screen.h"
#include "ui/Tester.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvtest {

class ConsoleTest : public DeviceTest {
  protected:
    void SetUp() override {
        ui::Screen::main().reset();
        ui::Animator::shared().setInstant(false);
        ui::Animator::shared().setEnabled(true);
        resetSettings();
        ConsoleViewController::discardSharedInstance();
        ConsoleLinks::install();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::white());
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ConsoleViewController::discardSharedInstance();
        CustomSetting::sharedInstance().setConsoleLink(nullptr);
        os::RunLoop::main().runUntilIdle(60);
        resetSettings();
        window.reset();
        ui::Screen::main().reset();
    }

    static void resetSettings() {
        auto& s = CustomSetting::sharedInstance();
        s.setIsAdministrator(false);
        s.setIsExamItemAssignedDirectly(false);
        s.setIsMonitoringServer(true);
        s.setIsMonitoringDatabase(true);
        s.setHasRepairFunction(false);
        s.setHasInsuranceFunction(false);
        s.setRepairConfig(nullptr);
        s.setInsuranceConfig(nullptr);
        s.setIgnoreProfessionalTestLimit(false);
        s.setNeedToCheckTestMenuItems(false);
        s.setNeedToRefreshCheckList(false);
        s.setDefaultLanguage("");
        s.setTestingID(std::nullopt);
        s.modifyApiResults([](os::Value& list) { list = os::Value::array(); });
    }

    static CustomSetting& settings() { return CustomSetting::sharedInstance(); }
    static std::shared_ptr<ConsoleViewController> console() {
        return ConsoleViewController::sharedInstance();
    }
    // The console's shown text.
    static std::string shown() { return console()->shownInformation().string(); }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    static void settle() { os::RunLoop::main().runUntilIdle(60); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

}  // namespace kvtest
