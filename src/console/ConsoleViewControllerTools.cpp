// The console's server, web and inspection tools: server and home-path switches, the local partner
// account and the maker server's cookies, the view inspector and the command line.
#include <sstream>

#include "console/ConsoleDeployment.h"
#include "console/ConsoleScreenHooks.h"
#include "console/ConsoleViewController.h"
#include "console/CustomSettingKeyValues.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "net/CookieStore.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "services/SecureStore.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HomeWebPage.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/WebView.h"

namespace {

// An empty part is found in every text, so callers pass a fixed, non-empty phrase.
bool containsText(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs of blanks and blanks at either end give no empty parts, so a caller can check its argument
// count by size alone: "a  b " gives a and b. Just the space character splits; a tab stays inside
// its part.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == ' ') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part may have no blank after it to close it, so it is added here.
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string joinedWith(const std::vector<std::string>& list, const std::string& separator) {
    std::string out;
    // The separator goes in front of each entry but the first: a and b with a comma give "a,b",
    // and an empty list gives an empty string.
    for (size_t i = 0; i < list.size(); ++i) out += (i ? separator : "") + list[i];
    return out;
}

// The partner base URL on the Taiwan hosts, as the settings object's set-up switches it.
std::string onTaiwanHost(std::string url) {
    const std::pair<std::string, std::string> swaps[] = {
        {Deployment::string("tarnexTestPrefix"), Deployment::string("tarnexTaiwanTestPrefix")},
        {Deployment::string("tarnexProductionPrefix"),
         Deployment::string("tarnexTaiwanProductionPrefix")},
    };
    // An empty prefix would match every URL, so such a pair is skipped. rfind with start 0 looks
    // at position 0 alone, which makes it a prefix test; the text behind the prefix is kept. The
    // loop does not stop at a match, so the production pair is tested against the result of the
    // test pair.
    for (const auto& [from, to] : swaps) {
        if (!from.empty() && url.rfind(from, 0) == 0) url = to + url.substr(from.size());
    }
    return url;
}

// Text of a value as the console shows it.
std::string compactDescription(const os::Value& value) {
    // Strings are returned as they stand, without the quotes of JSON text; other kinds take the
    // form that dump() gives them.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// --- Home web page screen and tabs ---

namespace {

// The tab screens of the window's root: the tab container's or the tab bar controller's.
std::vector<std::shared_ptr<ui::ViewController>> rootTabs() {
    ui::Window* window = ConsoleViewController::applicationWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // A cast of a null root gives null, so a missing window or root falls through both tests to
    // the empty list, as does a root of another type.
    if (auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(root))
        return tabs->viewControllers();
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root))
        return tabs->viewControllers();
    return {};
}

// Knows the same two root types as rootTabs() and does nothing for another root. The index is
// passed on without a check against the number of tabs.
void selectRootTab(size_t index) {
    ui::Window* window = ConsoleViewController::applicationWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(root))
        tabs->setSelectedIndex(static_cast<int64_t>(index));
    else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root))
        tabs->setSelectedIndex(index);
}

// The first view controller of the first tab (the home web page screen under the tab shells).
std::shared_ptr<ui::ViewController> firstTabScreen() {
    // Takes the bottom of the navigation stack, not the screen on show, so the result stays the
    // same when other screens are pushed on top. Null stands for no tabs, a null first tab or an
    // empty stack.
    auto tabs = rootTabs();
    if (tabs.empty() || !tabs.front()) return nullptr;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tabs.front())) {
        const auto& stack = navigation->viewControllers();
        return stack.empty() ? nullptr : stack.front();
    }
    return tabs.front();
}

}  // namespace

// --- Servers and the partner account ---

void ConsoleViewController::applyTarnexServerChoice(const std::string& title) {
    // The settings object must already hold the chosen URL, because the title is used only to
    // recognise Reset.
    auto& settings = CustomSetting::sharedInstance();
    // The host is exchanged before the saves below, so that the stored URL and the message both
    // carry the Taiwan host.
    if (CustomUtil::getLang() == "hant") settings.setTarnexURL(onTaiwanHost(settings.tarnexURL()));
    auto& defaults = os::UserDefaults::standard();
    defaults.setString("UserDefaultTarnexURL", settings.tarnexURL());
    defaults.setString("UserDefaultATMURL", settings.atmServerURL());
    // The removal has to follow the setString call above, which has just written this key; done
    // earlier, Reset would leave the URL stored.
    if (title == "Reset") defaults.removeObjectForKey("UserDefaultTarnexURL");
    CustomSetting::showInfoOnMonitorWithType_format(4, "Change Tarnex server to %@",
                                                    settings.tarnexURL());
    // The cast gives null when the first tab's screen is missing or of another type. The price
    // request is then left out, but the switch itself is complete by this point.
    if (auto home = std::dynamic_pointer_cast<ConsoleHomeWebPage>(firstTabScreen()))
        home->apiGetAMTPrice();
}

void ConsoleViewController::applyTarnexHomeURLPath() {
    // Works from the path already set on the settings object. If the first tab's screen is not a
    // HomeWebPage, the path is still stored and reported, just without a reload.
    const std::string path = CustomSetting::sharedInstance().tarnexHomeURLPath();
    os::UserDefaults::standard().setString("UserDefaultTarnexHomeURLPath", path);
    CustomSetting::showInfoOnMonitorWithType_format(4, "Change Tarnex home URL path to %@", path);
    if (auto home = std::dynamic_pointer_cast<HomeWebPage>(firstTabScreen()))
        home->loadWebRequest();
}

void ConsoleViewController::logOutLocalTarnexAccount() {
    CustomSetting::showInfoOnMonitorWithType_info(
        4,
        "Local Tarnex Account logged out. This is used for repair function. You must log in via "
        "web view again to collect these properties.");
    auto& defaults = os::UserDefaults::standard();
    // userToken is removed here and from the secure store below, because clearing one place leaves
    // whatever the other holds. Web cookies are not touched; clearTarnexCookies() deals with
    // those.
    for (const char* key : {"UserDefaultTarnexMemberID", "UserDefaultTarnexMemberEmail",
                            "userToken", "UserDefaultTarnexMemberLoginStatus"}) {
        defaults.removeObjectForKey(key);
    }
    services::SecureStore::shared().remove("userToken");
}

void ConsoleViewController::clearTarnexCookies() {
    // The partner service's cookies, as the command's name says.
    auto& cookies = net::CookieStore::shared();
    // The lookup uses the URL set at the moment of the call. After a server switch it is therefore
    // the new server's cookies that go, while cookies that match only the former URL stay.
    for (const auto& cookie : cookies.cookiesForURL(CustomSetting::sharedInstance().tarnexURL()))
        cookies.deleteCookie(cookie);
}

// --- Web views ---

std::shared_ptr<ui::WebView> ConsoleViewController::getWebViewForViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
    // A screen must be a ConsoleWebViewScreen for the console to reach its web view. A null
    // controller also gives null, so callers can pass topViewController() or firstTabScreen()
    // without a test.
    auto screen = std::dynamic_pointer_cast<ConsoleWebViewScreen>(controller);
    return screen ? screen->webView() : nullptr;
}

// Looks at the first tab's screen without selecting that tab, unlike webViewForWebCommands().
std::shared_ptr<ui::WebView> ConsoleViewController::getTabBarControllerWebView() {
    return getWebViewForViewController(firstTabScreen());
}

// The top screen's own web view is preferred, and the tabs then stay as they are. Otherwise the
// first tab is selected, so that the page the command acts on comes into view. The tab changes
// even if its screen has no web view; the result is then null, which callers must test for.
std::shared_ptr<ui::WebView> ConsoleViewController::webViewForWebCommands() {
    if (auto web = getWebViewForViewController(topViewController())) return web;
    auto home = firstTabScreen();
    selectRootTab(0);
    return getWebViewForViewController(home);
}

void ConsoleViewController::loadWebViewRequest(const std::string& typed) {
    auto web = webViewForWebCommands();
    if (!web) return;
    const std::string url = containsText(typed, "://") ? typed : "https://" + typed;
    // The default cache policy and a 10-second limit.
    web->loadRequest(ui::URLRequest::get(url, 10));
}

void ConsoleViewController::webviewReload() {
    // The lookup can switch to the first tab, so a reload may change the tab on show.
    if (auto web = webViewForWebCommands()) web->reload();
}

// --- View inspector ---

void ConsoleViewController::checkUI() {
    auto top = topViewController();
    auto view = top ? top->view() : nullptr;
    if (!view) return;
    // Works as a switch: if the top view is listed in viewContainer_, the screen is coloured now.
    // The list holds weak pointers, and since view is not null here, an entry whose view is gone
    // locks to null and cannot match.
    const bool colored = std::any_of(viewContainer_.begin(), viewContainer_.end(),
                                     [&](const auto& weak) { return weak.lock() == view; });
    if (colored) {
        // The walk reads the saved colours, so the lists are cleared only after it. Clearing is
        // still needed, because the walk keeps the entries of views that had no background and
        // never reaches views that have left the tree.
        checkUIForView_depth_colorized(view, 0, false);
        viewContainer_.clear();
        originalColorOfViews_.clear();
    } else {
        checkUIForView_depth_colorized(view, 0, true);
    }
}

// Handles a view before its subviews and logs it both when colouring and when restoring.
// viewContainer_ and originalColorOfViews_ run in parallel: the same index means the same view, so
// additions and removals must touch both. depth must not be negative, because it serves as a dash
// count and a palette index; checkUI() starts it at 0.
void ConsoleViewController::checkUIForView_depth_colorized(const std::shared_ptr<ui::View>& view,
                                                           int depth, bool colorize) {
    if (!view) return;
    // Built once, on the first call. The components move in steps of a quarter: step 0 gives (0.4,
    // 0.75, 1, 0.8), step 2 gives (0.7, 0.375, 0.5, 0.8) and step 4 gives (1, 0, 0, 0.8).
    static const std::vector<gfx::Color> palette = [] {
        std::vector<gfx::Color> colors;
        for (int i = 0; i < 5; ++i) {
            const double x = i * 0.25;
            colors.emplace_back(0.4 + 0.6 * x, 0.75 - 0.75 * x, 1 - x, 0.8);
        }
        return colors;
    }();
    // One dash per level, so a view two levels below the top is written as two dashes and its
    // class name.
    const std::string line = std::string(static_cast<size_t>(depth), '-') + view->className();
    os::SystemLog::shared().write(line);
    CustomSetting::showInfoOnMonitorWithType_info(5, line);

    // A button counts as empty only if it has no title text, no image for the normal state and no
    // subviews. The return comes before the list lookup, so such a button is neither painted nor
    // recorded.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
        const auto title = button->title(ui::ControlState::Normal);
        if ((!title || title->empty()) && !button->image(ui::ControlState::Normal) &&
            button->subviews().empty()) {
            os::SystemLog::shared().write("Skip empty button.");
            CustomSetting::showInfoOnMonitorWithType_info(5, "Skip empty button.");
            return;
        }
    }

    auto index = std::find_if(viewContainer_.begin(), viewContainer_.end(),
                              [&](const auto& weak) { return weak.lock() == view; });
    if (colorize) {
        // The background is recorded only on the first visit, before it is painted over. A second
        // record would take a palette colour for the original.
        if (index == viewContainer_.end()) {
            viewContainer_.push_back(view);
            originalColorOfViews_.push_back(view->backgroundColor());
        }
        // The palette repeats after five levels: depth 7 uses entry 7 % 5 = 2.
        view->setBackgroundColor(palette[static_cast<size_t>(depth) % palette.size()]);
    } else if (index != viewContainer_.end()) {
        const size_t at = static_cast<size_t>(index - viewContainer_.begin());
        // A view that had no background gets none back, and its entry stays until checkUI() clears
        // the lists. In the other case the colour is set before the erase, which would remove it,
        // and both lists lose the same index so that they stay aligned.
        if (!originalColorOfViews_[at]) {
            view->setBackgroundColor(std::nullopt);
        } else {
            view->setBackgroundColor(originalColorOfViews_[at]);
            viewContainer_.erase(viewContainer_.begin() + static_cast<std::ptrdiff_t>(at));
            originalColorOfViews_.erase(originalColorOfViews_.begin() +
                                        static_cast<std::ptrdiff_t>(at));
        }
    }
    // This is a copy, so the loop does not depend on the view's own list while the children are
    // handled.
    const auto subviews = view->subviews();
    for (const auto& subview : subviews)
        checkUIForView_depth_colorized(subview, depth + 1, colorize);
}

// --- Command line ---

std::vector<std::string> ConsoleViewController::settableCustomSettingStringProperties() {
    // The key table accepts writes to more properties than these; it is this list and the two
    // below that narrow what the set command may change.
    return {"tarnexURL", "homeURLPath"};
}

std::vector<std::string> ConsoleViewController::settableCustomSettingNumberProperties() {
    return {""};
}

std::vector<std::string> ConsoleViewController::settableCustomSettingBooleanProperties() {
    return {"hasRepairFunction"};
}

// The result is empty for a key that is not in the table and also for a property that has no value
// at present, so the caller cannot tell the two apart.
std::optional<os::Value> ConsoleViewController::tryGettingValueOfCustomSetting(
    const std::string& key) {
    return CustomSettingKeyValues::valueForKey(key);
}

// Takes the key first, while the call below takes the value first. The settable lists are not
// consulted here; runCommandLine() does that before it calls.
bool ConsoleViewController::trySettingValueOfCustomSetting_value(const std::string& key,
                                                                 const os::Value& value) {
    return CustomSettingKeyValues::setValue_forKey(value, key);
}

// The branches are tried in order and the first match wins. "openurl:" must begin the line and is
// tested first, so a URL that happens to contain a word such as settable is still opened. A line
// that matches no branch is ignored without a message.
void ConsoleViewController::runCommandLine(const std::string& line) {
    auto in = [](const std::vector<std::string>& list, const std::string& key) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    if (line.rfind("openurl:", 0) == 0) {
        // "openurl:" is 8 characters long; all that follows it, blanks included, is the URL.
        const std::string url = line.substr(8);
        ui::Application::shared().openURL(url);
        addInformation(os::format("Open url:\n%@", url));
    } else if (containsText(line, "settable")) {
        CustomSetting::showInfoOnMonitorWithType_format(
            4, "Settable properties of cs (string):\n%@",
            joinedWith(settableCustomSettingStringProperties(), ","));
        CustomSetting::showInfoOnMonitorWithType_format(
            4, "Settable properties of cs (number):\n%@",
            joinedWith(settableCustomSettingNumberProperties(), ","));
        CustomSetting::showInfoOnMonitorWithType_format(
            4, "Settable properties of cs (bool):\n%@",
            joinedWith(settableCustomSettingBooleanProperties(), ","));
    } else if (containsText(line, "set volume ")) {
        // The phrase was found in the line, so the line has at least its 11 characters and
        // substr() cannot throw.
        const auto arguments = splitAtBlanks(line.substr(std::string("set volume ").size()));
        if (arguments.size() != 1 || !CustomUtil::isNumeric(arguments[0])) return;
        // Values outside the range are moved to its nearer end, so 1.7 becomes 1.0. The message
        // rounds to two places, but the setter gets the full value: 0.456 is shown as 0.46.
        const double volume = std::clamp(os::doubleValueOf(arguments[0]), 0.0, 1.0);
        CustomSetting::showInfoOnMonitorWithType_format(4, "Set volume to %.2f", volume);
        CustomUtil::setAudioVolume(static_cast<float>(volume));
    } else if (containsText(line, "set cs ")) {
        // Needs exactly a key and a value, as in "set cs hasRepairFunction 1". A value with a
        // blank inside makes three parts and ends the command without a message.
        const auto arguments = splitAtBlanks(line.substr(std::string("set cs ").size()));
        if (arguments.size() != 2) return;
        const std::string& key = arguments[0];
        const std::string& text = arguments[1];
        // Tested before the lists, to tell an unknown key from one that exists but may not be
        // changed: isMember passes here and ends in the last else.
        if (!tryGettingValueOfCustomSetting(key)) {
            CustomSetting::showInfoOnMonitorWithType_format(4, "No such key, %@.", key);
            return;
        }
        bool set = false;
        if (in(settableCustomSettingStringProperties(), key)) {
            set = trySettingValueOfCustomSetting_value(key, text);
        } else if (in(settableCustomSettingNumberProperties(), key)) {
            if (!CustomUtil::isNumeric(text)) {
                CustomSetting::showInfoOnMonitorWithType_format(4, "Property, %@ is a number.",
                                                                key);
                return;
            }
            set = trySettingValueOfCustomSetting_value(key, os::doubleValueOf(text));
        } else if (in(settableCustomSettingBooleanProperties(), key)) {
            // A boolean is typed as a number: 0 gives false, and another number, such as 2, gives
            // true.
            if (!CustomUtil::isNumeric(text)) {
                CustomSetting::showInfoOnMonitorWithType_format(4, "Property, %@ is a boolean.",
                                                                key);
                return;
            }
            set = trySettingValueOfCustomSetting_value(key, os::doubleValueOf(text) != 0);
        } else {
            CustomSetting::showInfoOnMonitorWithType_format(4, "%@ is not a settable property.",
                                                            key);
            return;
        }
        // Shown only if the table's setter took the value. The text is repeated as typed, so a
        // boolean set with 1 is reported as 1.
        if (set) CustomSetting::showInfoOnMonitorWithType_format(4, "Set %@ to %@", key, text);
    } else if (containsText(line, "get cs ")) {
        const auto arguments = splitAtBlanks(line.substr(std::string("get cs ").size()));
        if (arguments.size() != 1) return;
        const std::string& key = arguments[0];
        // Reading is not limited by the settable lists; a key from the table is shown as long as
        // it has a value.
        if (auto value = tryGettingValueOfCustomSetting(key)) {
            CustomSetting::showInfoOnMonitorWithType_format(4, "The value of %@: %@", key,
                                                            compactDescription(*value));
        } else {
            CustomSetting::showInfoOnMonitorWithType_format(4, "No such key, %@.", key);
        }
    }
}
