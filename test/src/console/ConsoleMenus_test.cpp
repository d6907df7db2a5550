// The console's menus as a person uses them: the five pages on screen, the dispatch of their
// titles, the top screen's own commands, the top tools and the settings switches.
#include <gtest/gtest.h>

#include "ConsoleTest.h"
#include "console/ConsoleMenu.h"
#include "shell/CustomTabBarContainer.h"
#include "ui/AlertController.h"
#include "ui/LegacyAlerts.h"
#include "ui/NavigationController.h"
#include "ui/Storyboard.h"
#include "ui/TabBarController.h"

namespace {

using kvtest::ConsoleCommandTest;

// A screen that offers commands to the console and records what it is asked to run.
class HookScreen : public ui::ViewController, public ConsoleViewControllerAddtionalCommandDelegate {
  public:
    std::vector<std::string> consoleCommands() override { return commands; }
    // Records the title and reports it as handled. A test compares `ran` with what was tapped to
    // learn whether a command came to the screen or was taken by the console.
    bool runConsoleCommand(const std::string& title) override {
        ran.push_back(title);
        return true;
    }
    // "Exam Settings" is not among the console's fixed main page commands, while "Reset App" is,
    // so the pair covers both a command that reaches the screen and one that the console claims
    // first.
    std::vector<std::string> commands = {"Exam Settings", "Reset App"};
    std::vector<std::string> ran;
};

// A type of its own, so that a cast of the root controller tells whether the reset really built
// the registered home screen.
class FreshHome : public ui::ViewController {};

class ConsoleMenusTest : public ConsoleCommandTest {
  protected:
    // Builds the list from the console's present state, so call it while that state is still the
    // one the sheet was opened with. "Nothing" comes first, which shifts each command by one:
    // entry 0 of the page is button 1 of the sheet. The page number must be a valid one, as the
    // result is used unchecked.
    std::vector<std::string> expectedSheet(int page) const {
        std::vector<std::string> titles = {"Nothing"};
        auto contents = ConsoleMenu::page(page, console()->menuState());
        titles.insert(titles.end(), contents->buttons.begin(), contents->buttons.end());
        return titles;
    }
};

TEST_F(ConsoleMenusTest, EveryMenuPageListsItsCommandsOnScreen) {
    const struct {
        const char* entry;
        int page;
    } pages[] = {
        {nullptr, 0}, {"More", 1}, {"More Switch", 2}, {"More Server", 3}, {"More Exam", 4}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        openMenu();
        // The main page has no entry of its own, being what the settings button opens; the other
        // pages are reached through it.
        if (p.entry) choose(p.entry);
        EXPECT_EQ(tester.alertTitle(), ConsoleMenu::page(p.page, console()->menuState())->title);
        EXPECT_EQ(sheetButtons(), expectedSheet(p.page));
        choose("Nothing");
        EXPECT_FALSE(tester.isAlertShowing());
    }
    // The switch page reads the state it switches.
    openMenu();
    choose("More Switch");
    // Button 1 is the page's first command and button 7 its seventh, because "Nothing" takes index
    // 0. The first title shows that the set-up leaves administrator mode on.
    EXPECT_EQ(sheetButtons()[1], "Log Out Administrator");
    EXPECT_EQ(sheetButtons()[7], "Pause Showing Info") << "a newer model shows lines at once";
}

TEST_F(ConsoleMenusTest, ScreenCommandsJoinTheMainPageAndRunThroughTheScreensHook) {
    auto screen = std::make_shared<HookScreen>();
    window->setRootViewController(ui::NavigationController::make(screen));
    settle();
    // The reset takes its new root from the "Home" scene of the "Main" storyboard, so the class
    // must be registered before the command runs.
    ui::Storyboard::registerClass<FreshHome>("Main", "Home");

    openMenu();
    auto titles = sheetButtons();
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(titles.end() - 2, titles.end()), screen->commands);
    choose("Exam Settings");
    EXPECT_EQ(screen->ran, std::vector<std::string>{"Exam Settings"});

    // A screen command titled like a console command runs the console's command.
    openMenu();
    // The title is on the sheet twice, from the console and from the screen. Dispatch goes by
    // title and the console's own commands win, so `ran` keeps its single entry.
    choose("Reset App");
    EXPECT_EQ(screen->ran.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<FreshHome>(window->rootViewController()));
    // The console's view is raised over the new root after a delay, so the order of the window's
    // subviews is checked once that time has passed.
    runFor(1.5);
    EXPECT_EQ(window->subviews().back(), console()->view()) << "raised over the new screens";
}

// The search goes down through the selected tab, the navigation controller's top screen and
// presented controllers, but stops before an alert. Otherwise an open alert would count as the top
// screen, and the commands of the screen beneath it would be lost.
TEST_F(ConsoleMenusTest, TheTopScreenLooksPastAlertsButNotPastPresentedScreens) {
    auto tabs = std::make_shared<ui::TabBarController>();
    auto first = std::make_shared<HookScreen>();
    auto second = std::make_shared<HookScreen>();
    tabs->setViewControllers({ui::NavigationController::make(first), second});
    window->setRootViewController(tabs);
    settle();
    EXPECT_EQ(console()->topViewController(), first);
    // The second tab holds its screen directly, without a navigation controller, so both kinds of
    // tab are covered.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(console()->topViewController(), second);

    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "A question", "", ui::AlertControllerStyle::Alert);
    second->presentViewController(alert, false);
    settle();
    EXPECT_EQ(console()->topViewController(), second);
    // The alert is removed first, so that the plain screen presented next is the one thing
    // standing over `second`.
    second->dismissViewControllerAnimated(false);
    settle();

    auto presented = std::make_shared<ui::ViewController>();
    second->presentViewController(presented, false);
    settle();
    EXPECT_EQ(console()->topViewController(), presented);
    // The static form starts from a given controller instead of the window, and must end at the
    // same screen.
    EXPECT_EQ(ConsoleViewController::topViewControllerOf(tabs), presented);
}

TEST_F(ConsoleMenusTest, UnderTheLaunchsTabContainerTheSelectedTabsScreenIsOnTop) {
    auto checkScreen = std::make_shared<HookScreen>();
    std::vector<std::shared_ptr<ui::ViewController>> tabs;
    // The hook screen sits at index 2 and the other tabs are plain, so its commands can join the
    // menu only if the console follows the container's selected index.
    for (int i = 0; i < 4; ++i)
        tabs.push_back(ui::NavigationController::make(
            i == 2 ? std::static_pointer_cast<ui::ViewController>(checkScreen)
                   : std::make_shared<ui::ViewController>()));
    auto container = CustomTabBarContainer::initWithViewControllers(tabs);
    container->setSelectedIndex(2);
    window->setRootViewController(container);
    settle();
    EXPECT_EQ(console()->topViewController(), checkScreen);
    openMenu();
    auto titles = sheetButtons();
    EXPECT_EQ(std::vector<std::string>(titles.end() - 2, titles.end()), checkScreen->commands);
}

TEST_F(ConsoleMenusTest, TopToolsJoinTheMainPageAndAreStoredAtTermination) {
    // The entry for the second tool appears only after a first one is set, so the two must be set
    // in this order.
    run("More", "Set First Top Tool");
    EXPECT_EQ(tester.alertTitle(), "Set Top Tool");
    EXPECT_EQ(tester.alertMessage(),
              "Please input the title of first top tool. Set to empty to remove it.:");
    answer("Pass All Tests");
    run("More", "Set Second Top Tool");
    answer("Show Test History");
    openMenu();
    auto titles = sheetButtons();
    EXPECT_EQ(std::vector<std::string>(titles.end() - 2, titles.end()),
              (std::vector<std::string>{"Pass All Tests", "Show Test History"}));
    // The sheet is closed without a command before the next `run` opens the menu afresh.
    choose("Nothing");

    // A new first tool keeps the second; an empty one moves the second into first place.
    run("More", "Set First Top Tool");
    EXPECT_EQ(tester.alertMessage(),
              "Please input the title of first top tool. Set to empty to remove it. "
              "(Current:\"Pass All Tests\"):");
    answer("Full Screen");
    // The tools go from "Pass All Tests" and "Show Test History" to "Full Screen" and "Show Test
    // History". The empty answer then removes the first, and "Show Test History" moves up, so that
    // there is no second tool without a first.
    EXPECT_EQ(console()->topTool1(), "Full Screen");
    EXPECT_EQ(console()->topTool2(), "Show Test History");
    run("More", "Set First Top Tool");
    answer("");
    EXPECT_EQ(console()->topTool1(), "Show Test History");
    EXPECT_EQ(console()->topTool2(), "");

    // Only termination stores them; the next launch's console reads them back.
    EXPECT_TRUE(
        os::UserDefaults::standard().objectForKey("__USER_DEFAULTS_TM_TOP_TOOL1").is_null());
    // Storing has to come before discarding, since the tools live in the console object until
    // then. The next `console()` call makes a new one, which reads them from the user defaults.
    console()->actionBeforeTermination();
    ConsoleViewController::discardSharedInstance();
    EXPECT_EQ(console()->topTool1(), "Show Test History");
    EXPECT_EQ(console()->topTool2(), "");

    // A top tool is a shortcut to the command of its title.
    openMenu();
    // This command normally sits on the exam page; as a top tool it runs straight from the main
    // page.
    choose("Show Test History");
    EXPECT_EQ(tester.alertTitle(), "Test History");
}

TEST_F(ConsoleMenusTest, SwitchesFlipTheSettingsTheyName) {
    // Each title names the change away from the set-up's state, so it is found on the page only if
    // the set-up left monitoring on and the test limit ignored. The getter is compared with its
    // value before, which checks the flip without repeating the starting value.
    const struct {
        const char* title;
        bool (CustomSetting::*get)() const;
    } switches[] = {
        {"Stop Monitoring Server Reply", &CustomSetting::isMonitoringServer},
        {"Stop Monitoring Database", &CustomSetting::isMonitoringDatabase},
        {"Pro Test Limit Off", &CustomSetting::ignoreProfessionalTestLimit},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.title);
        const bool before = (settings().*s.get)();
        run("More Switch", s.title);
        EXPECT_NE((settings().*s.get)(), before);
    }
    run("More Switch", "Pause Showing Info");
    EXPECT_TRUE(console()->isShowingInfoPaused());
    run("More", "Show Monitor Label");
    EXPECT_FALSE(console()->monitorLabel()->isHidden());
    run("More Exam", "Turn Monitor Off");
    EXPECT_TRUE(console()->isNeverMonitor());

    // The poll's switch appears only with a monitor source.
    struct Source : ConsoleMonitorSource {
        std::string testMonitor(ConsoleViewController&) override { return "tick"; }
    };
    auto source = std::make_shared<Source>();
    console()->setDelegate(source);
    run("More Exam", "Start Monitoring");
    EXPECT_TRUE(console()->isMonitoring());
    // The menu is opened again because a page takes its titles from the state when it opens; a
    // running poll turns the last entry into its opposite.
    openMenu();
    choose("More Exam");
    EXPECT_EQ(sheetButtons().back(), "Stop Monitoring");
    choose("Stop Monitoring");
    EXPECT_FALSE(console()->isMonitoring());
}

// Turning either function on needs the server's configuration. A refusal must leave both the
// setting and the request to recheck the test menu untouched, and a successful switch sets both.
// The repair function covers the refusal and the insurance function the success.
TEST_F(ConsoleMenusTest, RepairAndInsuranceGoOnOnlyWithTheServersConfiguration) {
    run("More Switch", "Turn On Repair Function");
    EXPECT_EQ(tester.alertTitle(), "System Warning");
    EXPECT_EQ(tester.alertMessage(),
              "Repair function can only be turned on only if server returns necessary config.");
    choose("OK");
    EXPECT_FALSE(settings().hasRepairFunction());
    EXPECT_FALSE(settings().needToCheckTestMenuItems());

    settings().setInsuranceConfig({{"url", "https://insure.example/"}});
    run("More Switch", "Turn On Insurance Function");
    EXPECT_FALSE(tester.isAlertShowing());
    EXPECT_TRUE(settings().hasInsuranceFunction());
    EXPECT_TRUE(settings().needToCheckTestMenuItems());
    // Turning off needs no configuration.
    settings().setInsuranceConfig(nullptr);
    run("More Switch", "Turn Off Insurance Function");
    EXPECT_FALSE(settings().hasInsuranceFunction());
}

TEST_F(ConsoleMenusTest, ResetPrivacyTermsForgetsTheAgreementAndSaysToRestart) {
    // The key is set first so that a null afterwards proves that it was removed, not merely stored
    // as false.
    os::UserDefaults::standard().setBool("UserDefaultPrivacyTermsHasBeenAgreed", true);
    run("More Switch", "Reset Privacy Terms");
    EXPECT_TRUE(os::UserDefaults::standard()
                    .objectForKey("UserDefaultPrivacyTermsHasBeenAgreed")
                    .is_null());
    EXPECT_EQ(tester.alertMessage(), "To read privacy terms, please restart App.");
}

TEST_F(ConsoleMenusTest, BothAdministratorSwitchTitlesOpenTheLogOutChoices) {
    const std::vector<std::string> choices = {"Hide monitor for 1 min", "Hide monitor for 3 min",
                                              "Hide monitor for 5 min", "Hide monitor for 10 min",
                                              "Just log out",           "Cancel"};
    run("More Switch", "Log Out Administrator");
    EXPECT_EQ(tester.alertTitle(), "Logging out administrator.");
    EXPECT_EQ(sheetButtons(), choices);
    choose("Cancel");
    EXPECT_TRUE(settings().isAdministrator());

    // In administrator mode the menu offers only the log-out title, so a sheet with the other one
    // is made by hand. "Nothing" is at index 0 and the given title at index 1.
    auto sheetOf = [](const std::string& title) {
        return ui::ActionSheet::make("", {}, std::nullopt, std::string("Nothing"), {title});
    };
    auto sheet = sheetOf("Log In Administrator");
    // The tag marks the sheet as the console's menu; without it the click handler ignores the
    // sheet.
    sheet->setTag(ConsoleMenu::kSheetTag);
    console()->actionSheet_clickedButtonAtIndex(*sheet, 1);
    settle();
    EXPECT_EQ(tester.alertTitle(), "Logging out administrator.");
    choose("Hide monitor for 3 min");
    EXPECT_TRUE(settings().isAdministrator()) << "hiding keeps the mode";
    EXPECT_TRUE(console()->view()->isHidden());
    // Three minutes are 180 seconds, and one more lets the timer that brings the console back run
    // out.
    runFor(181);
    EXPECT_FALSE(console()->view()->isHidden());

    // A sheet without the menu's tag, or an index out of range, runs nothing.
    auto foreign = sheetOf("Log In Administrator");
    console()->actionSheet_clickedButtonAtIndex(*foreign, 1);
    // This sheet has the right tag but just indexes 0 and 1, so 7 must be refused by the range
    // check and not read past the titles.
    console()->actionSheet_clickedButtonAtIndex(*sheet, 7);
    settle();
    EXPECT_FALSE(tester.isAlertShowing());
}

TEST_F(ConsoleMenusTest, TipsAndTheTopScreensClassNameAreShown) {
    run("More", "Monitor Tips");
    EXPECT_EQ(tester.alertTitle(), "Tips");
    const std::string tips = tester.alertMessage();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // tips begin with the first one.
    EXPECT_EQ(tips.rfind("1 - Why is there no information in monitor? Try \"Resume Showing "
                         "Info\".",
                         0),
              0u);
    EXPECT_NE(tips.find("5 - Try \"Send Information\" to send information in monitor by email "
                        "(email account needed).\n"),
              std::string::npos);
    choose("OK");

    window->setRootViewController(ui::NavigationController::make(std::make_shared<HookScreen>()));
    settle();
    run("More", "Test");
    // Looks for the class name alone, so whatever else the console writes around it does not
    // matter.
    EXPECT_NE(shown().find("HookScreen"), std::string::npos);
}

}  // namespace

namespace {

class ConsoleOnATabletTest : public kvtest::ConsoleCommandTest {
  protected:
    void SetUp() override {
        // The tablet profile must be loaded before the base set-up, which launches the app on the
        // profile it finds.
        loadDevice("ipad-air-wifi");
        ConsoleCommandTest::SetUp();
    }
};

TEST_F(ConsoleOnATabletTest, MenusPointAtTheSettingsButtonAndAlertsComeAsPopovers) {
    // Tapped directly, so that the moment before the delayed sheet can be checked; a longer wait
    // here would miss it.
    ASSERT_TRUE(tester.tap(*console()->settingBtn()));
    EXPECT_FALSE(tester.isAlertShowing()) << "the sheet comes a tenth of a second later";
    runFor(0.2);
    settle();
    auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(tester.frontAlert());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sourceRect(), console()->settingBtn()->frame());
    choose("More Exam");
    // Each sheet of the menu is delayed in the same way on a tablet, so the next page needs its
    // own wait before a choice.
    runFor(0.2);
    settle();
    choose("Change Monitor Interval");

    // An action sheet of the console is a popover from the window's screen, pointing at the
    // settings button where it is on screen.
    auto presented = root->presentedViewController();
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
    auto* popover = presented->popoverPresentationController();
    ASSERT_TRUE(popover);
    // The button's frame is relative to the console's panel, while the popover points into the
    // root view, so the panel's origin is added. A button at (10, 5) in a panel at (0, 500) would
    // be pointed at as (10, 505).
    const gfx::Rect button = console()->settingBtn()->frame();
    const gfx::Rect panel = console()->view()->frame();
    EXPECT_EQ(popover->sourceRect, gfx::Rect(button.x() + panel.x(), button.y() + panel.y(),
                                             button.width(), button.height()));
    EXPECT_EQ(popover->sourceView.lock(), root->view());
    // The choice is in milliseconds and the stored interval in seconds, so 100 becomes 0.1.
    choose("100");
    EXPECT_DOUBLE_EQ(console()->monitorTimeInterval(), 0.1);
}

}  // namespace
