#pragma once
// The app's in-app browser: a web view under an optional slim toolbar (back, forward, more and
// close, the page's title and address, a thin progress bar). For every navigation it decides
// whether the address is a kiosk command ("atm://?"), a basic action link of the partner service
// or a page to load. Kiosk mode hides the navigation bar and fills the whole screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/CoreLinks.h"
#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class MCWebViewController;

// Posted when a kiosk command was not carried out because it came from a page other than the
// kiosk's own; the userInfo's "page" is that page's address.
inline constexpr const char* MCWebViewControllerKioskCommandRefusedNotification =
    "MCWebViewControllerKioskCommandRefusedNotification";

// An optional adviser on the navigations that are neither kiosk commands nor action links.
class MCWebViewControllerDelegate {
  public:
    virtual ~MCWebViewControllerDelegate() = default;
    // Must call `decide` once. The default allows.
    virtual void mcWebViewController_tryToLoadRequest_decisionHandler(
        MCWebViewController& browser, const ui::URLRequest& request,
        std::function<void(ui::NavigationActionPolicy)> decide) {
        (void)browser;
        (void)request;
        decide(ui::NavigationActionPolicy::Allow);
    }
};

class MCWebViewController : public ui::ViewController,
                            public WebBrowser,
                            public ui::WebViewNavigationDelegate,
                            public ui::WebViewUIDelegate {
  public:
    // `init`: with the toolbar.
    explicit MCWebViewController(bool hasToolbar = true);
    ~MCWebViewController() override;
    static std::shared_ptr<MCWebViewController> initWithoutToolbar();

    // --- WebBrowser ---
    void loadURL(const std::string& url) override;
    void loadHTMLString(const std::string& html) override;
    void setIsATM(bool isATM) override { isATM_ = isATM; }

    bool hasToolbar() const { return hasToolbar_; }
    bool isATM() const { return isATM_; }
    void setDelegate(std::weak_ptr<MCWebViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<MCWebViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<ui::WebView> webView) { webView_ = std::move(webView); }
    // A URL given before the view existed.
    const std::string& urlToLoad() const { return urlToLoad_; }

    // --- Toolbar and progress ---
    void setProgressBarColor(const gfx::Color& color);
    void setWebViewFromProgress_to(double from, double to);
    void checkBackForwardButtonEnabled(bool enabled);
    void leftButtonPressed();
    void rightButtonPressed();
    void closeButtonPressed();
    void moreButtonPressed();
    // A screen as a popover anchored on the more button.
    void presentViewController(const std::shared_ptr<ui::ViewController>& controller);
    // A share sheet of the current address, the same way.
    void presentActivityController(const std::shared_ptr<ui::ViewController>& controller);
    double webViewCurrentProgress() const;

    const std::shared_ptr<ui::View>& toolBarView() const { return toolBarView_; }
    const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& urlLabel() const { return urlLabel_; }
    const std::shared_ptr<ui::View>& progressBarView() const { return progressBarView_; }

    // --- View controller ---
    void viewDidLoad() override;
    bool prefersStatusBarHidden() const override { return false; }

    // --- Web view delegates ---
    void webView_decidePolicyForNavigationAction_decisionHandler(
        ui::WebView& webView, const ui::NavigationAction& action,
        std::function<void(ui::NavigationActionPolicy)> decide) override;
    void webView_didStartProvisionalNavigation(ui::WebView&, const ui::Navigation*) override;
    void webView_didCommitNavigation(ui::WebView&, const ui::Navigation*) override;
    void webView_didFinishNavigation(ui::WebView& webView, const ui::Navigation*) override;
    void webView_didFailProvisionalNavigation_withError(ui::WebView&, const ui::Navigation*,
                                                        const ui::WebError& error) override;
    void webView_didFailNavigation_withError(ui::WebView&, const ui::Navigation*,
                                             const ui::WebError& error) override;
    // A link for a new window loads in this web view.
    std::shared_ptr<ui::WebView> webView_createWebViewForNavigationAction(
        ui::WebView& webView, const ui::NavigationAction& action) override;

    // The kiosk screens the kiosk commands push, made from this storyboard of the check flows.
    static constexpr const char* kKioskStoryboard = "Kiosk";
    static constexpr const char* kKioskCheckIdentifier = "CheckNewViewControllerForATM";
    static constexpr const char* kSimCheckIdentifier = "SimCheckViewController";

  protected:
    // Obeys a kiosk command from the page; answers whether `url` was one.
    bool handleKioskCommand(const std::string& url, const std::string& pageURL);
    // Carries out a basic action link from a page allowed to send it; answers whether `url` was
    // an action link (acted on or refused).
    bool handleActionLink(const std::string& url, const std::string& pageURL);

  private:
    void initializeObjects();
    void observe(ui::WebView::Property property);
    void pushKioskScreen(const char* identifier);

    bool hasToolbar_ = true;
    bool isATM_ = false;
    std::weak_ptr<MCWebViewControllerDelegate> delegate_;
    std::shared_ptr<ui::WebView> webView_;
    std::string urlToLoad_;
    gfx::Rect screenBounds_, viewFrame_;
    std::shared_ptr<ui::View> toolBarView_, progressStripView_, progressBarView_;
    std::shared_ptr<ui::Button> leftButton_, rightButton_, closeButton_, moreButton_;
    std::shared_ptr<ui::Label> titleLabel_, urlLabel_;
    ui::WebView::Token observation_;
    double lastProgress_ = 0;

    mutable std::mutex barrierForWebViewProgress_;
    double webViewCurrentProgress_ = 0;
};
