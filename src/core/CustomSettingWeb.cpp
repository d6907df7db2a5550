// The settings object's web openers (in-app browser, promotion pages, kiosk advertisement page)
// and the small answers the test screens ask.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/Url.h"
#include "services/PushClient.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// Opens web content in full-screen browsers obtained from the WebLink, and answers small questions
// about network, device and frames. The methods that make a browser need setWebLink to have been
// called, and they give up without an error when the link, the browser or a screen to present on
// is missing. Promotion HTML comes from the settings, is adjusted by type and ends up in
// linkWebVC_, or for type 4 in activityWebVC_, which showActivityView presents later. mutex_
// guards the link and the network provider, while the two browser fields are used here without it.
std::shared_ptr<ui::ViewController> webKeyWindowRoot() {
    ui::Window* window = ui::Screen::main().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

std::shared_ptr<ui::ViewController> topMostScreen() {
    return CustomSetting::topViewControllerOf(webKeyWindowRoot());
}

// The openers take addresses from pages and pushed messages: a local file is never opened
// through them (the app's own promotion page is loaded by the browser itself).
bool namesLocalFile(const std::string& url) {
    const auto parsed = net::Url::parse(url);
    if (parsed) return parsed->scheme == "file";
    // Text that does not parse is judged by its first five characters with case ignored, so
    // "FILE:" counts as well. The size test keeps the comparison inside the string.
    return url.size() >= 5 && std::equal(url.begin(), url.begin() + 5, "file:", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Gives null both for an empty pointer and for a controller of another type, so callers need one
// test only. The result owns nothing and is valid only while the shared pointer lives.
WebBrowser* browserOf(const std::shared_ptr<ui::ViewController>& controller) {
    return dynamic_cast<WebBrowser*>(controller.get());
}

void replaceEveryOccurrence(std::string& text, const std::string& what, const std::string& with) {
    // An empty search text matches at every position, so the loop would never end.
    if (what.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool replaceFirstOccurrence(std::string& text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos) return false;
    text.replace(at, what.size(), with);
    return true;
}

// Types 3 and 4 share one configuration and differ only in how their page is prepared and shown.
os::Value promotionConfig(uint64_t webType) {
    const auto& settings = CustomSetting::sharedInstance();
    switch (webType) {
        case 1:
            return settings.repairConfig();
        case 2:
            return settings.insuranceConfig();
        case 3:
        case 4:
            return settings.activityConfig();
        default:
            return nullptr;
    }
}

}  // namespace

// --- The web link ---

void CustomSetting::setWebLink(std::shared_ptr<WebLink> link) {
    std::lock_guard lock(mutex_);
    web_ = std::move(link);
}

std::shared_ptr<WebLink> CustomSetting::webLink() const {
    // The caller gets its own shared pointer, so the link stays alive even if setWebLink replaces
    // it in the meantime.
    std::lock_guard lock(mutex_);
    return web_;
}

std::shared_ptr<ui::ViewController> CustomSetting::linkWebVC() const {
    return linkWebVC_;
}

std::shared_ptr<ui::ViewController> CustomSetting::activityWebVC() const {
    return activityWebVC_;
}

// --- Browser openers ---

void CustomSetting::openWeb_byViewController(
    const std::string& url, const std::shared_ptr<ui::ViewController>& controller) {
    showInfoOnMonitorWithFormat("Open web: %@", url);
    if (namesLocalFile(url)) {
        showInfoOnMonitorWithFormat("A local file is not opened from a page: %@", url);
        return;
    }
    auto link = sharedInstance().webLink();
    auto browser = link ? link->makeBrowser(true) : nullptr;
    if (!browser || !controller) return;
    browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The address is loaded once the presentation has completed, and the capture keeps the browser
    // alive until then. The console is raised afterwards because the full-screen page would
    // otherwise cover it.
    controller->presentViewController(browser, true, [browser, url] {
        if (auto* web = browserOf(browser)) web->loadURL(url);
        if (auto console = sharedInstance().consoleLink()) console->bringToFront();
    });
}

void CustomSetting::openActivityWeb(const std::string& url) {
    showInfoOnMonitorWithFormat("Open web: %@", url);
    if (namesLocalFile(url)) {
        showInfoOnMonitorWithFormat("A local file is not opened from a page: %@", url);
        return;
    }
    auto link = sharedInstance().webLink();
    auto browser = link ? link->makeBrowser(true) : nullptr;
    // The page goes over whatever screen is in front, so the caller needs no controller of its
    // own. A null root gives a null top, which ends the call below.
    auto top = topMostScreen();
    if (!browser || !top) return;
    browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    top->presentViewController(browser, true, [browser, url] {
        if (auto* web = browserOf(browser)) web->loadURL(url);
    });
}

void CustomSetting::openSettings() {
    ui::Application::shared().openURL(hw::kOpenSettingsURLString);
}

// --- Promotion pages ---

void CustomSetting::openMakerWebsiteWithWebType(uint64_t webType) {
    // Types outside 1 to 4 have no configuration, so they stop here before any browser is touched.
    if (webType < 1 || webType > 4) return;
    const os::Value config = promotionConfig(webType);
    std::string html = os::stringValue(os::valueForKey(config, "HTML"));
    if (webType == 3) {
        replaceFirstOccurrence(html, "前往比價", "關閉");
        // Each call changes one match, and a changed link no longer matches. The pair therefore
        // rewrites the first two links and leaves a third as it is.
        replaceFirstOccurrence(html, "action=tree_next", "action=tree_leave");
        replaceFirstOccurrence(html, "action=tree_next", "action=tree_leave");
    }
    // The warning badge slots of web types 1 and 2 are never built, so there is none to hide.
    if (html.find("##FAILED_COUNT##") != std::string::npos)
        replaceEveryOccurrence(html, "##FAILED_COUNT##", std::to_string(failedTestNames().size()));
    // A link browser that is still held and has a non-zero type is reused: the new HTML replaces
    // its page, nothing is presented again and the browser keeps its earlier type.
    if (auto* open = browserOf(linkWebVC_); open && open->webType() != 0) {
        open->loadHTMLString(html);
        return;
    }
    // The link buttons float above the repair and insurance pages.
    openMakerWebsiteWithHTMLString_webType_withCompletion(html, webType, [this, webType] {
        // Type 4 never gets here, since its path returns without calling the completion; in
        // practice the test keeps the buttons down for type 3.
        if (webType != 3 && webType != 4) bringLinkButtonsToFront();
    });
}

void CustomSetting::openMakerWebsiteWithHTMLString_webType_withCompletion(
    const std::string& html, uint64_t webType, std::function<void()> completion) {
    showInfoOnMonitorWithFormat("Open html");
    auto link = webLink();
    auto browser = link ? link->makePromotionBrowser() : nullptr;
    auto* web = browserOf(browser);
    // Leaving before either field is assigned keeps the browser held so far when no new one can be
    // made.
    if (!web) return;
    // Type 4 is only prepared here: its HTML starts loading off screen and the browser waits in
    // activityWebVC_ for showActivityView. The completion is not called.
    if (webType == 4) {
        activityWebVC_ = browser;
        web->setWebType(4);
        browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        web->loadHTMLString(html);
        return;
    }
    linkWebVC_ = browser;
    web->setWebType(webType);
    hideLinkButtons();
    hideLinkWarnButtons();
    browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    auto top = topMostScreen();
    hideMakerIcon();
    if (!top) return;
    // The HTML is loaded after the presentation, and the completion follows, so what it brings to
    // the front ends up above the new page.
    top->presentViewController(browser, true, [browser, html, completion] {
        if (auto* page = browserOf(browser)) page->loadHTMLString(html);
        if (completion) completion();
    });
}

void CustomSetting::showActivityView() {
    if (!activityWebVC_) return;  // nothing prepared
    activityWebVC_->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    auto top = topMostScreen();
    showInfoOnMonitorWithFormat("Show ActivityView");
    if (!top) return;
    // The buttons are hidden only once there is a screen to present on, so a call that shows
    // nothing leaves them alone.
    hideLinkButtons();
    hideLinkWarnButtons();
    top->presentViewController(activityWebVC_, true);
}

// --- Kiosk advertisement page ---

void CustomSetting::atmButtonPressed() {
    // Stored before the checks below, so the mode is remembered even when no page opens.
    setLastExamMode(examMode());
    // A second press does not stack another page. getCurrentVC looks inside the navigation
    // controller presented below, so it finds the browser wrapped in it.
    if (browserOf(getCurrentVC())) return;
    auto link = webLink();
    auto browser = link ? link->makeBrowser(false) : nullptr;
    auto* web = browserOf(browser);
    if (!web) return;
    web->setIsATM(true);
    // The margin tells the kiosk's page how far the cut-out at the top of the screen reaches;
    // a model without one has none (the page keeps its own room for the status bar).
    int margin = 0;
    const std::string model = CustomUtil::getMachRawName();
    if (iDeviceUtil::isHardware_supported(DeviceHardwareKind::Notch, model) ||
        iDeviceUtil::isHardware_supported(DeviceHardwareKind::DynamicIsland, model))
        margin = static_cast<int>(iDeviceUtil::getTopCenterBlankSizeForMach(model).height);
    // The height was cut to a whole number, so 37.5 becomes margin=37 in the address.
    web->loadURL(os::format("%@/webview/app/ad?margin=%d", atmServerURL(), margin));
    auto navigation = ui::NavigationController::make(browser);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    CustomUtil::runBlockInMainThread([this, navigation] {
        // The current screen is looked up again on the main thread, since it may have changed
        // before this block runs.
        auto current = getCurrentVC();
        if (!current) return;
        current->presentViewController(navigation, true, [this] { bringMonitorToFront(); });
    });
}

// --- Small answers ---

void CustomSetting::setNetworkTypeProvider(std::function<int32_t()> provider) {
    std::lock_guard lock(mutex_);
    networkTypeProvider_ = std::move(provider);
}

// With no provider set the type counts as 0, so this answers true while isUsingWWAN answers false.
bool CustomSetting::isUsingWiFi() {
    auto& settings = sharedInstance();
    std::function<int32_t()> provider;
    {
        // The provider is copied under the lock and called after it is released, so a provider
        // that itself needs mutex_ does not deadlock.
        std::lock_guard lock(settings.mutex_);
        provider = settings.networkTypeProvider_;
    }
    // The network type starts at 0 before the first reachability report.
    return (provider ? provider() : 0) == 0;
}

bool CustomSetting::isUsingWWAN() {
    auto& settings = sharedInstance();
    std::function<int32_t()> provider;
    {
        std::lock_guard lock(settings.mutex_);
        provider = settings.networkTypeProvider_;
    }
    // A type other than 0 or 2 makes both this and isUsingWiFi false.
    return (provider ? provider() : 0) == 2;
}

os::Value CustomSetting::mutableDictionaryForExamData() {
    // The identifier is read once, so IMEI and SERIAL hold the same value. An unknown model name
    // becomes an empty string, which keeps its key in the result.
    const std::string uuid = CustomUtil::getOpenUUID();
    return {{"IMEI", uuid},
            {"SERIAL", uuid},
            {"DEVICE_NAME", CustomUtil::getMachRawName()},
            {"MODEL_NAME", CustomUtil::getModelName().value_or("")}};
}

void CustomSetting::pushServiceSetEmail(const std::optional<std::string>& email) {
    // A missing address is passed on as an empty string, the same as an empty one.
    services::PushClient::shared().setEmail(email.value_or(""));
}

void CustomSetting::showFrame_title_sender(gfx::Rect frame, const std::string& title,
                                           const ui::View* sender) {
    // The pointer is tested first because typeid needs the object itself. The name it yields
    // depends on the compiler and may not match the source spelling.
    const std::string prefix = sender ? os::format("%@ - ", typeid(*sender).name()) : std::string();
    const std::string text =
        os::format("%s%s = %.2f, %.2f, %.2f, %.2f\n", prefix.c_str(), title.c_str(), frame.x(),
                   frame.y(), frame.width(), frame.height());
    std::fputs(text.c_str(), stdout);
    // The text is passed as an argument and not as the format, so a percent sign in the title is
    // not read as a placeholder.
    showInfoOnMonitorWithFormat("%@", text);
}
