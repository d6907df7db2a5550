#pragma once
// The first tab's home web page: the partner service's page, loaded with a JSON POST that tells
// the partner server about this device and its check results. The page's "tarnex://?" links are
// carried out natively (a check, the repair or insurance page, sign-in, sign-up, sign-out, a page
// in the in-app browser, the store page, the recycle kiosk) when the page may send them. Around the
// page: a loading picture, an error view with a retry button, a once-a-second reachability watch
// that reloads the page when the network is back, the kiosk price query and an administrator
// test button.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "os/Timer.h"
#include "os/Value.h"
#include "shell/HomeWebPage.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

class WebViewController : public ui::ViewController,
                          public HomeWebPage,
                          public ui::WebViewNavigationDelegate,
                          public ui::WebViewUIDelegate,
                          public ConsoleViewControllerAddtionalCommandDelegate {
  public:
    // The partner sign-in or sign-up prompt, presented from `from`; `completion` gets YES after a
    // successful sign-in or sign-up.
    using LoginPresenter =
        std::function<void(const std::shared_ptr<ui::ViewController>& from, bool registration,
                           std::function<void(bool)> completion)>;
    // What the home page keeps for the whole process, as one environment holds it.
    struct Shared {
        // The first home-page request since the app started has been built (it carries isReset).
        std::atomic<bool> firstRequestBuilt{false};
        std::mutex mutex;
        LoginPresenter loginPresenter;
    };
    static std::shared_ptr<Shared> makeShared();
    // Installed with the partner links at launch; without one the login and register links only
    // log.
    static void setLoginPresenter(LoginPresenter presenter);

    // The storyboard identifier of this screen ("Main").
    static constexpr const char* kIdentifier = "WebViewController";
    // Registers this screen in the storyboard "Main". Once, at launch, before the tab shell.
    static void registerInStoryboard();

    WebViewController();
    ~WebViewController() override;

    // --- Loading ---
    void loadWebRequest() override;
    void loadRequest(const std::string& url);
    void loadStoreRequestWithURL(const std::string& path);
    void webTap(const std::string& url);
    // The home page's request as loadWebRequest builds it now (clears gotoActivity, marks the
    // first request built).
    ui::URLRequest homeRequest();

    // --- Recycle kiosk ---
    void apiGetAMTPrice();
    void apiGetAMTPriceReplied(const os::Value& reply);
    bool isRecycle() const { return isRecycle_; }

    // --- Network watch and errors ---
    void checkingNetwork(os::Timer& timer);
    // 0 no network, 1 page not reachable, 2 page too large.
    void showError(int64_t kind);
    void hideErrorView();
    void showLoadingView();
    void hideLoadingView();
    void errorButtonPressed();
    void testButtonPressed();

    // --- Console ---
    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    // --- View controller ---
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;

    // --- Web view delegates ---
    void webView_decidePolicyForNavigationAction_decisionHandler(
        ui::WebView& webView, const ui::NavigationAction& action,
        std::function<void(ui::NavigationActionPolicy)> decide) override;
    void webView_decidePolicyForNavigationResponse_decisionHandler(
        ui::WebView& webView, const ui::NavigationResponse& response,
        std::function<void(ui::NavigationResponsePolicy)> decide) override;
    void webView_didStartProvisionalNavigation(ui::WebView&, const ui::Navigation*) override;
    void webView_didCommitNavigation(ui::WebView&, const ui::Navigation*) override;
    void webView_didFinishNavigation(ui::WebView& webView, const ui::Navigation*) override;
    void webView_didFailProvisionalNavigation_withError(ui::WebView&, const ui::Navigation*,
                                                        const ui::WebError& error) override;
    void webView_didFailNavigation_withError(ui::WebView&, const ui::Navigation*,
                                             const ui::WebError& error) override;
    // A link for a new window loads in this web view; no other web view is made.
    std::shared_ptr<ui::WebView> webView_createWebViewForNavigationAction(
        ui::WebView& webView, const ui::NavigationAction& action) override;

    // --- State, for the screens and tests that look ---
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::View>& errorView() const { return errorView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ui::Label>& errorInfoLabel() const { return errorInfoLabel_; }
    const std::shared_ptr<ui::Button>& errorButton() const { return errorButton_; }
    const std::shared_ptr<ui::ImageView>& loadingImageView() const { return loadingImageView_; }
    const std::shared_ptr<ui::Button>& testButton() const { return testButton_; }
    bool shouldLoadRequestInTimer() const { return shouldLoadRequestInTimer_; }
    bool shouldReloadRequest() const { return shouldReloadRequest_; }
    double screenWidth() const { return screenWidth_; }
    double screenHeight() const { return screenHeight_; }

  private:
    void initializeObjects();
    void setupErrorViewContent();
    // The hint under the headline as each now reads, and Retry midway below the hint.
    void placeErrorTexts();
    // Carries out the home page's action link (known to begin with "tarnex://?").
    void handleHomeAction(const std::string& url);
    // The error view for a load that failed outright (no reply, a refused connection).
    void showLoadFailure(const ui::WebError& error);
    void slideToCheckTab();
    void signOut();
    void presentLogin(bool registration);
    double availableHeight() const;
    std::shared_ptr<WebViewController> self();

    double screenWidth_ = 0;
    double screenHeight_ = 0;
    std::shared_ptr<ui::WebView> webView_;
    os::TimerSlot checkNetwork_;
    std::shared_ptr<ui::View> errorView_;
    std::shared_ptr<ui::Label> errorLabel_, errorInfoLabel_;
    std::shared_ptr<ui::Button> errorButton_;
    std::shared_ptr<ui::ImageView> loadingImageView_;
    std::shared_ptr<ui::Button> testButton_;
    bool shouldLoadRequestInTimer_ = false;
    bool shouldReloadRequest_ = true;
    bool isRecycle_ = false;
    // The kind of the error on show (-1: none).
    int64_t errorKind_ = -1;
    // Hides the loading picture after a finished navigation; a newer load cancels it.
    uint64_t loadGeneration_ = 0;
};
