/*
 * Shows the partner's home page in a web view, covers it with a loading picture or an error view
 * as needed, and turns action links in the page into app actions. The first appearance creates the
 * views and a one-second network watch, then posts a request with the device data and the member
 * token. The navigation callbacks decide what happens next: they cancel action links and carry
 * them out, uncover a finished page, or show an error. A load counter ties each delayed uncovering
 * to its own load, and the stored error kind bridges the time until the error texts exist. The
 * login presenter and the first-request flag are kept in shared state outside the single screen.
 */
#include "partner/WebViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "os/EnvironmentSlot.h"
#include "os/Locale.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/ActionLinks.h"
#include "partner/PageActions.h"
#include "partner/PartnerToken.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnexLoginController.h"
#include "server/APITarget.h"
#include "server/CustomAPI.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"

namespace {

constexpr double kRequestTimeout = 120;
constexpr double kLoadingHideDelay = 0.5;
constexpr double kSlideDuration = 0.3;
// An index into the tab container's view controllers, so slideToCheckTab() needs at least three
// tabs.
constexpr int64_t kCheckTab = 2;

void homeLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// Reached through os::shared and not through a member, so the login presenter and the
// first-request flag are not tied to one controller's lifetime.
WebViewController::Shared& homeShared() {
    return os::shared<WebViewController::Shared>();
}

// The home request sends the size as text; apiGetAMTPrice() passes the value itself.
std::string nominalCapacity() {
    return os::format("%llu", static_cast<unsigned long long>(CustomUtil::getSpaceSize()));
}

}  // namespace

std::shared_ptr<WebViewController::Shared> WebViewController::makeShared() {
    return std::make_shared<Shared>();
}

// Takes the same lock under which presentLogin() copies the presenter. Setting an empty presenter
// makes presentLogin() log a line and do nothing else.
void WebViewController::setLoginPresenter(LoginPresenter presenter) {
    std::lock_guard lock(homeShared().mutex);
    homeShared().loginPresenter = std::move(presenter);
}

void WebViewController::registerInStoryboard() {
    ui::Storyboard::registerClass<WebViewController>(ShellScreens::kStoryboard, kIdentifier);
}

WebViewController::WebViewController() = default;

WebViewController::~WebViewController() = default;

std::shared_ptr<WebViewController> WebViewController::self() {
    return std::static_pointer_cast<WebViewController>(shared_from_this());
}

// --- Loading ---

ui::URLRequest WebViewController::homeRequest() {
    // Building a request changes state: it can use up the pending activity page, mark the user as
    // a member and spend the one-time reset flag. Call it only when the result is going to be
    // loaded.
    auto& settings = CustomSetting::sharedInstance();
    std::string url;
    if (settings.gotoActivity()) {
        // The activity page is shown once.
        url = os::format("%@%@", settings.tarnexURL(), settings.activityURLPath());
        settings.setGotoActivity(false);
    } else {
        // A language outside the market list marks the user as a member and asks for
        // "?is_member=1". For a market language the query says 0, but a member flag set earlier is
        // not cleared here.
        const std::string lang = CustomUtil::getLang();
        std::string query = "?is_member=0";
        if (!ShellScreens::isMarketLanguage(lang)) {
            settings.setIsMember(true);
            query = "?is_member=1";
        }
        url = os::format("%@%@%@", settings.tarnexURL(), settings.tarnexHomeURLPath(), query);
    }

    os::Value body = os::Value::object();
    // The key is sent even without a token, with an empty string as its value.
    body["token"] = PartnerToken::get().value_or("");
    body["model"] = CustomUtil::getMachRawName();
    body["capacity"] = nominalCapacity();
    const auto languages = os::Locale::current().preferredLanguages();
    body["locale"] = languages.empty() ? std::string() : languages.front();
    body["bundleID"] =
        os::stringValue(os::Bundle::main().objectForInfoDictionaryKey("CFBundleIdentifier"));
    body["udid"] = CustomUtil::getOpenUUID();
    body["brand"] = "Apple";
    // apiGetAMTPriceReplied() turns this on and then loads the page, so the kiosk's answer reaches
    // the server in this field.
    body["atmRecycle"] = isRecycle_;
    // Scores go in at the top level, beside the device fields. A score whose key equals one
    // written above replaces that value, while the version and reset fields written below replace
    // a score of the same name.
    const os::Value scores = CustomSetting::getScoreDict();
    if (scores.is_object())
        for (const auto& [key, value] : scores.items()) body[key] = value;
    const os::Value shortVersion =
        os::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
    const os::Value build = os::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion");
    // Both parts are needed: "2.1" and "35" give "2.1.35", and if either is missing the field is
    // left out.
    if (!shortVersion.is_null() && !build.is_null())
        body["version"] =
            os::format("%@.%@", os::stringValue(shortVersion), os::stringValue(build));
    // The exchange reads the old value and sets the flag in one step, so a single request carries
    // isReset, even if two are built at the same moment.
    if (!homeShared().firstRequestBuilt.exchange(true)) body["isReset"] = 1;

    ui::URLRequest request;
    request.url = url;
    request.method = "POST";
    net::setHeader(request.headers, "Content-type", "application/json");
    // If the body cannot be turned into JSON, an empty object is sent, which still matches the
    // declared content type.
    request.body = CustomUtil::jsonStringForObject_options(body, 1).value_or("{}");
    request.timeout = kRequestTimeout;
    request.cachePolicy = ui::URLRequest::CachePolicy::UseProtocolCachePolicy;
    return request;
}

void WebViewController::loadWebRequest() {
    // Before the first appearance there is no web view: building the request now would use up a
    // pending activity page that nothing shows. The appearance loads it instead.
    if (!webView_) {
        // viewWillAppear() creates the web view before it looks at this flag.
        shouldReloadRequest_ = true;
        return;
    }
    showLoadingView();
    webView_->loadRequest(homeRequest());
}

// A plain GET without the device body or the token. Unlike loadWebRequest(), it is not made up for
// later when there is no web view yet.
void WebViewController::loadRequest(const std::string& url) {
    showLoadingView();
    if (webView_) webView_->loadRequest(ui::URLRequest::get(url, kRequestTimeout));
}

void WebViewController::loadStoreRequestWithURL(const std::string& path) {
    showLoadingView();
    auto& settings = CustomSetting::sharedInstance();
    // The suffix brings no separator of its own, so the path has to end in "?" or "&" for the
    // coordinates to be read as a query. Latitude 25.033 and longitude 121.5654 give
    // "lat=25.033000&lng=121.565400"; without a known location nothing is added.
    std::string suffix;
    const os::Value location = settings.currentLocation();
    if (location.is_object())
        suffix = os::format("lat=%f&lng=%f", os::doubleValue(os::valueForKey(location, "latitude")),
                            os::doubleValue(os::valueForKey(location, "longitude")));
    const std::string url = os::format("%@%@%@", settings.tarnexURL(), path, suffix);
    if (webView_) webView_->loadRequest(ui::URLRequest::get(url, kRequestTimeout));
}

void WebViewController::webTap(const std::string& url) {
    CustomSetting::openWeb_byViewController(url, shared_from_this());
}

// --- Recycle kiosk ---

void WebViewController::apiGetAMTPrice() {
    // The page is not loaded here but from the reply, because the answer goes into the page
    // request's body. The target refers to the controller weakly, so it does not keep the screen
    // alive by itself.
    showLoadingView();
    const os::Value parameters = {{"model", CustomUtil::getMachRawName()},
                                  {"capacity", CustomUtil::getSpaceSize()}};
    CustomAPI::postToURL_parameters_target_method_urlDescription_timeOut(
        os::format("%@/api/app/available", CustomSetting::sharedInstance().atmServerURL()),
        parameters,
        APITarget(std::weak_ptr<WebViewController>(self()),
                  &WebViewController::apiGetAMTPriceReplied),
        "get ATM Price", 10);
}

void WebViewController::apiGetAMTPriceReplied(const os::Value& reply) {
    const os::Value& price = os::valueForKey(reply, "price");
    // Once the kiosk buys this model, it stays so for this screen.
    if (!price.is_null() && os::intValue(price) > 0) isRecycle_ = true;
    // The home page is loaded whatever the reply held; a missing price, or one of zero or less,
    // just leaves the recycle flag as it was.
    loadWebRequest();
}

// --- Network watch and errors ---

void WebViewController::checkingNetwork(os::Timer&) {
    // Runs once a second. Offline, each run shows the error again, also after the user has
    // dismissed it, and notes that a load is due. Back online, the load is repeated on each run
    // until the web view asks about a navigation, as that callback is what clears the flag.
    if (!net::Reachability::shared().isReachable()) {
        showError(0);
        shouldLoadRequestInTimer_ = true;
    } else if (shouldLoadRequestInTimer_) {
        loadWebRequest();
    }
}

void WebViewController::showError(int64_t kind) {
    if (!errorView_) return;
    // The kind is stored before the labels are touched, because they may not exist yet;
    // setupErrorViewContent() reads it and calls this again. 0 stands for no network, 1 for a page
    // out of reach and 2 for a page too large.
    errorKind_ = kind;
    std::string hint, info;
    if (kind == 0) {
        hint = CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_NETWORK_HINT");
        info = CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_NETWORK_INFO");
    } else if (kind == 1) {
        hint = CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_HINT");
        info = CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_INFO");
    } else if (kind == 2) {
        hint = CustomUtil::langStr("LOCALIZE_WEBVIEW_TOO_LARGE_HINT");
        info = CustomUtil::langStr("LOCALIZE_WEBVIEW_TOO_LARGE_INFO");
    }
    // The text is set before the line setup and the placing below, since both work from the text
    // just given.
    if (errorLabel_) {
        errorLabel_->setText(hint);
        CustomSetting::setLabel_withLines_alignment(*errorLabel_, 0, gfx::TextAlignment::Center);
    }
    if (errorInfoLabel_) {
        errorInfoLabel_->setText(info);
        CustomSetting::setLabel_withLines_alignment(*errorInfoLabel_, 0,
                                                    gfx::TextAlignment::Center);
    }
    // A headline or hint of more lines than the one laid out first moves what lies below it.
    if (errorLabel_ && errorInfoLabel_ && errorButton_) placeErrorTexts();
    if (errorButton_) errorButton_->setHidden(false);
    errorView_->setHidden(false);
    view()->bringSubviewToFront(errorView_.get());
    hideLoadingView();
}

void WebViewController::hideErrorView() {
    // -1 means that no error is due, and setupErrorViewContent() tests for zero or more. Without
    // this reset it would bring back an error already dismissed.
    errorKind_ = -1;
    if (errorView_) errorView_->setHidden(true);
}

void WebViewController::showLoadingView() {
    // Counted before the early return, so that each call makes earlier delayed hides stale, even
    // while there is no loading picture.
    ++loadGeneration_;
    if (!loadingImageView_) return;
    loadingImageView_->setHidden(false);
    view()->bringSubviewToFront(loadingImageView_.get());
    // The loading picture has just come to the front and would cover the test button, so the
    // button is raised above it again.
    if (testButton_) view()->bringSubviewToFront(testButton_.get());
    loadingImageView_->startAnimating();
}

void WebViewController::hideLoadingView() {
    if (!loadingImageView_) return;
    loadingImageView_->stopAnimating();
    loadingImageView_->setHidden(true);
}

void WebViewController::errorButtonPressed() {
    // Read first, because hideErrorView() resets the kind to -1.
    const int64_t kind = errorKind_;
    hideErrorView();
    // The page refused (or too large) while the network is up: the watch would never reload it,
    // so retry now. Offline, the watch reloads once the network is back.
    if (kind > 0 && net::Reachability::shared().isReachable()) loadWebRequest();
}

void WebViewController::testButtonPressed() {
    CustomSetting::sharedInstance().openMakerWebsiteWithWebType(1);
}

// --- Console ---

std::vector<std::string> WebViewController::consoleCommands() {
    // A button that was never made, as for a user who is no administrator, counts as hidden.
    const bool hidden = !testButton_ || testButton_->isHidden();
    return {hidden ? "Show TestButton" : "Hide TestButton"};
}

bool WebViewController::runConsoleCommand(const std::string& title) {
    constexpr std::string_view suffix = "TestButton";
    // Only the ending is compared, so "Show TestButton" and "Hide TestButton" both toggle whatever
    // the current state is. True means that the command was recognized, even when there is no
    // button to toggle.
    if (!title.ends_with(suffix)) return false;
    if (testButton_) {
        testButton_->setHidden(!testButton_->isHidden());
        view()->bringSubviewToFront(testButton_.get());
    }
    return true;
}

// --- View controller ---

void WebViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    shouldLoadRequestInTimer_ = false;
    // Makes the first viewWillAppear() load the page.
    shouldReloadRequest_ = true;
    navigationItem().setTitle(
        os::format("%@ %lluG", CustomUtil::getMachName(),
                   static_cast<unsigned long long>(CustomUtil::getSpaceSize())));
    screenWidth_ = ui::Screen::main().bounds().width();
    // Zero stands for "not laid out yet"; the error layout then measures the height itself through
    // availableHeight().
    screenHeight_ = 0;
}

// Uses viewIfLoaded() so that asking for the height does not load the view. A view 812 high with
// insets of 44 and 34 gives 734; without a view the result is 0.
double WebViewController::availableHeight() const {
    auto root = viewIfLoaded();
    if (!root) return 0;
    const auto insets = root->safeAreaInsets();
    return std::max(0.0, root->bounds().height() - insets.top - insets.bottom);
}

void WebViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    screenHeight_ = availableHeight();
    // The page and its covers fill the view from the safe area's top down, as laid out now.
    auto root = viewIfLoaded();
    if (!root) return;
    const auto bounds = root->bounds();
    const double top = root->safeAreaInsets().top;
    // Only the top inset is taken off here, so the page runs on under the bottom one: 812 high
    // with 44 at the top gives y 44 and height 768. screenHeight_ leaves out both insets and
    // serves to place the error texts.
    const ui::Rect area(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    // Layout can run before initializeObjects() has made the covers, so missing ones are skipped.
    for (const auto& cover : {std::static_pointer_cast<ui::View>(webView_), errorView_,
                              std::static_pointer_cast<ui::View>(loadingImageView_)})
        if (cover) cover->setFrame(area);
}

void WebViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    CustomSetting::sharedInstance().hideMakerIcon();
    // The web view doubles as the mark that setup is done: views and timer are made on the first
    // appearance and kept for later ones.
    if (!webView_) {
        initializeObjects();
        std::weak_ptr<WebViewController> weak = self();
        // The timer belongs to this controller, so it holds the controller weakly; a strong
        // capture would keep both alive.
        checkNetwork_ = os::Timer::repeating(1.0, [weak](os::Timer& timer) {
            if (auto strong = weak.lock()) strong->checkingNetwork(timer);
        });
    }
    // Has to come after the setup above, because loadWebRequest() without a web view would only
    // set the flag again. A successful sign-in also sets the flag, so the page reloads when this
    // screen next appears.
    if (shouldReloadRequest_) {
        loadWebRequest();
        shouldReloadRequest_ = false;
    }
}

void WebViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // A member's page is reloaded each time it shows.
    if (CustomSetting::sharedInstance().isMember()) loadWebRequest();
}

ui::StatusBar::Style WebViewController::preferredStatusBarStyle() const {
    return ShellSystem::lightScreenStatusBarStyle();
}

void WebViewController::initializeObjects() {
    auto root = view();
    const auto bounds = root->bounds();
    const double top = root->safeAreaInsets().top;
    const ui::Rect area(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    auto me = self();

    // The order in which the views are added is their stacking order: page, error view, loading
    // picture, then the test button. The show methods rearrange it later.
    webView_ = std::make_shared<ui::WebView>(area);
    webView_->setBackgroundColor(gfx::Color::clear());
    webView_->setNavigationDelegate(std::weak_ptr<ui::WebViewNavigationDelegate>(me));
    webView_->setUIDelegate(std::weak_ptr<ui::WebViewUIDelegate>(me));
    webView_->setAllowsBackForwardNavigationGestures(false);
    webView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleHeight);
    webView_->scrollView()->setContentInsetAdjustmentBehavior(
        ui::ContentInsetAdjustmentBehavior::Never);
    root->addSubview(webView_);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);

    errorView_ = std::make_shared<ui::View>(area);
    errorView_->setBackgroundColor(gfx::Color::white());
    errorView_->setHidden(true);
    errorView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
    root->addSubview(errorView_);

    loadingImageView_ = std::make_shared<ui::ImageView>(area);
    // The animated picture is tried first and the still one stands in for it. An image without
    // frames is shown as it is, with no animation set.
    gfx::Image loading = gfx::Image::named("web_loading.gif");
    if (!loading) loading = gfx::Image::named("web_loading.png");
    if (!loading.frames().empty()) {
        loadingImageView_->setAnimationImages(loading.frames());
        loadingImageView_->setAnimationDuration(loading.duration());
    }
    loadingImageView_->setImage(loading);
    loadingImageView_->setContentMode(ui::ContentMode::Center);
    loadingImageView_->setBackgroundColor(gfx::Color::white());
    loadingImageView_->setHidden(true);
    loadingImageView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                           ui::Autoresizing::FlexibleHeight);
    root->addSubview(loadingImageView_);

    // Made for administrators alone and hidden at first; the console command reveals it. On a view
    // 375 wide without a right inset its left edge is at 375 - 20 - 40 = 315.
    if (CustomSetting::sharedInstance().isAdministrator()) {
        const auto insets = root->safeAreaInsets();
        testButton_ = std::make_shared<ui::Button>(
            ui::Rect(bounds.width() - insets.right - 20 - 40,
                     bounds.height() - insets.bottom - 20 - 40, 40, 40));
        testButton_->setImage(gfx::Image::named("login_tool_button.png")
                                  .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        // Kept by the bottom-right corner as the tab's layout sizes the view.
        testButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                         ui::Autoresizing::FlexibleTopMargin);
        testButton_->setAlpha(0.5);
        testButton_->setHidden(true);
        testButton_->setAccessibilityIdentifier("home.test");
        testButton_->addTarget(me, &WebViewController::testButtonPressed,
                               ui::ControlEvent::TouchUpInside);
        root->addSubview(testButton_);
    }

    std::weak_ptr<WebViewController> weak = me;
    // The error content is built in a later turn of the main queue, so showError() may run before
    // its labels exist.
    os::Queue::main().async([weak] {
        if (auto strong = weak.lock()) strong->setupErrorViewContent();
    });
}

// Needs both labels and the button to exist; showError() checks for them before calling. It starts
// from the headline's current bottom edge, so it can be run again whenever the texts change
// height.
void WebViewController::placeErrorTexts() {
    const double W = screenWidth_ > 0 ? screenWidth_ : ui::Screen::main().bounds().width();
    const double H = screenHeight_ > 0 ? screenHeight_ : availableHeight();
    const auto headline = errorLabel_->frame();
    auto info = errorInfoLabel_->frame();
    // The gap is five percent of the height: with a height of 700 and the headline ending at 380,
    // the info text starts at 415.
    info.origin.y = headline.maxY() + H * 0.05;
    errorInfoLabel_->setFrame(info);
    const auto titleSize = errorButton_->titleLabel()->sizeThatFits({W, 44});
    const double height = errorButton_->frame().height();
    // The title gets the same total margin at its sides as above and below, up to the full width.
    // An 80 by 20 title in a 44-high button gives 80 + 44 - 20 = 104.
    const double width = std::min(W, titleSize.width + height - titleSize.height);
    // Halfway between the info text's end and the bottom: for an end at 435 and a height of 700
    // the centre is 567.5, so a 44-high button starts at 545.5.
    const double centerY = info.maxY() + (H - info.maxY()) / 2;
    errorButton_->setFrame(ui::Rect((W - width) / 2, centerY - height / 2, width, height));
}

void WebViewController::setupErrorViewContent() {
    if (!errorView_) return;
    const double W = screenWidth_ > 0 ? screenWidth_ : ui::Screen::main().bounds().width();
    const double H = screenHeight_ > 0 ? screenHeight_ : availableHeight();

    auto block = std::make_shared<ui::View>(ui::Rect(0, 0, W, H / 2));
    // The picture takes 60 percent of the shorter side of the upper half, at most 400. With W 375
    // and H 700 that is 350 * 0.6 = 210, placed at x 82.5 and y 70.
    const double side = std::min(std::min(H / 2, W) * 0.6, 400.0);
    auto picture =
        std::make_shared<ui::ImageView>(ui::Rect((W - side) / 2, (H / 2 - side) / 2, side, side));
    picture->setImage(gfx::Image::named("server_error.png"));
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    block->addSubview(picture);
    errorView_->addSubview(block);

    errorLabel_ = std::make_shared<ui::Label>(ui::Rect(W * 0.1, H / 2, W * 0.8, 30));
    errorLabel_->setFont(gfx::Font::boldSystemFont(CustomSetting::scaledSizeOf(24)));
    errorLabel_->setText(CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_NETWORK_HINT"));
    CustomSetting::setLabel_withLines_alignment(*errorLabel_, 0, gfx::TextAlignment::Center);
    errorView_->addSubview(errorLabel_);

    // The y of 0 is a placeholder; placeErrorTexts() moves the label below the headline.
    errorInfoLabel_ = std::make_shared<ui::Label>(ui::Rect(W * 0.1, 0, W * 0.8, 20));
    errorInfoLabel_->setFont(gfx::Font::systemFont(CustomSetting::scaledSizeOf(16)));
    errorInfoLabel_->setText(CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_NETWORK_INFO"));
    CustomSetting::setLabel_withLines_alignment(*errorInfoLabel_, 0, gfx::TextAlignment::Center);
    errorView_->addSubview(errorInfoLabel_);

    errorButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, W * 0.5, 44));
    CustomSetting::setMainButton_withState_withIndex_count(*errorButton_, 0, 0, 1);
    errorButton_->setTitle(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY"));
    errorButton_->setAccessibilityIdentifier("home.retry");
    // Comes after the button's style and title are set, since its width is worked out from the
    // title.
    placeErrorTexts();
    errorButton_->addTarget(self(), &WebViewController::errorButtonPressed,
                            ui::ControlEvent::TouchUpInside);
    errorView_->addSubview(errorButton_);
    // An error shown before the content existed is filled in now.
    if (errorKind_ >= 0) showError(errorKind_);
}

// --- Navigation policy ---

void WebViewController::webView_decidePolicyForNavigationAction_decisionHandler(
    ui::WebView& webView, const ui::NavigationAction& action,
    std::function<void(ui::NavigationActionPolicy)> decide) {
    homeLog("webView:decidePolicyForNavigationAction:decisionHandler:");
    // Any navigation ends the wait for the network.
    shouldLoadRequestInTimer_ = false;
    const ui::URLRequest& request = action.request;
    // The body carries the member token: only its size is echoed.
    CustomSetting::showInfoOnMonitorWithType_format(
        1, "Webview Request <%@>: %@%@", request.method, request.url,
        request.body.empty()
            ? std::string()
            : os::format("\nBody:\n<%lu bytes>", static_cast<unsigned long>(request.body.size())));
    const std::string& url = request.url;
    // The prefix has to stand at the very start of the address. Other addresses load normally,
    // while an action link ends in Cancel whether or not it was carried out, because there is no
    // page behind it.
    if (url.rfind(kActionLinkPrefix, 0) != 0) {
        decide(ui::NavigationActionPolicy::Allow);
        return;
    }
    // The check looks at the page now showing in the web view, not at the link. Then the basic
    // actions get their turn, and handleHomeAction() sees only what they did not take.
    if (!PartnerPages::mayCarryOutHomeActions(webView.URL())) {
        homeLog("Action link from an untrusted page ignored.");
    } else if (!PartnerUtil::checkBasicActionURL_viewController(url, shared_from_this())) {
        handleHomeAction(url);
    }
    decide(ui::NavigationActionPolicy::Cancel);
}

void WebViewController::handleHomeAction(const std::string& url) {
    // A link that matches no home action is dropped without a message.
    const auto action = HomePageAction::match(url);
    if (!action) return;
    auto& settings = CustomSetting::sharedInstance();
    switch (action->kind) {
        case HomePageAction::Kind::Exam:
            slideToCheckTab();
            break;
        case HomePageAction::Kind::Repair:
            settings.openMakerWebsiteWithWebType(1);
            break;
        case HomePageAction::Kind::Insurance:
            settings.openMakerWebsiteWithWebType(2);
            break;
        case HomePageAction::Kind::Logout:
            signOut();
            break;
        case HomePageAction::Kind::Register:
            presentLogin(true);
            break;
        case HomePageAction::Kind::Login:
            presentLogin(false);
            break;
        case HomePageAction::Kind::Url:
            CustomSetting::openWeb_byViewController(action->rest, shared_from_this());
            break;
        // The rest of the link is a path on the partner server, to which the location is added;
        // the Url case above hands its rest to the browser helper as it stands.
        case HomePageAction::Kind::Store:
            loadStoreRequestWithURL(action->rest);
            break;
        case HomePageAction::Kind::ATMRecycle:
            settings.atmButtonPressed();
            break;
        case HomePageAction::Kind::Other:
            break;
    }
}

void WebViewController::slideToCheckTab() {
    // viewWillAppear() hid the icon for this screen, so it is brought back before leaving.
    CustomSetting::sharedInstance().showMakerIcon();
    ui::Window* window = ui::Screen::main().keyWindow();
    auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(
        window ? window->rootViewController() : nullptr);
    if (!tabs || static_cast<int64_t>(tabs->viewControllers().size()) <= kCheckTab) return;
    auto current = tabs->currentViewController();
    auto checkView = tabs->viewControllers()[kCheckTab]->view();
    auto container = tabs->contentContainer();
    // Without two different screens and a container to move them in there is nothing to slide, so
    // the tab is switched at once.
    if (!current || !container || current == tabs->viewControllers()[kCheckTab]) {
        tabs->setSelectedIndex(kCheckTab);
        return;
    }
    auto currentView = current->view();
    const double W = ui::Screen::main().bounds().width();
    const auto area = container->bounds();
    // A white bar as high as the status bar rides along on the incoming screen for the length of
    // the slide and is taken off at the end.
    auto strip =
        std::make_shared<ui::View>(ui::Rect(0, 0, W, ui::Screen::main().statusBarHeight()));
    strip->setBackgroundColor(gfx::Color::white());
    // The incoming screen starts just right of the visible area and both then move left by W: at a
    // width of 375 it goes from 375 to 0 while the current one goes from 0 to -375.
    checkView->setFrame(ui::Rect(W, area.y(), area.width(), area.height()));
    checkView->addSubview(strip);
    container->addSubview(checkView);
    std::weak_ptr<CustomTabBarContainer> weakTabs = tabs;
    ui::View::animate(
        kSlideDuration,
        [currentView, checkView, W] {
            auto from = currentView->frame();
            currentView->setFrame(ui::Rect(from.x() - W, from.y(), from.width(), from.height()));
            auto to = checkView->frame();
            checkView->setFrame(ui::Rect(0, to.y(), to.width(), to.height()));
        },
        [weakTabs, currentView, strip](bool) {
            // The slide moved the views by hand, so they are tidied up before the container is
            // told of the new tab. Left at -W, the old screen would be out of sight when it next
            // shows with that frame.
            currentView->removeFromSuperview();
            strip->removeFromSuperview();
            // The tab screen's own frame again, for when it shows next.
            auto frame = currentView->frame();
            currentView->setFrame(ui::Rect(0, frame.y(), frame.width(), frame.height()));
            if (auto strong = weakTabs.lock()) strong->setSelectedIndex(kCheckTab);
        });
}

// Removes the login status and the token; the stored member ID and e-mail are not touched here.
// Both removals come before the page load, so a home request built from now on carries an empty
// token.
void WebViewController::signOut() {
    auto& defaults = os::UserDefaults::standard();
    defaults.removeObjectForKey(kUserDefaultTarnexMemberLoginStatus);
    PartnerToken::remove();
    // Reads both values back after the removal. For the token only a marker is logged, so its text
    // does not end up in the log.
    homeLog(os::format("%@ ,%@ ",
                       os::stringValue(defaults.objectForKey(kUserDefaultTarnexMemberLoginStatus)),
                       PartnerToken::get() ? std::string("(token)") : std::string()));
    const std::string query = CustomUtil::getLang() == "vi" ? "?is_vi=1" : "?is_vi=0";
    loadRequest(os::format("%@%@%@", CustomSetting::sharedInstance().tarnexURL(),
                           "app/phone2/index", query));
}

void WebViewController::presentLogin(bool registration) {
    LoginPresenter presenter;
    {
        // The presenter is copied under the lock and called after its release, so it may itself
        // set a new presenter, or take its time, without blocking others on the mutex.
        std::lock_guard lock(homeShared().mutex);
        presenter = homeShared().loginPresenter;
    }
    if (!presenter) {
        homeLog("Partner login prompt: not available.");
        return;
    }
    std::weak_ptr<WebViewController> weak = self();
    presenter(shared_from_this(), registration, [weak](bool succeeded) {
        // Success only notes that a reload is due; viewWillAppear() carries it out. A sign-in that
        // did not succeed leaves the flag as it is.
        if (auto strong = weak.lock(); strong && succeeded) strong->shouldReloadRequest_ = true;
    });
}

// --- Responses and the other navigation calls ---

void WebViewController::webView_decidePolicyForNavigationResponse_decisionHandler(
    ui::WebView&, const ui::NavigationResponse& response,
    std::function<void(ui::NavigationResponsePolicy)> decide) {
    // 399 still passes and 404 does not, so an error page sent by the server is replaced by the
    // app's own error view.
    if (response.statusCode >= 400) {
        decide(ui::NavigationResponsePolicy::Cancel);
        std::weak_ptr<WebViewController> weak = self();
        // The decision is given first and the error follows in a later turn of the main queue.
        // Reachability is read at that time, so a connection lost meanwhile shows the no-network
        // text.
        os::Queue::main().async([weak] {
            if (auto strong = weak.lock())
                strong->showError(net::Reachability::shared().isReachable() ? 1 : 0);
        });
        return;
    }
    decide(ui::NavigationResponsePolicy::Allow);
}

void WebViewController::webView_didStartProvisionalNavigation(ui::WebView&, const ui::Navigation*) {
    homeLog("webView:didStartProvisionalNavigation:");
}

void WebViewController::webView_didCommitNavigation(ui::WebView&, const ui::Navigation*) {
    homeLog("webView:didCommitNavigation:");
}

void WebViewController::webView_didFinishNavigation(ui::WebView&, const ui::Navigation*) {
    hideErrorView();
    // The number is taken now and compared after the delay. If this page finished at 4 and a new
    // load raised the counter to 5 within the half second, the old block sees the difference and
    // leaves the new load's picture up.
    const uint64_t generation = loadGeneration_;
    std::weak_ptr<WebViewController> weak = self();
    os::Queue::main().after(kLoadingHideDelay, [weak, generation] {
        auto strong = weak.lock();
        if (strong && strong->loadGeneration_ == generation) strong->hideLoadingView();
    });
}

// Both failure callbacks end here, so a page that never began to arrive and one that broke off
// midway are reported alike.
void WebViewController::showLoadFailure(const ui::WebError& error) {
    // A load given up for a newer one, or a response already turned away (which says so
    // itself), is no failure to show.
    if (error.code == ui::WebError::Cancelled || error.code == ui::WebError::FrameLoadInterrupted)
        return;
    // Otherwise the page will not come: the loading picture would spin over a blank page. A page
    // that came past its bound did come: it is said to be too large, not out of reach.
    if (error.code == ui::WebError::DataLengthExceedsMaximum)
        showError(2);
    else
        showError(net::Reachability::shared().isReachable() ? 1 : 0);
}

void WebViewController::webView_didFailProvisionalNavigation_withError(ui::WebView&,
                                                                       const ui::Navigation*,
                                                                       const ui::WebError& error) {
    homeLog(os::format("webView:didFailProvisionalNavigation:withError: %ld", error.code));
    showLoadFailure(error);
}

void WebViewController::webView_didFailNavigation_withError(ui::WebView&, const ui::Navigation*,
                                                            const ui::WebError& error) {
    homeLog(os::format("webView:didFailNavigation:withError: %ld", error.code));
    showLoadFailure(error);
}

std::shared_ptr<ui::WebView> WebViewController::webView_createWebViewForNavigationAction(
    ui::WebView& webView, const ui::NavigationAction& action) {
    // No second web view is made: a link meant for a new window loads in this one. That load goes
    // through the navigation policy above again, so action links work there too. Returning null
    // tells the web view that no window was opened.
    if (!action.targetsMainFrame) webView.loadRequest(action.request);
    return nullptr;
}
