#pragma once
// An alert controller that shows itself above the console panel: it is presented from a fresh
// controller whose view covers the screen on top of the window (the panel included), or, as an
// action sheet on a tablet, as a popover from the window's screen pointing at the console's
// settings button.
#include <memory>
#include <string>

#include "ui/AlertController.h"

class ConsoleAlertController : public ui::AlertController {
  public:
    ConsoleAlertController(std::string title, std::string message, ui::AlertControllerStyle style);
    static std::shared_ptr<ConsoleAlertController> alertControllerWithTitle_message_preferredStyle(
        std::string title, std::string message, ui::AlertControllerStyle style);

    // What it is presented from, when not a popover; its view leaves the window with the alert.
    std::shared_ptr<ui::ViewController> containerViewController;

    void show();
    void viewDidDisappear(bool animated) override;

    // An action with a handler; a convenience for the console's many alerts.
    void addAction(const std::string& title, ui::AlertActionStyle style,
                   std::function<void(ConsoleAlertController&)> handler = {});
    using ui::AlertController::addAction;
    // Text of the first text field ("" without one).
    std::string firstFieldText() const;
};
