/*
 * Finds the tab shell by a cast from the root view controller, so callers need not know which
 * class is installed.
 */
#include "shell/TabShell.h"

#include "ui/Application.h"
#include "ui/ViewController.h"

TabShell* TabShell::rootOfApplication() {
    auto& app = ui::Application::shared();
    ui::Window* window = app.keyWindow();
    if (!window) {
        auto windows = app.windows();
        if (!windows.empty()) window = windows.front();
    }
    if (!window) return nullptr;
    // A window without a root controller also gives null, as casting a null pointer does.
    return dynamic_cast<TabShell*>(window->rootViewController().get());
}
