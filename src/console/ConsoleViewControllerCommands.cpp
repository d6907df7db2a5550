// The console's menu pages, the dispatch of a chosen title, and the commands that act on the
// console, on administrator mode, on the test scores and on the settings object's switches.
#include <cctype>
#include <stdexcept>

#include "console/ConsoleMenu.h"
#include "console/ConsoleViewController.h"
#include "console/ConsoleViewControllerAlerts.h"
#include "core/CustomSetting.h"
#include "core/TestUtil.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "services/SecureStore.h"
#include "shell/CustomTabBarContainer.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Storyboard.h"
#include "ui/TabBarController.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::filesystem::path crashLogPath() {
    return os::Sandbox::shared().documents() / "crash.log";
}

// A stored member value: text in the user defaults (the token also in the secure store).
std::optional<std::string> storedMemberValue(const std::string& key) {
    // Only the token is looked up in the secure store, and a value found there wins. If there is
    // none, the lookup goes on to the user defaults like that of the other keys.
    if (key == "userToken") {
        if (auto secret = services::SecureStore::shared().get(key)) return secret;
    }
    const os::Value value = os::UserDefaults::standard().objectForKey(key);
    // An absent value is returned as nullopt and not as empty text, so the menu can tell "not
    // stored" from "stored but empty".
    if (value.is_null()) return std::nullopt;
    return os::stringValue(value);
}

}  // namespace

// --- Pages ---

ConsoleMenuState ConsoleViewController::menuState() const {
    // Collects what the menu pages depend on into one value, so that ConsoleMenu needs no access
    // to the console or the settings. It is taken anew for each sheet, and a page already open
    // does not follow later changes.
    const auto& settings = CustomSetting::sharedInstance();
    ConsoleMenuState state;
    state.topTool1 = topTool1_;
    state.topTool2 = topTool2_;
    // If the screen on top implements the command delegate, its own commands are added to the
    // menu. A title of this kind comes back through the last branch of runCommand.
    if (auto top = topViewController()) {
        if (auto screen =
                std::dynamic_pointer_cast<ConsoleViewControllerAddtionalCommandDelegate>(top))
            state.topScreenCommands = screen->consoleCommands();
    }
    // A label that does not exist counts as hidden.
    state.monitorLabelHidden = !monitorLabel_ || monitorLabel_->isHidden();
    state.isAdministrator = settings.isAdministrator();
    state.isExamItemAssignedDirectly = settings.isExamItemAssignedDirectly();
    state.isMonitoringServer = settings.isMonitoringServer();
    state.isMonitoringDatabase = settings.isMonitoringDatabase();
    state.hasRepairFunction = settings.hasRepairFunction();
    state.hasInsuranceFunction = settings.hasInsuranceFunction();
    state.showingInfoPaused = isShowingInfoPaused();
    state.ignoreProfessionalTestLimit = settings.ignoreProfessionalTestLimit();
    state.tarnexURL = settings.tarnexURL();
    state.tarnexHomeURLPath = settings.tarnexHomeURLPath();
    state.memberID = storedMemberValue("UserDefaultTarnexMemberID");
    state.memberEmail = storedMemberValue("UserDefaultTarnexMemberEmail");
    state.memberToken = storedMemberValue("userToken");
    state.monitorTimeInterval = monitorTimeInterval_;
    state.neverMonitor = neverMonitor_;
    state.delegateAnswersTestMonitor = delegate() != nullptr;
    state.monitoring = monitoring_;
    return state;
}

void ConsoleViewController::showSetting() {
    showSettingActiveSheetWithPage(0);
}

// --- Dispatch ---

void ConsoleViewController::actionSheet_clickedButtonAtIndex(ui::ActionSheet& sheet, long index) {
    // The console can be the delegate of other sheets too, so only those marked by
    // showSettingActiveSheetWithPage are treated as menus.
    if (sheet.tag() != ConsoleMenu::kSheetTag) return;
    // An index outside the buttons, such as a negative one, is turned into an empty title instead
    // of being looked up. The empty title matches none of the console's own commands.
    const bool inRange = index >= 0 && index < sheet.numberOfButtons();
    runCommand(inRange ? sheet.buttonTitleAtIndex(index) : std::string());
}

// Commands are identified by their button title, and the first matching branch wins. Fixed titles
// are compared whole, while several switches are matched by a part of the title, so the words
// around it can vary with the switch's state. A screen's own command must avoid these titles and
// fragments, or the console will take it and the screen will not receive it.
void ConsoleViewController::runCommand(const std::string& title) {
    auto& settings = CustomSetting::sharedInstance();
    if (title == "Full Screen") {
        toFullHeight();
    } else if (title == "Show Scores And Info") {
        showScoreArray();
    } else if (title == "Pass All Tests") {
        passAllTests();
    } else if (title == "Fail All Tests") {
        failAllTests();
    } else if (title == "Initialize All Tests") {
        initializeAllTests();
    } else if (title == "Send Information") {
        sendInformation();
    } else if (title == "Add Information") {
        addInformationManually();
    } else if (title == "Clear Information") {
        clearInformation();
    } else if (title == "Change Monitor Interval") {
        changeMonitorInterval();
    } else if (title == "Change Language") {
        changeLanguage();
    } else if (title == "Clean Crash Log") {
        cleanCrashLog();
    } else if (title == "Show Crash Log") {
        showCrashLog();
    } else if (title == "Command Line") {
        commandLine();
    } else if (title == "WebView Request") {
        webviewRequest();
    } else if (title == "WebView Reload") {
        webviewReload();
    } else if (title == "Check UI") {
        checkUI();
    } else if (title == "Reset App") {
        reloadObjects();
    } else if (title == "API Results") {
        showAPIResults();
    } else if (title == "Reset Privacy Terms") {
        // Removing the stored agreement changes nothing on the current screen, which is why the
        // message asks for a restart.
        os::UserDefaults::standard().removeObjectForKey("UserDefaultPrivacyTermsHasBeenAgreed");
        ConsoleAlerts::warnWithMessage("To read privacy terms, please restart App.");
    } else if (title == "Clear Tarnex Cookies") {
        clearTarnexCookies();
    } else if (title == "Set First Top Tool") {
        setTopTool(1);
    } else if (title == "Set Second Top Tool") {
        setTopTool(2);
    } else if (title == "Monitor Tips") {
        showTips();
    } else if (title == "More Switch") {
        showSettingActiveSheetWithPage(2);
    } else if (title == "More Exam") {
        showSettingActiveSheetWithPage(4);
    } else if (title == "More") {
        showSettingActiveSheetWithPage(1);
    } else if (title == "More Server") {
        showSettingActiveSheetWithPage(3);
    } else if (title == "Change Tarnex Server") {
        changeTarnexServer();
    } else if (title == "Change Home Path") {
        changeTarnexHomeURLPath();
    } else if (title == "Log Out Local Tarnex") {
        logOutLocalTarnexAccount();
    } else if (title == "Stop Monitoring" || title == "Start Monitoring") {
        // Without a delegate neither command does anything. With one, the actual state decides and
        // not the title, so a sheet opened before the state changed still toggles from the present
        // state.
        if (delegate()) {
            if (monitoring_)
                stopMonitoring();
            else
                startMonitoring();
        }
    } else if (title == "Turn Monitor Off" || title == "Turn Monitor On") {
        switchNeverMonitor();
    } else if (title == "Stop Monitoring Server Reply" ||
               title == "Start Monitoring Server Reply") {
        settings.setIsMonitoringServer(!settings.isMonitoringServer());
    } else if (contains(title, "Monitoring Database")) {
        settings.setIsMonitoringDatabase(!settings.isMonitoringDatabase());
    } else if (beginsWith(title, "Change Test Item")) {
        // The order matters: the switch is flipped first, then the catalogue is rebuilt under the
        // new setting, and only then are the screens recreated, so they start from the new
        // catalogue.
        settings.setIsExamItemAssignedDirectly(!settings.isExamItemAssignedDirectly());
        ConsoleAlerts::rebuildTestCatalogue();
        reloadObjects();
    } else if (contains(title, "Repair Function")) {
        // The configuration is required only for switching on. A function that is already on can
        // be switched off without one.
        if (!settings.hasRepairFunction() && settings.repairConfig().is_null()) {
            ConsoleAlerts::warnWithMessage(
                "Repair function can only be turned on only if server returns necessary config.");
        } else {
            settings.setHasRepairFunction(!settings.hasRepairFunction());
            // Marks the test menu items for another check, since the change of the switch alone
            // does not tell the menu. The insurance branch does the same.
            settings.setNeedToCheckTestMenuItems(true);
        }
    } else if (contains(title, "Insurance Function")) {
        if (!settings.hasInsuranceFunction() && settings.insuranceConfig().is_null()) {
            ConsoleAlerts::warnWithMessage(
                "Insurance function can only be turned on only if server returns necessary "
                "config.");
        } else {
            settings.setHasInsuranceFunction(!settings.hasInsuranceFunction());
            settings.setNeedToCheckTestMenuItems(true);
        }
    } else if (title == "Resume Showing Info" || title == "Pause Showing Info") {
        switchShowingInfoPaused();
    } else if (title == "Log Out Administrator" || title == "Log In Administrator") {
        logoutAdministrator();
    } else if (contains(title, "Pro Test Limit")) {
        settings.setIgnoreProfessionalTestLimit(!settings.ignoreProfessionalTestLimit());
    } else if (title == "Crash Test") {
        // Nothing catches it: the crash handler records and reports it, and the process ends.
        throw std::runtime_error("Crash test from the administrator console");
    } else if (title == "Test") {
        testMethod();
    } else if (title == "Test2") {
        // Nothing.
    } else if (contains(title, "Monitor Label")) {
        if (monitorLabel_) monitorLabel_->setHidden(!monitorLabel_->isHidden());
    } else if (title == "Show Test History") {
        showTestHistories();
    } else {
        // Any title not handled above belongs to the screen on top, if that screen takes commands.
        // It is looked up again now, so the command goes to the screen on top at the time of the
        // choice and not to the one that was there when the menu opened.
        auto top = topViewController();
        auto screen = std::dynamic_pointer_cast<ConsoleViewControllerAddtionalCommandDelegate>(top);
        if (!screen) return;
        // The screen runs it after the sheet has finished its own handling.
        os::Queue::main().async([screen, title] { screen->runConsoleCommand(title); });
    }
}

// --- The screen on top ---

std::shared_ptr<ui::ViewController> ConsoleViewController::topViewController() const {
    // Finds the screen in two passes: first down through navigation, tab bar and launch
    // containers, then along the chain of presented controllers. Without a window or a root
    // controller the result is null, which callers must check.
    ui::Window* window = applicationWindow();
    std::shared_ptr<ui::ViewController> current = window ? window->rootViewController() : nullptr;
    while (current) {
        std::shared_ptr<ui::ViewController> child;
        if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(current))
            child = navigation->topViewController();
        else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(current))
            child = tabs->selectedViewController();
        else if (auto container = std::dynamic_pointer_cast<CustomTabBarContainer>(current))
            // The launch's tab container shows its tab's screen as a tab bar controller does.
            child = container->currentViewController();
        else
            break;
        // A container without a child is itself the result, so an empty navigation controller does
        // not turn into null.
        if (!child) break;
        current = child;
    }
    while (current) {
        auto presented = current->presentedViewController();
        // The walk stops below an alert, so the screen that offered its commands to the menu is
        // still found while an alert or one of the console's sheets is open.
        if (!presented || ConsoleAlerts::isAlertController(*presented)) break;
        current = presented;
    }
    return current;
}

// Unlike topViewController, this search follows a presented controller before looking into
// containers, does so again at each level, and does not stop at alerts. A container without a
// child gives null here. testMethod uses it to print the class of the controller it finds.
std::shared_ptr<ui::ViewController> ConsoleViewController::topViewControllerOf(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return nullptr;
    if (auto presented = controller->presentedViewController())
        return topViewControllerOf(presented);
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller))
        return topViewControllerOf(tabs->selectedViewController());
    if (auto container = std::dynamic_pointer_cast<CustomTabBarContainer>(controller))
        return topViewControllerOf(container->currentViewController());
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller))
        return topViewControllerOf(navigation->topViewController());
    return controller;
}

void ConsoleViewController::reloadObjects() {
    auto storyboard = ui::Storyboard::storyboardWithName("Main");
    auto initial = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    ui::Window* window = applicationWindow();
    // The root is replaced only if both the storyboard's first controller and the window exist;
    // otherwise the current screens remain.
    if (initial && window) window->setRootViewController(initial);
    std::weak_ptr<ConsoleViewController> weak =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    // After a second the console is raised above the new root. The weak pointer lets the console
    // go away during the wait.
    os::Queue::main().after(1.0, [weak] {
        if (auto self = weak.lock()) self->bringToFront();
    });
}

// --- Small commands ---

bool ConsoleViewController::isStringNumeric(const std::optional<std::string>& text) {
    // Accepts optional leading spaces, a sign, digits with at most one point, and an exponent, and
    // requires the whole text to be used up. " -1.5e3", "5." and ".5" pass, while "", ".", "12a"
    // and "5 " with its trailing space fail.
    if (!text) return false;
    const std::string& s = *text;
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // Digits before and after the point are counted together, so either side may be empty but not
    // both. This rejects a lone sign or point.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t exponent = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++exponent;
        // The exponent is taken only if it has digits. For "1e" the index stays on the 'e', so the
        // final comparison fails.
        if (exponent > 0) i = j;
    }
    return i == s.size();
}

void ConsoleViewController::actionBeforeTermination() {
    auto& defaults = os::UserDefaults::standard();
    // The top tools are changed only in memory by setTopTool and are written to the user defaults
    // here, so this has to run before the app ends for a change to be kept.
    defaults.setString(kTopTool1Key, topTool1_);
    defaults.setString(kTopTool2Key, topTool2_);
}

void ConsoleViewController::testMethod() {
    ui::Window* window = applicationWindow();
    auto top = topViewControllerOf(window ? window->rootViewController() : nullptr);
    addInformation(top ? top->className() : "(null)");
}

void ConsoleViewController::showCrashLog() {
    const auto path = crashLogPath();
    // Without a log file the command ends silently, unlike cleanCrashLog, which reports it.
    if (!os::file::exists(path)) return;
    // The newest stacks.
    constexpr size_t kCrashLogLimit = 1024 * 1024;
    // At most one mebibyte is read, and a longer file loses its beginning instead of its end. If
    // reading fails, the heading is shown with no text after it.
    const std::string text =
        os::file::read(path, kCrashLogLimit, os::file::Oversize::KeepEnd).value_or(std::string());
    CustomSetting::showInfoForciblyOnMonitor(os::format("Showing crash log\n%@", text));
}

void ConsoleViewController::cleanCrashLog() {
    const auto path = crashLogPath();
    if (os::file::exists(path)) {
        os::file::remove(path);
        // An empty file is put in place of the removed one, so the log still exists afterwards:
        // showing it gives just the heading, and cleaning it again reports success.
        os::file::writeAtomically(path, "");
        CustomSetting::showInfoForciblyOnMonitor("Crash log is cleaned.");
    } else {
        CustomSetting::showInfoForciblyOnMonitor("Crash log isn't found.");
    }
}

// --- Scores ---

void ConsoleViewController::showScoreArray() {
    // The text starts with a line break so that the "//" added at the end stands on a line of its
    // own above the list. A test with id 5 and score 80 is written as "ID:05, Score:080" followed
    // by its name.
    std::string text = "\nTest Items :\n";
    for (const auto& [id, score] : CustomSetting::supportedTestScores())
        text += os::format("ID:%02d, Score:%03d, Name:%@\n", id, score, TestUtil::getTestName(id));
    CustomSetting::showInfoForciblyOnMonitor(os::format("//%@", text));
}

// The shared step of the three commands below, which set 100 for passed, 0 for failed and -1 for
// the initial state. It covers the supported tests only.
void ConsoleViewController::setScoreOfEnabledTests(int64_t score) {
    CustomSetting::setScoreOfSupportedTests(static_cast<CheckScore>(score));
    // Set after the scores, so a check list that refreshes because of this flag reads the new
    // values.
    CustomSetting::sharedInstance().setNeedToRefreshCheckList(true);
}

void ConsoleViewController::passAllTests() {
    setScoreOfEnabledTests(100);
}

void ConsoleViewController::failAllTests() {
    setScoreOfEnabledTests(0);
}

void ConsoleViewController::initializeAllTests() {
    setScoreOfEnabledTests(-1);
}
