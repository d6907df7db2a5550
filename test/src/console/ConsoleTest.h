#pragma once
// Shared fixture of the console tests: a fresh environment and device, the default screen, a key
// window with a plain root screen, the console link installed, and no console until a test asks
// for one.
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
#include "tester/Tester.h"
#include "ui/AlertController.h"
#include "ui/LegacyAlerts.h"
#include "ui/Screen.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvtest {

class ConsoleTest : public DeviceTest {
  protected:
    void SetUp() override {
        configureScreen();
        ConsoleLinks::install();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::white());
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // A console alert holds the container that presents it until it disappears, so one left open
    // would outlive the test: alerts still up at the end go away, as they would with a tap.
    void TearDown() override { closeAlerts(); }

    void closeAlerts() {
        ui::Tester look(window);
        for (int i = 0; i < 20; ++i) {
            auto alert = look.frontAlert();
            if (!alert) break;
            if (auto legacy = std::dynamic_pointer_cast<ui::LegacyAlertBase>(alert)) {
                legacy->dismissWithClickedButtonIndex_animated(0, false);
            } else if (auto controller =
                           std::dynamic_pointer_cast<ui::ViewController>(alert->owner())) {
                controller->dismissViewControllerAnimated(false);
            } else {
                alert->removeFromSuperview();
            }
            settle();
        }
    }

    // Before the window is made; the default screen unless a fixture says otherwise.
    virtual void configureScreen() {}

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

// Administrator mode on, the panel placed and raised, and a screen tall enough for the longest
// menu sheet, so that every command can be tapped as a person would.
class ConsoleCommandTest : public ConsoleTest {
  protected:
    void configureScreen() override {
        ui::Screen::main().configure({390, 1500}, 3, {47, 0, 34, 0}, 47);
    }
    void SetUp() override {
        ConsoleTest::SetUp();
        settings().setIsAdministrator(true);
        settings().setMonitor();
        runFor(1.5);
        settle();
    }

    // Taps the panel's settings button: the main menu page.
    void openMenu() {
        ASSERT_TRUE(tester.tap(*console()->settingBtn()));
        settle();
        ASSERT_TRUE(tester.isAlertShowing());
    }
    // Taps the front alert's or sheet's button of that title.
    void choose(const std::string& title) {
        ASSERT_TRUE(tester.tapAlertAction(title))
            << "no button \"" << title << "\" in " << tester.alertTitle();
        settle();
    }
    // Opens the menu and runs a command of a page: the page's title in the main page, then the
    // command.
    void run(const std::string& pageTitle, const std::string& command) {
        openMenu();
        if (!pageTitle.empty()) choose(pageTitle);
        choose(command);
    }
    // Types into the front alert's first field and taps its button.
    void answer(const std::string& text, const std::string& button = "OK") {
        ASSERT_TRUE(tester.typeIntoAlertField(0, text));
        choose(button);
    }
    std::vector<std::string> sheetButtons() const { return tester.alertActionTitles(); }

    ui::Tester tester;
};

}  // namespace kvtest
