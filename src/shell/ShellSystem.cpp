/*
 * Answers questions about the system version and window insets from the device, application and
 * screen objects at each call, caching nothing, and passes tab changes on to the maker icon.
 */
#include "shell/ShellSystem.h"

#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "os/Value.h"
#include "ui/Application.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

template <typename Settings>
void placeMakerIcon(int64_t index) {
    // The check has to sit in a template: there the branch not taken is discarded, so the code
    // compiles even if the settings type lacks these two methods.
    if constexpr (requires(Settings & s) {
                      s.hideMakerIconWithAnimation(false);
                      s.showMakerIconForMainScreen();
                  }) {
        auto& settings = Settings::sharedInstance();
        if (index == 0)
            settings.hideMakerIconWithAnimation(false);
        else
            settings.showMakerIconForMainScreen();
    } else {
        (void)index;
    }
}

}  // namespace

int64_t ShellSystem::majorVersionOf(const std::string& version) {
    // Without a dot, find gives npos and substr keeps the whole text, so "18" gives 18.
    return os::intValueOf(version.substr(0, version.find('.')));
}

int64_t ShellSystem::majorVersion() {
    return majorVersionOf(hw::Device::current().systemVersion());
}

double ShellSystem::firstWindowBottomInset() {
    auto windows = ui::Application::shared().windows();
    // The screen's windows are the second choice, for when the application lists none.
    if (windows.empty()) windows = ui::Screen::main().windows();
    return windows.empty() ? 0 : windows.front()->windowSafeAreaInsets().bottom;
}

void ShellSystem::placeMakerIconForTab(int64_t index) {
    placeMakerIcon<CustomSetting>(index);
}
