/*
 * Helpers without state of their own that the status screens call with themselves as the argument.
 * Those that touch the bars look up the navigation controller again at each call, so calling them
 * before the controller has one changes nothing and the call can be repeated later.
 */
#include "status/StatusScreenSupport.h"

#include "gfx/Image.h"
#include "services/Analytics.h"
#include "shell/TabShell.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

namespace status {

double contentHeight() {
    const auto& screen = ui::Screen::main();
    return screen.bounds().height() - screen.statusBarHeight() - ui::NavigationBar::kHeight;
}

double screenWidth() {
    return ui::Screen::main().bounds().width();
}

void setFloatingTabBarHidden(const ui::ViewController& controller, bool hidden) {
    ui::NavigationController* navigation = controller.navigationController();
    if (!navigation) return;
    // The cast gives null when the navigation controller has no parent or one of another class,
    // and the call then ends without effect.
    if (auto* shell = dynamic_cast<TabShell*>(navigation->parentViewController()))
        shell->isHiddeCustomTabBar(hidden);
}

void drawNavigationBarLine(const ui::ViewController& controller) {
    ui::NavigationController* navigation = controller.navigationController();
    if (!navigation) return;
    navigation->navigationBar()->setShadowImage(gfx::Image::withColor(kLineGrey, {1, 1}));
}

// An argument left out stays unset in the result, which is how styledFigure passes a font alone
// for its unit ranges.
gfx::TextAttributes textAttributes(std::optional<gfx::Font> font,
                                   std::optional<gfx::Color> colour) {
    gfx::TextAttributes attributes;
    attributes.font = std::move(font);
    attributes.foregroundColor = colour;
    return attributes;
}

void recordScreen(const ui::ViewController& controller, const std::string& name) {
    services::Analytics::shared().setScreenName(name, controller.className());
}

}  // namespace status
