#pragma once
// The alerts of the console's commands, and the few settings-object services they rely on.
#include <string>

namespace ui {
class ViewController;
}

class ConsoleAlerts {
  public:
    ConsoleAlerts() = delete;
    // A "System Warning" alert with the message and "OK"; shown only in administrator mode.
    static void warnWithMessage(const std::string& message);
    // The launch's catalogue rebuild, when the launch has given one.
    static void rebuildTestCatalogue();
    // Whether the controller is an alert (the console looks past alerts for the top screen).
    static bool isAlertController(const ui::ViewController& controller);
};
