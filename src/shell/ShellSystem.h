#pragma once
// The system facts the shell's looks depend on, read from the simulated device.
#include <cstdint>
#include <string>

#include "ui/Window.h"

class ShellSystem {
  public:
    ShellSystem() = delete;

    // The integer value of the text before the first "." of a version ("26.0.1" gives 26;
    // text without leading digits gives 0).
    static int64_t majorVersionOf(const std::string& version);
    // The device's major system version.
    static int64_t majorVersion();
    // Whether the device runs at least this major version (the availability check).
    static bool isAtLeast(int64_t major) { return majorVersion() >= major; }
    // The status bar of a light screen: dark content where the system has it (13 and later),
    // the default style before.
    static ui::StatusBar::Style lightScreenStatusBarStyle() {
        return isAtLeast(13) ? ui::StatusBar::Style::DarkContent : ui::StatusBar::Style::Default;
    }

    // The bottom safe-area inset of the app's first window (0 without a window).
    static double firstWindowBottomInset();
    // The floating maker icon hides over the web page (tab 0) and shows at its main-screen place
    // over the other tabs; until the settings object offers the icon, there is none to move.
    static void placeMakerIconForTab(int64_t index);
};
