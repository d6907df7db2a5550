/*
 * Builds the console's menu pages from a state snapshot and changes nothing itself.
 * ConsoleMenu::page() chooses a builder by number, and the builder returns a heading with button
 * titles in order. Where a title depends on a flag, it names what the button will do, not how
 * things stand now. The state decides which optional buttons and details appear, so a page has to
 * be built again after a change.
 */
#include "console/ConsoleMenu.h"

#include "os/Format.h"

namespace {

ConsoleMenuPage mainPage(const ConsoleMenuState& s) {
    ConsoleMenuPage page;
    page.title = "Welcome, administrator. Choose a command.";
    page.buttons = {"More",      "More Switch", "More Exam",   "More Server",
                    "Reset App", "Check UI",    "Command Line"};
    if (!s.topTool1.empty()) page.buttons.push_back(s.topTool1);
    if (!s.topTool2.empty()) page.buttons.push_back(s.topTool2);
    // The commands of the screen on top come last, after the fixed buttons and any top tools;
    // without such a screen the pointer or optional is empty and is not read.
    if (s.topScreenCommands) {
        page.buttons.insert(page.buttons.end(), s.topScreenCommands->begin(),
                            s.topScreenCommands->end());
    }
    return page;
}

ConsoleMenuPage morePage(const ConsoleMenuState& s) {
    ConsoleMenuPage page;
    page.title = "Setting Options";
    page.buttons = {"Full Screen",      "Show Crash Log",  "Clean Crash Log",
                    "Crash Test",       "Add Information", "Clear Information",
                    "Send Information", "Change Language", "Monitor Tips"};
    page.buttons.push_back(s.monitorLabelHidden ? "Show Monitor Label" : "Hide Monitor Label");
    page.buttons.insert(page.buttons.end(), {"Test", "Test2", "Set First Top Tool"});
    // The second tool can be set only once there is a first one.
    if (!s.topTool1.empty()) page.buttons.push_back("Set Second Top Tool");
    return page;
}

ConsoleMenuPage switchPage(const ConsoleMenuState& s) {
    auto pick = [](bool value, const char* yes, const char* no) {
        return std::string(value ? yes : no);
    };
    ConsoleMenuPage page;
    page.title = "Switch Setting Options";
    // The first text of each pair is used when the flag is true, so an administrator sees "Log Out
    // Administrator". The limit flag reads the other way round: true means the limit is ignored,
    // so the button offers "Pro Test Limit On".
    page.buttons = {
        pick(s.isAdministrator, "Log Out Administrator", "Log In Administrator"),
        pick(s.isExamItemAssignedDirectly, "Change Test Item As Default",
             "Change Test Item As Testing"),
        pick(s.isMonitoringServer, "Stop Monitoring Server Reply", "Start Monitoring Server Reply"),
        pick(s.isMonitoringDatabase, "Stop Monitoring Database", "Start Monitoring Database"),
        pick(s.hasRepairFunction, "Turn Off Repair Function", "Turn On Repair Function"),
        pick(s.hasInsuranceFunction, "Turn Off Insurance Function", "Turn On Insurance Function"),
        pick(s.showingInfoPaused, "Resume Showing Info", "Pause Showing Info"),
        pick(s.ignoreProfessionalTestLimit, "Pro Test Limit On", "Pro Test Limit Off"),
        "Reset Privacy Terms",
    };
    return page;
}

ConsoleMenuPage serverPage(const ConsoleMenuState& s) {
    ConsoleMenuPage page;
    page.title = os::format("Setting Options\nCurrent Tarnex URL = %@\nCurrent Home URL path = %@",
                            s.tarnexURL, s.tarnexHomeURLPath);
    // The info line appears when at least one value is present. That also guarantees that a part
    // has been appended before the trailing separator is cut off below.
    if (s.memberID || s.memberEmail || s.memberToken) {
        std::string info = "\nTarnex Info: ";
        if (s.memberID) info += os::format("ID = %@, ", *s.memberID);
        if (s.memberEmail) info += os::format("Email = %@, ", *s.memberEmail);
        if (s.memberToken)
            info += os::format("Token = %@, ", ConsoleMenu::maskedToken(*s.memberToken));
        // Each part ends in a comma and a space, and the last pair is removed here: "ID = 7, "
        // becomes "ID = 7".
        info.resize(info.size() - 2);
        page.title += info;
    }
    page.buttons = {"Change Tarnex Server", "Change Home Path",     "WebView Request",
                    "WebView Reload",       "Clear Tarnex Cookies", "Log Out Local Tarnex",
                    "API Results"};
    return page;
}

ConsoleMenuPage examPage(const ConsoleMenuState& s) {
    ConsoleMenuPage page;
    // The interval is held in seconds and shown in whole milliseconds, with any fraction cut off:
    // 0.25 gives 250 and 0.0015 gives 1.
    page.title = os::format("Setting Options\nCurrent monitor interval in millisecond = %d.",
                            static_cast<int64_t>(s.monitorTimeInterval * 1000));
    page.buttons = {"Show Scores And Info", "Show Test History", "Pass All Tests", "Fail All Tests",
                    "Initialize All Tests"};
    page.buttons.push_back(s.neverMonitor ? "Turn Monitor On" : "Turn Monitor Off");
    page.buttons.push_back("Change Monitor Interval");
    // Starting and stopping is offered only when the delegate can answer the monitor poll; the
    // on/off switch and the interval above do not depend on it.
    if (s.delegateAnswersTestMonitor)
        page.buttons.push_back(s.monitoring ? "Stop Monitoring" : "Start Monitoring");
    return page;
}

}  // namespace

// These numbers do not follow the order of the main page's buttons: "More Exam" stands before
// "More Server" there, yet the server page is 3 and the exam page 4. An unknown number gives no
// page, so the caller has to test the result.
std::optional<ConsoleMenuPage> ConsoleMenu::page(int number, const ConsoleMenuState& state) {
    switch (number) {
        case 0:
            return mainPage(state);
        case 1:
            return morePage(state);
        case 2:
            return switchPage(state);
        case 3:
            return serverPage(state);
        case 4:
            return examPage(state);
        default:
            return std::nullopt;
    }
}

std::string ConsoleMenu::maskedToken(const std::string& token) {
    // Enough of the start to tell two tokens apart, never enough to use one.
    constexpr size_t kShown = 4;
    // A token of up to eight characters shows none of them, as four would be half of it or more:
    // eight characters give "*** (8 characters)", while "abcdefghi" gives "abcd*** (9
    // characters)".
    if (token.size() <= kShown * 2) return os::format("*** (%d characters)", token.size());
    return os::format("%@*** (%d characters)", token.substr(0, kShown), token.size());
}
