// Screen look-ups of the settings object.
#include "core/CustomSetting.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// Walks down from the key window's root controller to the screen in front, through presented, tab
// and navigation controllers. topViewControllerOf follows a whole chain of presentations and takes
// a navigation controller's top, while getCurrentVCFrom follows one presentation per step and
// takes the navigation controller's visible one. Both give null for a null start or an empty
// container, which covers a missing key window too.
std::shared_ptr<ui::ViewController> keyWindowRoot() {
    ui::Window* window = ui::Screen::main().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

}  // namespace

std::shared_ptr<ui::ViewController> CustomSetting::topViewControllerOf(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return nullptr;
    // Presentation is tested before the container types, so a screen presented over a tab bar wins
    // over the selected tab.
    if (auto presented = controller->presentedViewController())
        return topViewControllerOf(presented);
    if (auto tab = std::dynamic_pointer_cast<ui::TabBarController>(controller))
        return topViewControllerOf(tab->selectedViewController());
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller))
        return topViewControllerOf(navigation->topViewController());
    return controller;
}

std::shared_ptr<ui::ViewController> CustomSetting::getCurrentVCFrom(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return nullptr;
    std::shared_ptr<ui::ViewController> current = controller;
    // One level of presentation only.
    if (auto presented = current->presentedViewController()) current = presented;
    // A presented controller that is not a container ends the walk, even when it presents another
    // itself.
    if (auto tab = std::dynamic_pointer_cast<ui::TabBarController>(current))
        return getCurrentVCFrom(tab->selectedViewController());
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(current))
        return getCurrentVCFrom(navigation->visibleViewController());
    return current;
}

std::shared_ptr<ui::ViewController> CustomSetting::getCurrentVC() {
    return getCurrentVCFrom(keyWindowRoot());
}

std::string CustomSetting::topViewControllerClassName() {
    auto top = topViewControllerOf(keyWindowRoot());
    return top ? top->className() : std::string("(null)");
}
