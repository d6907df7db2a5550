#pragma once
// What the console asks of the application's screens beyond the command protocol: the tab root's
// screens, the home web page's price check and reload, and any screen's web view. Screens derive
// from these beside their view controller class; the console finds them by type.
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class ViewController;
class WebView;
}  // namespace ui

// A root view controller with tabs that is not the platform's tab bar controller (the tab
// container): its tab screens in tab order, and tab selection.
class ConsoleTabbedRoot {
  public:
    virtual ~ConsoleTabbedRoot() = default;
    virtual std::vector<std::shared_ptr<ui::ViewController>> viewControllers() const = 0;
    virtual void setSelectedIndex(int64_t index) = 0;
};

// The home web page screen (the first screen of the first tab): the console reruns its kiosk price
// check after a server switch and reloads its home page after a path switch.
class ConsoleHomeWebPage {
  public:
    virtual ~ConsoleHomeWebPage() = default;
    virtual void apiGetAMTPrice() = 0;
    virtual void loadWebRequest() = 0;
};

// A screen with a web view ("WebView Request" and "WebView Reload" use the top screen's).
class ConsoleWebViewScreen {
  public:
    virtual ~ConsoleWebViewScreen() = default;
    virtual std::shared_ptr<ui::WebView> webView() const = 0;
};
