// The current screen and the top-most view controller under the key window.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "os/RunLoop.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

struct CheckListScreen : ui::ViewController {};
struct PushedTestScreen : ui::ViewController {};
struct StatusScreen : ui::ViewController {};
struct PresentedBrowser : ui::ViewController {};

namespace {

class ScreensTest : public kvtest::EnvironmentTest {};

TEST_F(ScreensTest, CurrentAndTopMostControllers) {
    EXPECT_EQ(CustomSetting::topViewControllerClassName(), "(null)");  // no window yet

    auto window = std::make_shared<ui::Window>();
    auto tab = std::make_shared<ui::TabBarController>();
    auto checkList = std::make_shared<CheckListScreen>();
    auto navigation = std::make_shared<ui::NavigationController>(checkList);
    auto status = std::make_shared<ui::NavigationController>(std::make_shared<StatusScreen>());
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
    tab->presentViewController(std::make_shared<ui::NavigationController>(browser), false);
    os::RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(CustomSetting::topViewControllerOf(tab), browser);
    EXPECT_EQ(settings.getCurrentVC(), browser);
    EXPECT_EQ(CustomSetting::topViewControllerClassName(), "PresentedBrowser");
    window->setRootViewController(nullptr);
}

}  // namespace
