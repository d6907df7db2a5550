/*
 * Shows web pages under an optional toolbar and filters each navigation before it loads. An
 * address is tried as a kiosk command, then as an action link, and what is left goes to the
 * delegate or is allowed. The views are built when the view loads, so the kiosk flag has to be set
 * before that, while an address given earlier waits in urlToLoad_. Changes in the web view's
 * properties arrive through one observer, which updates the title, address, buttons and progress
 * bar. The progress value sits behind a mutex, and its drawing is queued on the main queue.
 */
#include "partner/MCWebViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Url.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "partner/ActionLinks.h"
#include "partner/PartnerUtil.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/Storyboard.h"
#include "ui/SystemSheets.h"
#include "ui/TabBarController.h"

namespace {

constexpr double kToolbarHeight = 44;
constexpr double kButtonSize = 44;
constexpr double kProgressStripHeight = 2;
// Used three times in a row for a finished load: the bar's last move, the wait and the fade. The
// bar is therefore gone about 0.75 seconds after that move starts.
constexpr double kProgressAnimation = 0.25;

void browserLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

std::shared_ptr<ui::Button> toolbarButton(double x, const char* image, const ui::EdgeInsets& insets,
                                          const gfx::Color& tint) {
    auto button = std::make_shared<ui::Button>(ui::Rect(x, 0, kButtonSize, kButtonSize));
    // A template image is drawn in the button's tint color; without this mode the tint set below
    // would not color the icon.
    button->setImage(
        gfx::Image::named(image).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    button->setImageEdgeInsets(insets);
    button->setTintColor(tint);
    return button;
}

}  // namespace

// Only the flag is stored here. Building the views needs shared_from_this, which does not work
// inside a constructor, so that waits for viewDidLoad. For the same reason the controller must be
// owned by a shared_ptr, as initWithoutToolbar does with make_shared.
MCWebViewController::MCWebViewController(bool hasToolbar) : hasToolbar_(hasToolbar) {}

MCWebViewController::~MCWebViewController() = default;

std::shared_ptr<MCWebViewController> MCWebViewController::initWithoutToolbar() {
    return std::make_shared<MCWebViewController>(false);
}

// --- Loading ---

void MCWebViewController::loadURL(const std::string& url) {
    // Before the view is loaded there is nothing to load into, so the address is kept for
    // viewDidLoad. Only one is kept: a second early call replaces the first.
    if (!webView_) {
        urlToLoad_ = url;
        return;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. An address with
    // "file:" further inside is loaded as an ordinary request.
    if (url.rfind("file:", 0) == 0) {
        // Read access to that one file only.
        webView_->loadFileURL_allowingReadAccessToURL(url, url);
        return;
    }
    webView_->loadRequest(ui::URLRequest::get(url));
}

void MCWebViewController::loadHTMLString(const std::string& html) {
    // This must stay the same file that temporaryHTMLURL names, because that address is loaded
    // next. It is also the address mayCarryOutActions accepts, so action links in HTML passed here
    // are carried out. Each call overwrites the file of the one before.
    const auto path = os::Sandbox::shared().documents() / "temporary.html";
    // A failed write is ignored: the load of the old or missing file follows.
    (void)os::file::writeAtomically(path, html);
    loadURL(ActionLinkPages::temporaryHTMLURL());
}

// --- View ---

void MCWebViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Has to come before the waiting address is loaded: without a web view, loadURL would only put
    // the address back into urlToLoad_.
    initializeObjects();
    if (!urlToLoad_.empty()) {
        const std::string url = std::exchange(urlToLoad_, {});
        loadURL(url);
    }
}

// Builds all views with fixed frames computed from the screen's size, the status bar and the tab
// bar. The frames are first set for the toolbar layout and then overridden for the layouts without
// toolbar and for the kiosk. It reads hasToolbar_ and isATM_ once, so a later change of the kiosk
// flag does not alter the layout.
void MCWebViewController::initializeObjects() {
    {
        std::lock_guard lock(barrierForWebViewProgress_);
        webViewCurrentProgress_ = 0;
    }
    const auto& screen = ui::Screen::main();
    screenBounds_ = screen.bounds();
    viewFrame_ = ui::Rect(0, 0, screenBounds_.width(), screenBounds_.height());
    const double W = screenBounds_.width();
    const double SH = screenBounds_.height();
    const double s = screen.statusBarHeight();
    // Stays 0 when the browser is not inside a tab bar controller, so the page then reaches the
    // bottom of the screen.
    double B = 0;
    if (auto* tabs = tabBarController()) B = tabs->tabBar()->frame().height();

    auto root = view();
    root->setBackgroundColor(gfx::Color::white());
    if (isATM_) {
        if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
    }

    // The page fills what lies between the toolbar and the tab bar. With a screen height of 667, a
    // status bar of 20 and a tab bar of 49, it starts at 64 and is 554 high.
    webView_ = std::make_shared<ui::WebView>(
        ui::Rect(0, s + kToolbarHeight, W, SH - (s + kToolbarHeight) - B));
    auto self = std::static_pointer_cast<MCWebViewController>(shared_from_this());
    // Both delegates are handed over as weak pointers: this controller owns the web view, and a
    // strong pointer back would keep the two alive forever.
    webView_->setNavigationDelegate(std::weak_ptr<ui::WebViewNavigationDelegate>(self));
    webView_->setUIDelegate(std::weak_ptr<ui::WebViewUIDelegate>(self));
    webView_->setAllowsBackForwardNavigationGestures(true);
    root->addSubview(webView_);

    const gfx::Color tint = CustomSetting::customColor(14);
    toolBarView_ = std::make_shared<ui::View>(ui::Rect(0, s, W, kToolbarHeight));
    toolBarView_->setBackgroundColor(gfx::Color::white());
    toolBarView_->setTintColor(tint);
    // One device pixel in points, for example 0.5 at scale 2. The lower bound of 1 on the scale
    // keeps the division from going wrong on a scale of 0.
    const double hairline = 1 / std::max(1.0, screen.scale());
    auto line = std::make_shared<ui::View>(ui::Rect(0, kToolbarHeight - hairline, W, hairline));
    line->setBackgroundColor(gfx::Color::lightGray());
    toolBarView_->addSubview(line);
    root->addSubview(toolBarView_);

    leftButton_ = toolbarButton(0, "webview_back.png", {11, 11, 11, 11}, tint);
    rightButton_ = toolbarButton(kButtonSize, "webview_go.png", {11, 11, 11, 11}, tint);
    closeButton_ = toolbarButton(W - kButtonSize, "webview_close.png", {11, 11, 11, 11}, tint);
    moreButton_ = toolbarButton(W - 2 * kButtonSize, "webview_share.png", {6, 8, 10, 8}, tint);
    leftButton_->addTarget(self, &MCWebViewController::leftButtonPressed,
                           ui::ControlEvent::TouchUpInside);
    rightButton_->addTarget(self, &MCWebViewController::rightButtonPressed,
                            ui::ControlEvent::TouchUpInside);
    closeButton_->addTarget(self, &MCWebViewController::closeButtonPressed,
                            ui::ControlEvent::TouchUpInside);
    moreButton_->addTarget(self, &MCWebViewController::moreButtonPressed,
                           ui::ControlEvent::TouchUpInside);
    leftButton_->setAccessibilityIdentifier("webview.back");
    rightButton_->setAccessibilityIdentifier("webview.forward");
    closeButton_->setAccessibilityIdentifier("webview.close");
    moreButton_->setAccessibilityIdentifier("webview.more");
    for (const auto& button : {leftButton_, rightButton_, closeButton_, moreButton_})
        toolBarView_->addSubview(button);

    // The labels fill the space between the two button pairs: at a width of 375 they start at 88
    // and are 199 wide. Below 176 no space is left, and the width is held at 0 instead of turning
    // negative.
    const double labelX = 2 * kButtonSize;
    const double labelWidth = std::max(0.0, W - 2 * kButtonSize - labelX);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(labelX, 10, labelWidth, 14));
    titleLabel_->setTextColor(CustomSetting::customColor(7));
    titleLabel_->setFont(gfx::Font::systemFont(12));
    titleLabel_->setText(" ");
    titleLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    CustomSetting::setLabel_withLines_alignment(*titleLabel_, 1, gfx::TextAlignment::Center);
    const auto titleFrame = titleLabel_->frame();
    // Placed directly under the title: that one covers 10 to 24, this one 24 to 34, inside the
    // toolbar's 44.
    urlLabel_ = std::make_shared<ui::Label>(
        ui::Rect(labelX, titleFrame.y() + titleFrame.height(), labelWidth, 10));
    urlLabel_->setTextColor(CustomSetting::customColor(9));
    urlLabel_->setFont(gfx::Font::systemFont(8));
    urlLabel_->setText(" ");
    urlLabel_->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    CustomSetting::setLabel_withLines_alignment(*urlLabel_, 1, gfx::TextAlignment::Center);
    toolBarView_->addSubview(titleLabel_);
    toolBarView_->addSubview(urlLabel_);

    // The strip starts at the same height as the page and is added after it, so it lies over the
    // page's top 2 points and takes no room from the layout. The bar inside it starts invisible
    // and is shown by the first progress update.
    progressStripView_ =
        std::make_shared<ui::View>(ui::Rect(0, s + kToolbarHeight, W, kProgressStripHeight));
    progressBarView_ = std::make_shared<ui::View>(progressStripView_->bounds());
    progressBarView_->setBackgroundColor(tint);
    progressBarView_->setAlpha(0);
    progressStripView_->addSubview(progressBarView_);
    root->addSubview(progressStripView_);

    // The controller holds both the web view and the observation, so the callback must not hold
    // the controller strongly, or neither would be released.
    std::weak_ptr<MCWebViewController> weak = self;
    observation_ = webView_->observe([weak](ui::WebView&, ui::WebView::Property property) {
        if (auto strong = weak.lock()) strong->observe(property);
    });

    // The toolbar and progress strip are hidden, not left out, because observe and the progress
    // drawing use their views without checking for null. The page moves up to the top edge, under
    // the status bar.
    if (!hasToolbar_) {
        webView_->setFrame(ui::Rect(0, 0, W, SH - B));
        toolBarView_->setHidden(true);
        progressStripView_->setHidden(true);
    }
    // Comes after the toolbar case so that the kiosk's frame wins. Unlike that case it does not
    // subtract the tab bar's height, and the scroll view is told not to add insets of its own.
    if (isATM_) {
        webView_->setFrame(ui::Rect(0, 0, W, SH));
        webView_->scrollView()->setContentInsetAdjustmentBehavior(
            ui::ContentInsetAdjustmentBehavior::Never);
    }
    // New buttons would otherwise look usable before there is any history to move through.
    checkBackForwardButtonEnabled(true);
}

void MCWebViewController::observe(ui::WebView::Property property) {
    switch (property) {
        case ui::WebView::Property::EstimatedProgress: {
            const double now = webView_->estimatedProgress();
            // The previous value is needed as the bar's starting point. After 0.3, a report of 0.7
            // moves the bar from 0.3 to 0.7; after a finished load at 1, a report of 0.1 moves it
            // from 0 to 0.1.
            const double old = std::exchange(lastProgress_, now);
            // A new load after a finished one starts the bar again from nothing.
            setWebViewFromProgress_to(now < 1 && old == 1 ? 0 : old, now);
            break;
        }
        case ui::WebView::Property::CanGoBack:
        case ui::WebView::Property::CanGoForward:
            checkBackForwardButtonEnabled(true);
            break;
        case ui::WebView::Property::Title:
            titleLabel_->setText(webView_->title());
            break;
        case ui::WebView::Property::URL:
            urlLabel_->setText(webView_->URL());
            break;
        case ui::WebView::Property::Loading:
            break;
    }
}

// --- Toolbar and progress ---

void MCWebViewController::setProgressBarColor(const gfx::Color& color) {
    // A color given before the view is built is not remembered; the bar then starts in the
    // toolbar's tint.
    if (progressBarView_) progressBarView_->setBackgroundColor(color);
}

double MCWebViewController::webViewCurrentProgress() const {
    // Takes the mutex itself, so it must not be called while the lock is held: std::mutex is not
    // recursive.
    std::lock_guard lock(barrierForWebViewProgress_);
    return webViewCurrentProgress_;
}

// Stores the new value at once and leaves the drawing to the main queue. The start of the move is
// the caller's `from`, but the end is read again when the queued block runs, so a block that was
// overtaken by newer reports heads straight for the newest value.
void MCWebViewController::setWebViewFromProgress_to(double from, double to) {
    {
        std::lock_guard lock(barrierForWebViewProgress_);
        webViewCurrentProgress_ = to;
    }
    std::weak_ptr<MCWebViewController> weak =
        std::static_pointer_cast<MCWebViewController>(shared_from_this());
    os::Queue::main().async([weak, from] {
        auto self = weak.lock();
        if (!self || !self->progressBarView_) return;
        auto bar = self->progressBarView_;
        const double width = self->progressStripView_->bounds().width();
        bar->setAlpha(1);
        auto frame = bar->frame();
        // The bar jumps to its starting width without animation, and only the growth from there is
        // animated. On a strip 320 wide, a start of 0.5 is 160.
        bar->setFrame(ui::Rect(frame.x(), frame.y(), from * width, frame.height()));
        const double target = self->webViewCurrentProgress();
        ui::View::animate(
            kProgressAnimation,
            [bar, target, width] {
                auto f = bar->frame();
                bar->setFrame(ui::Rect(f.x(), f.y(), target * width, f.height()));
            },
            [weak](bool) {
                auto self = weak.lock();
                // Only a finished load lets the bar fade. The test for exactly 1 matches the value
                // reported at the end of a load.
                if (!self || self->webViewCurrentProgress() != 1) return;
                os::Queue::main().after(kProgressAnimation, [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    std::unique_lock lock(self->barrierForWebViewProgress_);
                    // Checked a second time because a new load may have begun during the wait, and
                    // its bar must stay visible. The field is read directly since the getter would
                    // lock the same mutex again. The lock is given up before the animation starts.
                    if (self->webViewCurrentProgress_ != 1) return;
                    lock.unlock();
                    auto bar = self->progressBarView_;
                    ui::View::animate(kProgressAnimation, [bar] { bar->setAlpha(0); });
                });
            });
    });
}

void MCWebViewController::checkBackForwardButtonEnabled(bool enabled) {
    if (!webView_) return;
    // Passing false turns both buttons off whatever the history holds; passing true lets the web
    // view's history decide for each one.
    if (leftButton_) leftButton_->setEnabled(enabled && webView_->canGoBack());
    if (rightButton_) rightButton_->setEnabled(enabled && webView_->canGoForward());
}

void MCWebViewController::leftButtonPressed() {
    // The history is asked again here, since these handlers are public and can be called without a
    // press on an enabled button, even before the web view exists.
    if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void MCWebViewController::rightButtonPressed() {
    if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void MCWebViewController::closeButtonPressed() {
    // Does something only when the browser was presented modally. If it was pushed on a navigation
    // stack without a presenter, the button has no effect.
    if (auto presenting = presentingViewController())
        presenting->dismissViewControllerAnimated(true);
}

void MCWebViewController::moreButtonPressed() {
    auto sheet = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "", "", ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<MCWebViewController> weak =
        std::static_pointer_cast<MCWebViewController>(shared_from_this());
    // Wraps each handler so that it runs only if the browser still exists when the user chooses.
    // The page address is also read at that moment, so a page that moved on while the sheet was
    // open is shared or copied with its current address.
    auto action = [weak](std::function<void(MCWebViewController&)> act) {
        return [weak, act](ui::AlertAction&) {
            if (auto self = weak.lock()) act(*self);
        };
    };
    sheet->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_SHARE"), ui::AlertActionStyle::Default,
        action([](MCWebViewController& self) {
            auto share = std::make_shared<ui::ActivityViewController>(
                std::vector<ui::ActivityItem>{ui::ActivityItem::withText(self.webView_->URL())});
            self.presentActivityController(share);
        })));
    sheet->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_COPY"), ui::AlertActionStyle::Default,
        action([](MCWebViewController& self) {
            ui::Pasteboard::general().setString(self.webView_->URL());
        })));
    sheet->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_REFRESH"), ui::AlertActionStyle::Default,
        action([](MCWebViewController& self) { self.webView_->reload(); })));
    sheet->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_OPEN_IN_SAFARI"), ui::AlertActionStyle::Default,
        action([](MCWebViewController& self) {
            const std::string url = self.webView_->URL();
            if (!url.empty()) ui::Application::shared().openURL(url);
        })));
    sheet->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_CANCEL"), ui::AlertActionStyle::Cancel, nullptr));
    presentViewController(sheet);
}

void MCWebViewController::presentViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return;
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    // The anchor has to be set before the controller is presented. Controllers that offer no
    // popover controller skip this and are presented without one.
    if (auto* popover = controller->popoverPresentationController()) {
        popover->setSourceView(moreButton_);
        if (moreButton_) popover->setSourceRect(moreButton_->bounds());
        popover->permittedArrowDirections = 0xF;
    }
    // The class name is needed: the one-argument method here hides the base class's method of the
    // same name.
    ui::ViewController::presentViewController(controller, true);
}

void MCWebViewController::presentActivityController(
    const std::shared_ptr<ui::ViewController>& controller) {
    // Only a share sheet gets the logging handler; any other controller is presented unchanged.
    // The handler captures nothing, so it may run after the browser is gone.
    if (auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(controller)) {
        share->setCompletionWithItemsHandler([](const std::string& activityType, bool completed,
                                                const std::vector<ui::ActivityItem>&,
                                                const std::string* error) {
            if (completed)
                browserLog(os::format("We used activity type%@", activityType));
            else
                browserLog("We didn't want to share anything after all.");
            if (error) browserLog(os::format("An Error occured: %@, %@", *error, *error));
        });
    }
    presentViewController(controller);
}

// --- Navigation policy ---

bool MCWebViewController::handleKioskCommand(const std::string& url, const std::string& pageURL) {
    // A true result means the address was a kiosk command, not that something was done. It is also
    // returned for a refused command, an unknown action and a finish without token, so none of
    // these goes on to the action link check or the delegate.
    const auto command = KioskCommand::parse(url);
    if (!command) return false;
    // The kiosk's commands are taken only from the kiosk's own pages.
    if (command->action != KioskCommand::Action::Other && !ActionLinkPages::isKioskPage(pageURL)) {
        browserLog("Kiosk command from another page ignored.");
        os::NotificationCenter::defaultCenter().post(
            MCWebViewControllerKioskCommandRefusedNotification, this, {{"page", pageURL}});
        return true;
    }
    switch (command->action) {
        case KioskCommand::Action::AdClose:
            pushKioskScreen(kKioskCheckIdentifier);
            break;
        case KioskCommand::Action::End:
            // The exam mode is put back only once the dismissal has completed. The completion
            // captures nothing from the browser and works on the shared settings, so it does not
            // depend on this object still being alive.
            dismissViewControllerAnimated(true, [] {
                auto& settings = CustomSetting::sharedInstance();
                settings.setExamMode(settings.lastExamMode());
            });
            break;
        case KioskCommand::Action::Finish:
            // Without a token neither the stored one is changed nor a screen pushed. With one, it
            // is stored before the push so that it is already in the settings when the next screen
            // is created.
            if (command->token.empty()) break;
            CustomSetting::sharedInstance().setAtmToken(command->token);
            pushKioskScreen(kSimCheckIdentifier);
            break;
        case KioskCommand::Action::Other:
            break;
    }
    return true;
}

bool MCWebViewController::handleActionLink(const std::string& url, const std::string& pageURL) {
    // Parsing serves only as a test here; the untouched address is passed on below. A refused link
    // still answers true, so that the caller cancels the navigation.
    if (!BasicActionLink::parse(url)) return false;
    if (!ActionLinkPages::mayCarryOutActions(pageURL)) {
        browserLog("Action link from an untrusted page ignored.");
        return true;
    }
    // If this answers false, the caller goes on and treats the address like any other navigation.
    return PartnerUtil::checkBasicActionURL_viewController(url, shared_from_this());
}

void MCWebViewController::pushKioskScreen(const char* identifier) {
    auto storyboard = ui::Storyboard::storyboardWithName(kKioskStoryboard);
    auto screen =
        storyboard ? storyboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
    auto* navigation = navigationController();
    // Either the storyboard, the screen in it or the navigation controller may be missing. The
    // command then ends with a log line, and for a finish the token has already been stored.
    if (!screen || !navigation) {
        browserLog(os::format("Kiosk screen %s not available.", identifier));
        return;
    }
    navigation->pushViewController(screen, true);
}

// Each path must call `decide` exactly once, which is why every branch returns right after it. The
// order matters too: the delegate never sees kiosk commands or links that handleActionLink has
// dealt with.
void MCWebViewController::webView_decidePolicyForNavigationAction_decisionHandler(
    ui::WebView& webView, const ui::NavigationAction& action,
    std::function<void(ui::NavigationActionPolicy)> decide) {
    browserLog("webView:decidePolicyForNavigationAction:decisionHandler:");
    const ui::URLRequest& request = action.request;
    // The body may hold what the user typed: only its size is logged.
    CustomSetting::showInfoOnMonitorWithType_format(
        1, "Webview Request <%@>: %@%@", request.method, request.url,
        request.body.empty()
            ? std::string()
            : os::format("\nBody: <%lu bytes>", static_cast<unsigned long>(request.body.size())));
    const std::string& url = request.url;
    // The page the navigation comes from.
    const std::string pageURL = webView.URL();
    if (handleKioskCommand(url, pageURL)) {
        decide(ui::NavigationActionPolicy::Allow);
        return;
    }
    if (handleActionLink(url, pageURL)) {
        decide(ui::NavigationActionPolicy::Cancel);
        return;
    }
    // The decision moves to the delegate together with the callback, so nothing here may call
    // `decide` afterwards. With no delegate set, or one already released, the navigation is
    // allowed.
    if (auto adviser = delegate()) {
        adviser->mcWebViewController_tryToLoadRequest_decisionHandler(*this, request,
                                                                      std::move(decide));
        return;
    }
    decide(ui::NavigationActionPolicy::Allow);
}

void MCWebViewController::webView_didStartProvisionalNavigation(ui::WebView&,
                                                                const ui::Navigation*) {
    browserLog("webView:didStartProvisionalNavigation:");
}

void MCWebViewController::webView_didCommitNavigation(ui::WebView&, const ui::Navigation*) {
    browserLog("webView:didCommitNavigation:");
}

void MCWebViewController::webView_didFinishNavigation(ui::WebView& webView, const ui::Navigation*) {
    // The page's HTML may hold the member's data: only its size is logged.
    webView.evaluateJavaScript(
        "document.body.outerHTML", [](const os::Value& result, const ui::WebError* error) {
            if (error) {
                browserLog(os::format("JSError:%@", error->description));
                return;
            }
            browserLog(os::format("html--:<%lu bytes>",
                                  static_cast<unsigned long>(os::stringValue(result).size())));
        });
}

void MCWebViewController::webView_didFailProvisionalNavigation_withError(ui::WebView&,
                                                                         const ui::Navigation*,
                                                                         const ui::WebError&) {
    browserLog("webView:didFailProvisionalNavigation:withError:");
}

// As with a failure before the page was committed, this is only logged: nothing is retried, and
// neither the user nor the delegate is told from here.
void MCWebViewController::webView_didFailNavigation_withError(ui::WebView&, const ui::Navigation*,
                                                              const ui::WebError&) {
    browserLog("webView:didFailNavigation:withError:");
}

std::shared_ptr<ui::WebView> MCWebViewController::webView_createWebViewForNavigationAction(
    ui::WebView& webView, const ui::NavigationAction& action) {
    // A request aimed at a new window has no main frame to land in, so it is loaded into the web
    // view that asked. Returning nullptr means that no second web view is opened.
    if (!action.targetsMainFrame) webView.loadRequest(action.request);
    return nullptr;
}
