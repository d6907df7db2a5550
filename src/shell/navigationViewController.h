#pragma once
// The navigation controller that wraps each tab of the older tab shell: a white, opaque bar with
// the app's tint and back chevron; it records the navigation bar's height in the settings object.
#include "ui/LegacyAlerts.h"
#include "ui/NavigationController.h"

class navigationViewController : public ui::NavigationController, public ui::AlertViewDelegate {
  public:
    using ui::NavigationController::NavigationController;
    static std::shared_ptr<navigationViewController> make(
        std::shared_ptr<ui::ViewController> root) {
        return std::make_shared<navigationViewController>(std::move(root));
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;
};
