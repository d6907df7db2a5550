/*
 * Brings the app up and then answers its events. The launch creates the window, registers the
 * screens, builds the tab shell, and then sets up crash handling, reachability, the database, the
 * recorders, the server poll and push, in an order that later steps rely on. Reachability reports
 * end up in the network type, which the log sender and the settings object read back through
 * providers. An opened notification passes from payload to link to check, and then, after a delay,
 * to the action-link handler. Closures that call back into the delegate hold it weakly, because
 * services, timers and queues keep them beyond the call that made them.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "console/ConsoleLinks.h"
#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/Deployment.h"
#include "core/UncaughtExceptionHandler.h"
#include "flows/CheckFlowHooks.h"
#include "flows/home/CheckNewViewController.h"
#include "flows/kiosk/KioskFlow.h"
#include "flows/share/ShareViewController_KVP.h"
#include "gfx/Context.h"
#include "hw/Device.h"
#include "hwtests/HardwareTestScreens.h"
#include "net/Reachability.h"
#include "net/Url.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "os/Timer.h"
#include "partner/PartnerLinks.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/ServerLinks.h"
#include "services/Analytics.h"
#include "services/FacebookLogin.h"
#include "services/GoogleSignIn.h"
#include "services/PushClient.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HUDView.h"
#include "shell/PushMessageLinks.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "status/StatusViewController.h"
#include "ui/PageControl.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

void log(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// "17.4.1" gives {17, 4, 1}; a missing or non-numeric part gives 0.
std::array<int64_t, 3> versionNumbers(const std::string& version) {
    std::array<int64_t, 3> numbers{0, 0, 0};
    size_t start = 0;
    // Using <= lets a trailing dot through: for "17." start becomes 3, the size, and the empty
    // rest reads as 0. A fourth part is ignored.
    for (size_t i = 0; i < numbers.size() && start <= version.size(); ++i) {
        const size_t dot = version.find('.', start);
        // Without a further dot, dot is npos, and the oversized length makes substr take the rest
        // of the text.
        numbers[i] = std::strtoll(version.substr(start, dot - start).c_str(), nullptr, 10);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return numbers;
}

// The three statuses the network type distinguishes.
int32_t networkTypeOf(net::NetworkStatus status) {
    switch (status) {
        case net::NetworkStatus::ReachableViaWWAN:
            return 2;
        case net::NetworkStatus::ReachableViaWiFi:
            return 0;
        // No network and an unknown status share -1.
        default:
            return -1;
    }
}

constexpr const char* kActionLinkPrefix = "tarnex://?";

}  // namespace

// The links are optional callables: an empty one leaves its feature out.
AppDelegate::AppDelegate(LaunchLinks links) : links_(std::move(links)) {}

AppDelegate::~AppDelegate() = default;

// Null when there is no delegate or it is of another class, so callers have to test the result.
std::shared_ptr<AppDelegate> AppDelegate::getShareValue() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

bool AppDelegate::application_didFinishLaunchingWithOptions(ui::Application& application,
                                                            const os::Value& launchOptions) {
    // The log sender must be in place before the settings object's first use starts it.
    ServerLinks::install();
    // Its veto follows this delegate's network type (-1: no network, or its status unknown).
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The shared sender keeps this closure, so it must not own the delegate. Once the delegate is
    // gone it answers 0, the same value as Wi-Fi. weak_from_this gives a usable pointer only if a
    // shared_ptr already owns the delegate.
    CustomSettingLogSenderDelegate::sharedInstance()->setNetworkTypeProvider([weak] {
        auto self = weak.lock();
        return self ? self->networkType() : 0;
    });

    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->setBackgroundColor(gfx::Color::white());
    if (ShellSystem::isAtLeast(13))
        window_->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
    // The partner pages first: the tab shell takes the home page from the storyboard.
    PartnerLinks::install();
    ShareViewController_KVP::registerInStoryboard();
    CheckFlowHooks::shared().setMemberGate(CheckFlowHooks::accountGate());
    registerHardwareTestScreens();
    CheckNewViewController::registerInStoryboard();
    KioskFlow::registerInStoryboard();
    StatusViewController::registerInStoryboard();
    // Needs window_ to exist, and gives it its root before it is made visible.
    setupTabBarController();
    window_->makeKeyAndVisible();
    ConsoleLinks::install();
    CustomSetting::sharedInstance().setNetworkTypeProvider([weak] {
        auto self = weak.lock();
        return self ? self->networkType() : 0;
    });
    log("✅ App 啟動完成");

    services::Analytics::shared().configure();
    HUDView::sharedInstance();
    CustomSetting::sharedInstance().setupAfterInitialization();
    UncaughtExceptionHandler::installUncaughtExceptionHandler();
    application.setIdleTimerDisabled(false);

    if (links_.checkTokenIsValid)
        links_.checkTokenIsValid();
    else
        log("Partner token check: not available.");
    startReachabilityMonitoring();

    // Each database step of the launch is one transaction: one sync of the log, not one per row.
    {
        DBTransaction setUp;
        // The first-launch test comes before the version test, so a new install is set up and not
        // updated as well. When neither holds, databaseMigration_ stays None.
        if (CustomSetting::isAppOpenedForTheFirstTime()) {
            CustomSetting::initializeDatabase();
            CustomSetting::getDeviceInfoToDatabase();
            databaseMigration_ = DatabaseMigration::FirstLaunch;
        } else if (CustomSetting::isDatabaseUpdated()) {
            CustomSetting::updateDatabase();
            databaseMigration_ = DatabaseMigration::VersionChange;
        }
        // Written on every launch, inside the same transaction as the set-up or update.
        CustomSetting::storeLaunchTime();
        setUp.commit();
    }

    // The assignment inside the condition treats a missing factory and one that returns null
    // alike: networkManager_ stays null and the line is logged. Later uses test the pointer again.
    if (links_.networkMonitor && (networkManager_ = links_.networkMonitor()))
        networkManager_->updateNetworkUsage();
    else
        log("Network-usage recorder: not available.");
    if (links_.chargeManager) chargeManager_ = links_.chargeManager();
    if (!chargeManager_) log("Charge recorder: not available.");

    {
        DBTransaction catalogue;
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        catalogue.commit();
    }

    sendInfoPost();

    // The delegate holds this timer, so a strong capture would keep the delegate alive through its
    // own timer and its destructor could not stop the poll.
    apiCheckTimer_ = os::Timer::repeating(5.0, [weak](os::Timer& timer) {
        if (auto self = weak.lock()) self->checkAPIStatus(&timer);
    });
    // Makes the first check now; the timer's own first call comes after 5 seconds. It passes the
    // same timer the callback would.
    checkAPIStatus(apiCheckTimer_.get());

    auto& appearance = ui::PageControl::appearance();
    appearance.pageIndicatorTintColor = gfx::Color::white(2.0 / 3.0);
    appearance.currentPageIndicatorTintColor = gfx::Color(0.27, 0.349, 0.89, 1.0);
    appearance.backgroundColor = gfx::Color::clear();

    auto& push = services::PushClient::shared();
    // Automatic prompting is turned off here because the permission is asked for explicitly below,
    // where the answer is logged.
    push.initWithLaunchOptions(launchOptions, Deployment::string("pushAppID"),
                               [weak](const os::Value& payload) {
                                   if (auto self = weak.lock()) self->notificationOpened(payload);
                               },
                               {{services::PushClient::kSettingAutoPrompt, false}});
    push.setInFocusDisplayType(services::PushClient::kDisplayNotification);
    push.sendTags(pushTags());
    push.promptForPushNotifications([](bool accepted) {
        log(os::format("User accepted notifications: %d", accepted ? 1 : 0));
    });

    services::FacebookLogin::shared().application_didFinishLaunchingWithOptions(launchOptions);
    services::GoogleSignIn::shared().setClientID(Deployment::string("googleSignInClientID"));
    application.setStatusBarStyle(ShellSystem::lightScreenStatusBarStyle());
    // Absent recorders or an absent token check are logged and do not make the launch fail.
    return true;
}

void AppDelegate::setupTabBarController() {
    ShellScreens::registerTabShellInStoryboard();
    auto container = ShellScreens::makeTabBarContainer();
    // Gathered for the log line alone. A tab holding a navigation controller is named after its
    // top screen, another after itself, and one without a screen adds an empty title.
    std::string titles;
    for (const auto& navigation : container->viewControllers()) {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(navigation);
        auto screen = nav ? nav->topViewController() : navigation;
        if (!titles.empty()) titles += ", ";
        titles += screen ? screen->title() : std::string();
    }
    log(os::format("Tab shell: language %@, start index %ld, tabs [%@]", CustomUtil::getLang(),
                   container->selectedIndex(), titles));
    window_->setRootViewController(container);
}

void AppDelegate::startReachabilityMonitoring() {
    auto& reachability = net::Reachability::shared();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The handler is set before monitoring starts, so the first report cannot come before there is
    // something to receive it.
    reachability.setStatusChangeHandler([weak](net::NetworkStatus status) {
        if (auto self = weak.lock()) self->setNetworkType(networkTypeOf(status));
    });
    reachability.startMonitoring();
}

os::Value AppDelegate::pushTags() {
    const auto& device = hw::Device::current();
    const std::string version = device.systemVersion();
    // The version goes out both as text and as three integers. For "17.4" the patch tag is still
    // sent, as 0.
    const auto numbers = versionNumbers(version);
    return {{"device_name", device.name()},
            {"device_machine_name", CustomUtil::getMachRawName()},
            {"device_market_name", CustomUtil::getMachName()},
            {"ios_version", version},
            {"ios_major_version", numbers[0]},
            {"ios_minor_version", numbers[1]},
            {"ios_patch_version", numbers[2]},
            {"version", os::Bundle::main().shortVersion().value_or("")},
            {"user_habit", ""},
            {"app_type", "Kestrelvale"}};
}

// --- Life cycle ---

void AppDelegate::applicationWillResignActive(ui::Application&) {}

void AppDelegate::applicationDidEnterBackground(ui::Application&) {
    if (networkManager_) networkManager_->updateNetworkUsage();
}

void AppDelegate::applicationWillEnterForeground(ui::Application&) {
    if (networkManager_) networkManager_->updateNetworkUsage();
}

void AppDelegate::applicationDidBecomeActive(ui::Application&) {
    services::FacebookLogin::shared().activateApp();
}

void AppDelegate::applicationWillTerminate(ui::Application&) {
    // Stored first, while the database is still open.
    CustomSetting::storeTerminationTime();
    DBHelper::getInstance().closeDatabase();
    ConsoleViewController::sharedInstance()->actionBeforeTermination();
}

void AppDelegate::application_performFetchWithCompletionHandler(
    ui::Application&, std::function<void(ui::BackgroundFetchResult)> completion) {
    log("Background fetch started...");
    CustomSetting::storeBackgroundFetchTime(os::Clock::shared().now());
    if (networkManager_) {
        networkManager_->updateNetworkUsage();
        networkManager_->checkNetworkUsage();
    }
    if (chargeManager_) chargeManager_->updateChargeRecord();
    // Called last, after the recorders have run, and with the same result whether or not they
    // exist. The test matters because calling an empty std::function throws.
    if (completion) completion(ui::BackgroundFetchResult::NewData);
}

bool AppDelegate::application_openURL_options(ui::Application&, const std::string& url,
                                              const os::Value& options) {
    // The result is the login service's own answer, so a link it does not claim is reported as not
    // handled.
    return services::FacebookLogin::shared().application_openURL_sourceApplication_annotation(
        url,
        os::stringValue(
            os::valueForKey(options, ui::kApplicationOpenURLOptionsSourceApplicationKey)),
        os::valueForKey(options, ui::kApplicationOpenURLOptionsAnnotationKey));
}

bool AppDelegate::application_openURL_sourceApplication_annotation(ui::Application&,
                                                                   const std::string& url,
                                                                   const std::string& source,
                                                                   const os::Value&) {
    log(os::format("sourceApplication:%@", source));
    log(os::format("Url:%@", url));
    return true;
}

// --- Opened push notifications ---

std::optional<std::string> AppDelegate::actionURLOfPayload(const os::Value& payload) {
    const os::Value url =
        os::valueForKey(os::valueForKey(os::valueForKey(payload, "custom"), "a"), "url");
    if (url.is_null()) return std::nullopt;
    return os::stringValue(url);
}

bool AppDelegate::isTrustedPushURL(const std::string& url) {
    // rfind from position 0 is a starts-with test. A link without the prefix is judged whole, as
    // an address.
    if (url.rfind(kActionLinkPrefix, 0) != 0) return PushMessageLinks::isTrusted(url);
    // The handler may split the link otherwise than below when it holds such characters.
    if (net::hasAmbiguousCharacters(url)) return false;
    // Every address an action link would open must be trusted; a call link opens none. Each "url"
    // member counts (a handler may take the first or the last), as written and once decoded.
    const std::string_view query =
        std::string_view(url).substr(std::string_view(kActionLinkPrefix).size());
    size_t start = 0;
    // For "type=1&url=X" (size 12) the first pass ends at 6 and skips "type"; the second starts at
    // 7, finds no further '&', so min gives 12, and checks "X". Start then becomes 13 and the loop
    // ends. An empty query makes one pass with an empty key.
    while (start <= query.size()) {
        const size_t amp = std::min(query.find('&', start), query.size());
        const std::string_view part = query.substr(start, amp - start);
        const size_t eq = part.find('=');
        // The name is decoded before it is compared, so "%75rl" counts as "url" too. A name that
        // cannot be decoded refuses the whole link.
        const auto key = net::percentDecode(part.substr(0, eq));
        if (!key) return false;
        if (*key == "url") {
            if (eq == std::string_view::npos) return false;
            // Cut at the first '=', so later ones stay part of the address.
            const std::string address(part.substr(eq + 1));
            const auto decoded = net::percentDecode(address);
            if (!decoded || !PushMessageLinks::isTrusted(address) ||
                !PushMessageLinks::isTrusted(*decoded))
                return false;
        }
        start = amp + 1;
    }
    // Also reached by an action link with no "url" member.
    return true;
}

void AppDelegate::notificationOpened(const os::Value& payload) {
    auto url = actionURLOfPayload(payload);
    if (!url) return;
    if (!isTrustedPushURL(*url)) {
        log(os::format("Opened notification: ignoring an untrusted link %@", *url));
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The text is copied into the closure, since the local is gone when it runs. The top screen is
    // looked up at that moment, so it is the one on show then and not the one at the tap.
    os::Queue::main().after(0.5, [weak, url = *url] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->links_.checkBasicActionURL) {
            log("Opened notification: no action-link handler.");
            return;
        }
        auto root = self->window_ ? self->window_->rootViewController() : nullptr;
        self->links_.checkBasicActionURL(url, CustomSetting::topViewControllerOf(root));
    });
}

std::optional<gfx::Image> AppDelegate::scaleAndCropImage_toSize(
    const std::optional<gfx::Image>& image, gfx::Size size) {
    if (!image || image->isNull()) return std::nullopt;
    const gfx::Size source = image->size();
    // Keeps the divisions below from dividing by zero.
    if (source.width <= 0 || source.height <= 0) return std::nullopt;
    // The larger ratio makes the image cover both sides. A 200x100 image into 100x100 has ratios
    // 0.5 and 1, so scale is 1 and the image stays 200x100.
    const double scale = std::max(size.width / source.width, size.height / source.height);
    const gfx::Size scaled{source.width * scale, source.height * scale};
    gfx::Context context(size, ui::Screen::main().scale(), false);
    // Half the surplus goes to either side: in that example x is (100 - 200) / 2 = -50 and y is 0,
    // so 50 points fall outside the bitmap on the left and on the right.
    context.drawImage(*image,
                      gfx::Rect((size.width - scaled.width) / 2, (size.height - scaled.height) / 2,
                                scaled.width, scaled.height));
    return context.takeImage();
}
