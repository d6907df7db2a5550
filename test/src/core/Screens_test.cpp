// The current screen, the top-most view controller under the key window and the system warnings.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/AlertController.h"
#include "ui/LegacyAlerts.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

// Builds small controller trees in a window and checks which screen is found on top and when a
// warning appears. These empty controller types exist to be told apart by identity and class name;
// they stand outside the anonymous namespace, so their names carry no qualifier. The tests change
// the tree or ask for a warning, run the main run loop, and only then look at the result.
// Administrator mode lives in the shared settings and decides whether a plain warning is shown.
struct CheckListScreen : ui::ViewController {};
struct PushedTestScreen : ui::ViewController {};
struct StatusScreen : ui::ViewController {};
struct PresentedBrowser : ui::ViewController {};

namespace {

class ScreensTest : public kvtest::EnvironmentTest {};

TEST_F(ScreensTest, CurrentAndTopMostControllers) {
    // This must come before a window is made key; the class name is then the text "(null)", not an
    // empty string.
    EXPECT_EQ(CustomSetting::topViewControllerClassName(), "(null)");  // no window yet

    auto window = std::make_shared<ui::Window>();
    auto tab = std::make_shared<ui::TabBarController>();
    auto checkList = std::make_shared<CheckListScreen>();
    auto navigation = std::make_shared<ui::NavigationController>(checkList);
    auto status = std::make_shared<ui::NavigationController>(std::make_shared<StatusScreen>());
    // The first tab is the one in front, so the search goes from the tab bar controller to its
    // navigation controller and on to the pushed screen, never to the status screen.
    tab->setViewControllers({navigation, status});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    auto pushed = std::make_shared<PushedTestScreen>();
    navigation->pushViewController(pushed, false);
    os::RunLoop::main().runUntilIdle(10);

    auto& settings = CustomSetting::sharedInstance();
    EXPECT_EQ(settings.getCurrentVC(), pushed);
    EXPECT_EQ(CustomSetting::topViewControllerOf(tab), pushed);
    EXPECT_EQ(CustomSetting::topViewControllerOf(nullptr), nullptr);
    EXPECT_EQ(CustomSetting::topViewControllerClassName(), "PushedTestScreen");

    // A navigation controller presented above the tab bar controller: its top controller.
    auto browser = std::make_shared<PresentedBrowser>();
    // The tab bar controller itself presents this one, so the presented branch has to win over the
    // selected tab, where the pushed screen is still on the stack.
    tab->presentViewController(std::make_shared<ui::NavigationController>(browser), false);
    os::RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(CustomSetting::topViewControllerOf(tab), browser);
    EXPECT_EQ(settings.getCurrentVC(), browser);
    EXPECT_EQ(CustomSetting::topViewControllerClassName(), "PresentedBrowser");
    window->setRootViewController(nullptr);
}

}  // namespace

namespace {

TEST_F(ScreensTest, SystemWarningsOnlyInAdministratorMode) {
    auto window = std::make_shared<ui::Window>();
    auto root = std::make_shared<CheckListScreen>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    ui::Tester tester(window);
    auto& settings = CustomSetting::sharedInstance();

    // Relies on administrator mode being off at the start; the same call is repeated below with
    // only that flag changed.
    CustomSetting::warnWithMessage("Disk is nearly full");
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_FALSE(tester.isShowing("System Warning"));

    settings.setIsAdministrator(true);
    CustomSetting::warnWithMessage("Disk is nearly full");
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(tester.isShowing("System Warning"));
    EXPECT_TRUE(tester.isShowing("Disk is nearly full"));
    tester.tap("OK");
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_FALSE(tester.isShowing("Disk is nearly full"));

    // Without buttons, gone after the delay; a delay of 0.01 or less shows nothing.
    CustomSetting::warnWithMessage_hideDelay("Short note", 0.01);
    // The wait is shorter than the 0.01 delay, so a warning that had been shown would still be up
    // and would be noticed.
    os::RunLoop::main().runFor(0.001);
    EXPECT_FALSE(tester.isShowing("Short note"));
    CustomSetting::warnWithMessage_hideDelay("Short note", 2);
    // One second falls inside the two-second delay; the next two bring the total to three, past
    // its end.
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(tester.isShowing("Short note"));
    os::RunLoop::main().runFor(2);
    EXPECT_FALSE(tester.isShowing("Short note"));

    bool chosen = false;
    // The setup callback supplies the alert's button, and the handler writes to a local by
    // reference, so the tap and the run loop pass must happen before this test returns.
    CustomSetting::warnWithMessage_withSetup_presentingViewController(
        "Reset the catalogue?",
        [&](ui::AlertController& alert) {
            alert.addAction(ui::AlertAction::actionWithTitle_style_handler(
                "Reset", ui::AlertActionStyle::Default, [&](ui::AlertAction&) { chosen = true; }));
        },
        root);
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(tester.isShowing("Reset the catalogue?"));
    tester.tap("Reset");
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(chosen);
    window->setRootViewController(nullptr);
}

}  // namespace
