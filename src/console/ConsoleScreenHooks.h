#pragma once
// What the console asks of the application's screens beyond the command protocol: the home web
// page's price check, and any screen's web view. Screens derive
// from these beside their view controller class; the console finds them by type.
#include <memory>

namespace ui {
class ViewController;
class WebView;
}  // namespace ui

// The home web page screen (the first screen of the first tab): after a server switch the console
// reruns its kiosk price check. (After a path switch it reloads the page through the shell's
// HomeWebPage, which the screen also derives from.)
class ConsoleHomeWebPage {
  public:
    virtual ~ConsoleHomeWebPage() = default;
    virtual void apiGetAMTPrice() = 0;
};

// A screen with a web view ("WebView Request" and "WebView Reload" use the top screen's).
class ConsoleWebViewScreen {
  public:
    virtual ~ConsoleWebViewScreen() = default;
    virtual std::shared_ptr<ui::WebView> webView() const = 0;
};
