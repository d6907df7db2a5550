#pragma once
// The alerts of the console's commands, and the few settings-object services they rely on.
#include <string>

namespace ui {
class ViewController;
}

class ConsoleAlerts {
  public:
    ConsoleAlerts() = delete;
    // The settings object's "System Warning" (administrator mode only).
    static void warnWithMessage(const std::string& message);
    // The catalogue rebuild and support marking of the launch.
    static void rebuildTestCatalogue();
    // Whether the controller is an alert (the console looks past alerts for the top screen).
    static bool isAlertController(const ui::ViewController& controller);
};
