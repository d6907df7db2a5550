// The five menu pages as data: every page's title and commands, and what each depends on.
#include "console/ConsoleMenu.h"

#include <gtest/gtest.h>

namespace {

using Buttons = std::vector<std::string>;

// Turns a missing page into a list that no real page has, so a wrong page number shows up as a
// readable mismatch instead of an access to an empty result.
Buttons buttonsOf(int page, const ConsoleMenuState& state) {
    auto p = ConsoleMenu::page(page, state);
    return p ? p->buttons : Buttons{"<no page>"};
}

TEST(ConsoleMenuTest, MainPageListsItsCommandsThenTheTopToolsThenTheTopScreensCommands) {
    ConsoleMenuState state;
    const Buttons fixed = {"More",      "More Switch", "More Exam",   "More Server",
                           "Reset App", "Check UI",    "Command Line"};
    EXPECT_EQ(buttonsOf(0, state), fixed);
    EXPECT_FALSE(ConsoleMenu::page(0, state)->title.empty());

    // The second tool and the first screen command share a title on purpose of the check: the page
    // joins its parts in order and does not drop duplicates, so "Exam Settings" is expected twice.
    state.topTool1 = "Pass All Tests";
    state.topTool2 = "Exam Settings";
    state.topScreenCommands = Buttons{"Exam Settings", "Close Alert"};
    Buttons expected = fixed;
    expected.insert(expected.end(),
                    {"Pass All Tests", "Exam Settings", "Exam Settings", "Close Alert"});
    EXPECT_EQ(buttonsOf(0, state), expected);

    // An empty first tool is left out; the second still shows.
    state.topTool1.clear();
    state.topScreenCommands.reset();
    expected = fixed;
    expected.push_back("Exam Settings");
    EXPECT_EQ(buttonsOf(0, state), expected);
}

// The default state has the label hidden and no first tool, so the page offers to show the label
// and to set the first tool. Index 9 is the label's entry in the list above, and its title flips
// once the label is visible. The entry for the second tool comes last, and depends on a first tool
// being set.
TEST(ConsoleMenuTest, MorePageSwitchesTheLabelTitleAndOffersTheSecondToolAfterTheFirst) {
    ConsoleMenuState state;
    auto page = ConsoleMenu::page(1, state);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Setting Options");
    EXPECT_EQ(
        page->buttons,
        (Buttons{"Full Screen", "Show Crash Log", "Clean Crash Log", "Crash Test",
                 "Add Information", "Clear Information", "Send Information", "Change Language",
                 "Monitor Tips", "Show Monitor Label", "Test", "Test2", "Set First Top Tool"}));
    state.monitorLabelHidden = false;
    state.topTool1 = "Full Screen";
    const Buttons shown = buttonsOf(1, state);
    EXPECT_EQ(shown[9], "Hide Monitor Label");
    EXPECT_EQ(shown.back(), "Set Second Top Tool");
}

// A title tells what choosing it will do, not how things stand, so a feature that is on is listed
// as "Turn Off". The console dispatches by title, which makes these exact strings part of the
// behaviour.
TEST(ConsoleMenuTest, SwitchPageNamesTheChangeEachSwitchWouldMake) {
    ConsoleMenuState off;
    // Set by hand because this page should offer pausing; the other flags keep their defaults,
    // which the expected titles show to be off.
    off.showingInfoPaused = false;
    EXPECT_EQ(ConsoleMenu::page(2, off)->title, "Switch Setting Options");
    EXPECT_EQ(buttonsOf(2, off),
              (Buttons{"Log In Administrator", "Change Test Item As Testing",
                       "Start Monitoring Server Reply", "Start Monitoring Database",
                       "Turn On Repair Function", "Turn On Insurance Function",
                       "Pause Showing Info", "Pro Test Limit Off", "Reset Privacy Terms"}));
    ConsoleMenuState on;
    on.isAdministrator = on.isExamItemAssignedDirectly = on.isMonitoringServer = true;
    on.isMonitoringDatabase = on.hasRepairFunction = on.hasInsuranceFunction = true;
    // The last flag reads the other way round: it says that the limit is ignored, so when it is
    // true the offered change is to put the limit back on.
    on.showingInfoPaused = on.ignoreProfessionalTestLimit = true;
    EXPECT_EQ(buttonsOf(2, on),
              (Buttons{"Log Out Administrator", "Change Test Item As Default",
                       "Stop Monitoring Server Reply", "Stop Monitoring Database",
                       "Turn Off Repair Function", "Turn Off Insurance Function",
                       "Resume Showing Info", "Pro Test Limit On", "Reset Privacy Terms"}));
}

TEST(ConsoleMenuTest, ServerPageShowsTheAddressesAndTheMemberButNeverTheWholeToken) {
    ConsoleMenuState state;
    state.tarnexURL = "https://www.tarnex.example/";
    state.tarnexHomeURLPath = "app/phone/price";
    auto page = ConsoleMenu::page(3, state);
    ASSERT_TRUE(page);
    // The exact comparison also shows that without member data the title has no member line.
    EXPECT_EQ(page->title,
              "Setting Options\nCurrent Tarnex URL = https://www.tarnex.example/\nCurrent Home "
              "URL path = app/phone/price");
    EXPECT_EQ(page->buttons, (Buttons{"Change Tarnex Server", "Change Home Path", "WebView Request",
                                      "WebView Reload", "Clear Tarnex Cookies",
                                      "Log Out Local Tarnex", "API Results"}));

    state.memberID = "M-17";
    state.memberEmail = "amy@example.com";
    state.memberToken = "tok-5f1c2a9e8b7d6c5f";
    const std::string title = ConsoleMenu::page(3, state)->title;
    EXPECT_NE(title.find("\nTarnex Info: ID = M-17, Email = amy@example.com, Token = tok-***"),
              std::string::npos)
        << title;
    // The text searched for is the token without its first four characters, the part that masking
    // must hide.
    EXPECT_EQ(title.find("5f1c2a9e8b7d6c5f"), std::string::npos) << "the token is never shown";
    EXPECT_NE(title.back(), ' ') << "the trailing comma and blank go";
    EXPECT_NE(title.back(), ',');

    // Fields that are not set leave no label or comma behind, so the line runs from the email
    // straight to the end of the title.
    ConsoleMenuState onlyEmail = state;
    onlyEmail.memberID.reset();
    onlyEmail.memberToken.reset();
    const std::string emailTitle = ConsoleMenu::page(3, onlyEmail)->title;
    EXPECT_EQ(emailTitle.substr(emailTitle.find("\nTarnex Info: ")),
              "\nTarnex Info: Email = amy@example.com");
    EXPECT_EQ(ConsoleMenu::maskedToken("short").find("short"), std::string::npos);
}

// The server page names a signed-in member's token by its first four characters and its length,
// and a token of eight characters or fewer by its length alone: never as much as half of it.
TEST(ConsoleMenuTest, TheServerPageMasksTheMembersToken) {
    // Eight and nine characters are the two sides of the limit. Four characters would be exactly
    // half of an eight-character token, so that one shows its length alone; out of nine, four are
    // less than half and may be shown. With no ID or email set, the token comes first on the
    // member line.
    const struct {
        const char* token;
        const char* shown;
    } cases[] = {
        {"12345678", "Token = *** (8 characters)"},
        {"123456789", "Token = 1234*** (9 characters)"},
        {"tok-5f1c2a9e8b7d6c5f", "Token = tok-*** (20 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        ConsoleMenuState state;
        state.memberToken = c.token;
        const std::string title = ConsoleMenu::page(3, state)->title;
        EXPECT_EQ(title.substr(title.find("\nTarnex Info: ")),
                  std::string("\nTarnex Info: ") + c.shown);
    }
}

TEST(ConsoleMenuTest, ExamPageShowsTheIntervalAndTheMonitorSwitchesThatApply) {
    ConsoleMenuState state;
    // The state holds seconds and the title shows milliseconds: 0.25 becomes 250.
    state.monitorTimeInterval = 0.25;
    auto page = ConsoleMenu::page(4, state);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Setting Options\nCurrent monitor interval in millisecond = 250.");
    EXPECT_EQ(page->buttons, (Buttons{"Show Scores And Info", "Show Test History", "Pass All Tests",
                                      "Fail All Tests", "Initialize All Tests", "Turn Monitor Off",
                                      "Change Monitor Interval"}));
    // Turning the monitor off only changes the title at index 5. The polling entry is an extra one
    // at the end, present when the delegate can answer the poll, and its title follows
    // `monitoring`.
    state.neverMonitor = true;
    state.delegateAnswersTestMonitor = true;
    EXPECT_EQ(buttonsOf(4, state)[5], "Turn Monitor On");
    EXPECT_EQ(buttonsOf(4, state).back(), "Start Monitoring");
    state.monitoring = true;
    EXPECT_EQ(buttonsOf(4, state).back(), "Stop Monitoring");
}

// Valid pages run from 0 to 4, so -1 and 5 are the nearest numbers outside on either side.
TEST(ConsoleMenuTest, OnlyFivePagesExist) {
    EXPECT_FALSE(ConsoleMenu::page(-1, {}));
    EXPECT_FALSE(ConsoleMenu::page(5, {}));
}

}  // namespace
