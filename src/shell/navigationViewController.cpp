/*
 * Styles the bar of each tab's navigation stack when its view loads, and shares the bar height
 * through the settings object. The back chevron and title colour go through the appearance object,
 * so they are not limited to this one bar.
 */
#include "shell/navigationViewController.h"

#include "core/CustomSetting.h"

void navigationViewController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    auto& bar = navigationBar();
    bar->setTintColor(gfx::Color::rgb255(31, 122, 183));
    bar->setBarTintColor(gfx::Color::white());
    bar->setBackgroundImage(gfx::Image());
    bar->setShadowImage(gfx::Image());
    bar->setTranslucent(false);

    auto& settings = CustomSetting::sharedInstance();
    // Zero means not recorded yet: the first controller to load fills it in, and later ones leave
    // it.
    if (settings.heightOfNavigationBar() == 0) {
        // The bar's own height, without the status-bar area its background extends over; a bar
        // not laid out yet has its standard height.
        double height = bar->frame().height() - bar->extendedTop();
        if (height <= 0) height = ui::NavigationBar::kHeight;
        // A measured height of 50 is stored as 44; other heights are stored unchanged.
        settings.setHeightOfNavigationBar(height == 50 ? 44 : height);
    }
    // AlwaysOriginal keeps the picture's own colours instead of painting it in the bar's tint.
    ui::NavigationBar::appearance().backIndicatorImage =
        gfx::Image::named("btn-back@3x.png").withRenderingMode(gfx::RenderingMode::AlwaysOriginal);
}

void navigationViewController::viewWillAppear(bool animated) {
    ui::NavigationController::viewWillAppear(animated);
    ui::NavigationBar::appearance().titleTextAttributes.foregroundColor = gfx::Color::black();
}

ui::StatusBar::Style navigationViewController::preferredStatusBarStyle() const {
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : ui::StatusBar::Style::Default;
}
