// The console's server, web and inspection tools: server and home-path switches (stored and
// applied), the local partner account and its cookies, web requests, the language, the command
// line and the view inspector.
#include <gtest/gtest.h>

#include "ConsoleTest.h"
#include "console/ConsoleDeployment.h"
#include "console/ConsoleMenu.h"
#include "console/ConsoleScreenHooks.h"
#include "core/Deployment.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/CookieStore.h"
#include "net/FakeTransport.h"
#include "os/Format.h"
#include "services/SecureStore.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HomeWebPage.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Storyboard.h"
#include "ui/TabBarController.h"
#include "ui/WebView.h"

namespace {

using kvtest::ConsoleCommandTest;

// The home web page screen as the console sees it.
class HomeScreen : public ui::ViewController,
                   public HomeWebPage,
                   public ConsoleHomeWebPage,
                   public ConsoleWebViewScreen {
  public:
    // The two overrides just count their calls, so a test can tell that a console command reached
    // the home page, and how often, without a price check or a page load taking place.
    void apiGetAMTPrice() override { ++priceChecks; }
    void loadWebRequest() override { ++homeLoads; }
    std::shared_ptr<ui::WebView> webView() const override { return web; }
    int priceChecks = 0;
    int homeLoads = 0;
    std::shared_ptr<ui::WebView> web = std::make_shared<ui::WebView>(gfx::Rect(0, 0, 390, 600));
};

// Implements none of the home page or web view interfaces, so while it is on top the console has
// to look elsewhere for a web view.
class OtherScreen : public ui::ViewController {};

// Compares the channels within 1e-9, since blended colours come from floating-point arithmetic. A
// view without a background colour gives false, so a missing colour fails the expectation instead
// of being read.
bool near(const std::optional<gfx::Color>& a, const gfx::Color& b) {
    return a && std::abs(a->r - b.r) < 1e-9 && std::abs(a->g - b.g) < 1e-9 &&
           std::abs(a->b - b.b) < 1e-9 && std::abs(a->a - b.a) < 1e-9;
}

// Puts the home page in tab 0, inside a navigation controller, and a plain screen in the selected
// tab 1. Commands that act on the home page must therefore find it behind the front screen. Each
// test gets its own fixture object, so the counters in `home` start at zero.
class ConsoleToolsTest : public ConsoleCommandTest {
  protected:
    // The base set-up comes first because it makes the window and raises the panel. The fake
    // transport is shared before the tabs go into the window, so what the screens request from
    // then on is recorded there.
    void SetUp() override {
        ConsoleCommandTest::SetUp();
        net::Transport::setShared(transport);
        transport->setFallback(
            net::FakeTransport::Reply::text("<html><title>t</title></html>", "text/html"));
        // These setters change the current values without storing an override: the manual input
        // test asserts that the partner URL and home path keys are still absent when it starts.
        settings().setTarnexURL(Deployment::string("tarnexURL"));
        settings().setAtmServerURL(Deployment::string("atmServerURL"));
        settings().setTarnexHomeURLPath("app/phone/price");
        tabs->setViewControllers({ui::NavigationController::make(home), other});
        tabs->setSelectedIndex(1);
        window->setRootViewController(tabs);
        settle();
    }
    // Reads the defaults, not the settings object, so a command that changed just the value in
    // memory would pass the check on settings() and fail here.
    static std::string stored(const std::string& key) {
        os::UserDefaults::standard().reload();  // as the next launch reads them
        return os::stringValue(os::UserDefaults::standard().objectForKey(key));
    }
    // Absence needs its own question, because "Reset" and the log-out have to remove the keys,
    // which is not the same as leaving an empty value behind.
    static bool isStored(const std::string& key) {
        os::UserDefaults::standard().reload();
        return !os::UserDefaults::standard().objectForKey(key).is_null();
    }
    static bool logged(const std::string& text) { return timesLogged(text) > 0; }
    // Counts log entries holding the text anywhere within them, one per entry even if it occurs
    // twice. A number instead of a yes or no lets a test show that "Cancel" logged nothing more.
    static int timesLogged(const std::string& text) {
        int times = 0;
        for (const auto& line : CustomSetting::sharedInstance().customMessages())
            if (line.find(text) != std::string::npos) ++times;
        return times;
    }

    // Kept here after it is handed to net::Transport, so that the tests can read and clear the
    // recorded requests.
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
    std::shared_ptr<HomeScreen> home = std::make_shared<HomeScreen>();
    std::shared_ptr<OtherScreen> other = std::make_shared<OtherScreen>();
};

TEST_F(ConsoleToolsTest, AServerSwitchIsAppliedStoredAndSurvivesARelaunchOfTheDefaults) {
    run("More Server", "Change Tarnex Server");
    EXPECT_EQ(tester.alertTitle(), "Select Tarnex server.");
    EXPECT_EQ(sheetButtons(),
              (std::vector<std::string>{"Use formal server", "Use dev00", "Use dev01", "Use dev02",
                                        "Use dev03", "Use dev04", "Use dev05", "Use uat",
                                        "Input manually", "Zivolo formal server", "Zivolo dev",
                                        "Zivolo UAT", "Reset", "Cancel"}));
    choose("Use dev02");
    const std::string dev02 = ConsoleDeployment::partnerDevelopmentServer(2);
    // Pins the helper's answer to a literal address before the checks below compare with it;
    // otherwise a wrong helper could agree with an equally wrong setting.
    ASSERT_EQ(dev02, "https://dev02.tarnex.example/");
    EXPECT_EQ(settings().tarnexURL(), dev02);
    EXPECT_EQ(stored("UserDefaultTarnexURL"), dev02);
    // Choosing a partner server also stores the kiosk address, here still the production one,
    // although the choice did not change it.
    EXPECT_EQ(stored("UserDefaultATMURL"), Deployment::string("atmServerURL"));
    EXPECT_TRUE(logged("Change Tarnex server to " + dev02));
    EXPECT_EQ(home->priceChecks, 1) << "the kiosk price check runs against the new server";
    settle();
    EXPECT_NE(shown().find("Change Tarnex server to " + dev02), std::string::npos);

    run("More Server", "Change Tarnex Server");
    choose("Zivolo UAT");
    EXPECT_EQ(settings().atmServerURL(), ConsoleDeployment::kioskAcceptanceServer());
    EXPECT_EQ(stored("UserDefaultATMURL"), ConsoleDeployment::kioskAcceptanceServer());
    EXPECT_EQ(settings().tarnexURL(), dev02);

    // "Reset" goes back to production and forgets the partner override, not the kiosk one.
    run("More Server", "Change Tarnex Server");
    choose("Reset");
    EXPECT_EQ(settings().tarnexURL(), Deployment::string("tarnexURL"));
    EXPECT_FALSE(isStored("UserDefaultTarnexURL"));
    EXPECT_EQ(stored("UserDefaultATMURL"), ConsoleDeployment::kioskAcceptanceServer());
    // One price check for each of the three choices, dev02, the kiosk UAT server and "Reset": a
    // change of just the kiosk address makes the call too.
    EXPECT_EQ(home->priceChecks, 3);
}

// "Input manually" applies the current value once as its alert shows (stored, logged, the home
// page's call made); "OK" then sets the typed value and applies it again, "Cancel" adds nothing.
TEST_F(ConsoleToolsTest, InputManuallyAppliesTheCurrentValueAsItShowsAndTheTypedOneOnOK) {
    // Each row ties a sheet to the defaults key, log text, getter and home page counter that it
    // must affect, so both sheets go through the same steps. The getters are lambdas without
    // captures, which convert to plain function pointers.
    const struct {
        const char* command;
        const char* key;
        const char* logFormat;
        std::string (*current)();
        // Points to the counter that the row's command raises: price checks for the server, home
        // loads for the path. It is const because the loop only reads through it.
        const int HomeScreen::*calls;
        const char* typed;
    } sheets[] = {
        {"Change Tarnex Server", "UserDefaultTarnexURL", "Change Tarnex server to %@",
         [] { return settings().tarnexURL(); }, &HomeScreen::priceChecks,
         "https://stage.tarnex.example/"},
        {"Change Home Path", "UserDefaultTarnexHomeURLPath", "Change Tarnex home URL path to %@",
         [] { return settings().tarnexHomeURLPath(); }, &HomeScreen::homeLoads, "app/member/home"},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.command);
        // Taken before the sheet opens, together with its log text, because after the typed value
        // is accepted current() no longer gives the old one.
        const std::string before = sheet.current();
        const std::string logBefore = os::format(sheet.logFormat, before);
        const int calls = (*home).*sheet.calls;
        // With a key already stored, the check after "Input manually" could not show that the
        // appearing alert did the storing.
        ASSERT_FALSE(isStored(sheet.key));

        run("More Server", sheet.command);
        choose("Input manually");
        ASSERT_NE(tester.alertTitle().find("Input the"), std::string::npos);
        EXPECT_EQ(stored(sheet.key), before);
        EXPECT_EQ(timesLogged(logBefore), 1);
        EXPECT_EQ((*home).*sheet.calls, calls + 1);
        choose("Cancel");
        EXPECT_EQ(sheet.current(), before);
        EXPECT_EQ(stored(sheet.key), before);
        EXPECT_EQ(timesLogged(logBefore), 1);
        EXPECT_EQ((*home).*sheet.calls, calls + 1);

        // "Cancel" left the old value current, so this second alert applies and logs that same
        // value again, which is why logBefore is expected twice further down.
        run("More Server", sheet.command);
        choose("Input manually");
        EXPECT_EQ((*home).*sheet.calls, calls + 2);
        answer(sheet.typed);
        EXPECT_EQ(sheet.current(), sheet.typed);
        EXPECT_EQ(stored(sheet.key), sheet.typed);
        EXPECT_EQ(timesLogged(logBefore), 2);
        EXPECT_EQ(timesLogged(os::format(sheet.logFormat, sheet.typed)), 1);
        // The steps add up as follows: one call when the first alert shows, none for "Cancel", one
        // when the second alert shows and one for "OK", so calls + 3.
        EXPECT_EQ((*home).*sheet.calls, calls + 3);
    }
}

TEST_F(ConsoleToolsTest, InTraditionalChineseThePartnerMovesToItsTaiwanHost) {
    // Set directly instead of through the language menu, which would remake the screens and take
    // the fixture's tabs out of the window.
    settings().setDefaultLanguage("hant");
    run("More Server", "Change Tarnex Server");
    choose("Use uat");
    EXPECT_EQ(settings().tarnexURL(), "https://test-tw.tarnex.example/");
    run("More Server", "Change Tarnex Server");
    choose("Use formal server");
    EXPECT_EQ(settings().tarnexURL(), "https://tw.tarnex.example/");
    // "Use formal server" stores its address as an override, unlike "Reset", which leaves no key.
    EXPECT_EQ(stored("UserDefaultTarnexURL"), "https://tw.tarnex.example/");
}

TEST_F(ConsoleToolsTest, TheHomePathIsStoredAndTheHomePageReloaded) {
    run("More Server", "Change Home Path");
    EXPECT_EQ(tester.alertTitle(), "Select Tarnex home URL path.");
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Use formal server", "app/shop/index",
                                                        "Input manually", "Cancel"}));
    choose("app/shop/index");
    EXPECT_EQ(settings().tarnexHomeURLPath(), "app/shop/index");
    EXPECT_EQ(stored("UserDefaultTarnexHomeURLPath"), "app/shop/index");
    EXPECT_TRUE(logged("Change Tarnex home URL path to app/shop/index"));
    // The home page is loaded again although its tab is not the selected one.
    EXPECT_EQ(home->homeLoads, 1);

    run("More Server", "Change Home Path");
    choose("Input manually");
    EXPECT_EQ(tester.alertTitle(), "Input the URL like \"app/phone/price\":");
    answer("app/member/home");
    EXPECT_EQ(settings().tarnexHomeURLPath(), "app/member/home");
    run("More Server", "Change Home Path");
    choose("Use formal server");
    EXPECT_EQ(settings().tarnexHomeURLPath(), "app/phone/price");
}

TEST_F(ConsoleToolsTest, LoggingOutThePartnerAccountForgetsTheMemberThatThePageShowedMasked) {
    auto& defaults = os::UserDefaults::standard();
    defaults.setString("UserDefaultTarnexMemberID", "M-17");
    defaults.setString("UserDefaultTarnexMemberEmail", "amy@example.com");
    defaults.setBool("UserDefaultTarnexMemberLoginStatus", true);
    // The token is kept in the secure store while the other member data is in the defaults, so the
    // log-out has to clear both places.
    services::SecureStore::shared().set("userToken", "tok-5f1c2a9e8b7d6c5f");

    // Opened step by step instead of with run(), because the page's title has to be read before a
    // command closes it. The title shows the token's first four characters, "tok-", and then
    // "***".
    openMenu();
    choose("More Server");
    const std::string title = tester.alertTitle();
    EXPECT_NE(title.find("Tarnex Info: ID = M-17, Email = amy@example.com, Token = tok-***"),
              std::string::npos)
        << title;
    // The masked form being there does not rule out the full token elsewhere in the title, so the
    // hidden part is searched for on its own.
    EXPECT_EQ(title.find("5f1c2a9e8b7d6c5f"), std::string::npos);
    choose("Log Out Local Tarnex");
    for (const char* key : {"UserDefaultTarnexMemberID", "UserDefaultTarnexMemberEmail",
                            "userToken", "UserDefaultTarnexMemberLoginStatus"})
        EXPECT_FALSE(isStored(key)) << key;
    // The token was put in the secure store, so this line shows its removal; the loop above looks
    // in the defaults.
    EXPECT_FALSE(services::SecureStore::shared().get("userToken"));
    EXPECT_TRUE(logged("Local Tarnex Account logged out."));

    openMenu();
    choose("More Server");
    EXPECT_EQ(tester.alertTitle().find("Tarnex Info"), std::string::npos);
}

TEST_F(ConsoleToolsTest, ClearingTarnexCookiesClearsThePartnerServersCookiesOnly) {
    auto& cookies = net::CookieStore::shared();
    cookies.setCookiesFromHeaders(settings().tarnexURL(), {"session=partner; Path=/"});
    // The cookie of the other server is the control: clearing the whole store would also empty the
    // partner's list but would lose this one.
    cookies.setCookiesFromHeaders(settings().apiServerURL(), {"session=maker; Path=/"});
    // Without a partner cookie to begin with, the empty list after the command would prove
    // nothing.
    ASSERT_EQ(cookies.cookiesForURL(settings().tarnexURL()).size(), 1u);
    run("More Server", "Clear Tarnex Cookies");
    EXPECT_TRUE(cookies.cookiesForURL(settings().tarnexURL()).empty());
    EXPECT_EQ(cookies.cookiesForURL(settings().apiServerURL()).size(), 1u);
}

TEST_F(ConsoleToolsTest, WebRequestsGoToTheTopScreensWebViewElseTheHomePage) {
    // The top screen has no web view: the home page's is used and its tab selected.
    run("More Server", "WebView Request");
    // Typed without a scheme; the request is expected to go out with https in front.
    answer("www.tarnex.example");
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // Waits until the transport has recorded the request, with 10 as the limit. The assertion also
    // guards the [0] below, which needs at least one entry.
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return !transport->requestsTo("https://www.tarnex.example").empty(); }, 10));
    EXPECT_EQ(transport->requestsTo("https://www.tarnex.example")[0].timeout, 10);

    // Now the home page is on top; an address with a scheme is loaded as typed.
    run("More Server", "WebView Request");
    answer("http://plain.example/page");
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return !transport->requestsTo("http://plain.example/page").empty(); }, 10));
    // The request being recorded does not mean that the page has loaded, so the load is left to
    // finish before the web view's URL is read.
    settle();
    EXPECT_EQ(home->web->URL(), "http://plain.example/page");

    // Drops the request made for the same address above, which would otherwise satisfy the wait
    // before the reload had sent anything.
    transport->clearRequests();
    run("More Server", "WebView Reload");
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return !transport->requestsTo("http://plain.example/page").empty(); }, 10));
}

TEST_F(ConsoleToolsTest, WithoutAnyWebViewTheWebCommandsDoNothing) {
    // The home page still exists in the fixture but is no longer in the window, so the console
    // must not reach its web view.
    window->setRootViewController(std::make_shared<OtherScreen>());
    settle();
    run("More Server", "WebView Request");
    answer("www.tarnex.example");
    run("More Server", "WebView Reload");
    // Gives a late request time to appear before the list is checked for being empty.
    runFor(1);
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(ConsoleToolsTest, ChangingTheLanguageRemakesTheScreens) {
    // Registered as the initial screen of "Main", so that the remade root can be recognised by its
    // class: before the change the root is the tab controller, for which the cast below gives
    // null.
    ui::Storyboard::registerClass<OtherScreen>("Main", "Initial");
    run("More", "Change Language");
    EXPECT_FALSE(tester.alertTitle().empty());
    EXPECT_EQ(sheetButtons(),
              (std::vector<std::string>{"Simplified Chinese", "Traditional Chinese", "English",
                                        "Japanese", "French", "Spanish", "Korean", "German",
                                        "Russian", "Turkish", "Italian", "Reset", "Cancel"}));
    choose("Japanese");
    EXPECT_EQ(settings().defaultLanguage(), "ja");
    EXPECT_TRUE(std::dynamic_pointer_cast<OtherScreen>(window->rootViewController()));
    run("More", "Change Language");
    choose("Reset");
    EXPECT_EQ(settings().defaultLanguage(), "");
}

TEST_F(ConsoleToolsTest, TheCommandLineReadsAndSetsPropertiesAndTheVolume) {
    run("", "Command Line");
    EXPECT_EQ(tester.alertTitle(), "Input the command:");
    answer("get cs tarnexURL");
    EXPECT_TRUE(logged("The value of tarnexURL: " + Deployment::string("tarnexURL")));

    // The rows run in order on the same settings. The "settable" row comes after the one that sets
    // the URL and has to list the properties without setting anything; the URL check after the
    // loop would otherwise find "x". The volume rows show clamping to 0..1: 2 becomes 1.00 and -1
    // becomes 0.00.
    const struct {
        const char* line;
        const char* answer;
    } lines[] = {
        {"set cs homeURLPath app/x", "No such key, homeURLPath."},
        {"get cs homeURLPath", "No such key, homeURLPath."},
        {"set cs isMember 1", "isMember is not a settable property."},
        {"set cs hasRepairFunction x", "Property, hasRepairFunction is a boolean."},
        {"set cs hasRepairFunction 1", "Set hasRepairFunction to 1"},
        {"set cs tarnexURL https://cli.tarnex.example/",
         "Set tarnexURL to https://cli.tarnex.example/"},
        {"settable set cs tarnexURL x",
         "Settable properties of cs (string):\ntarnexURL,homeURLPath"},
        {"set volume 2", "Set volume to 1.00"},
        {"set volume -1", "Set volume to 0.00"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        console()->runCommandLine(l.line);
        EXPECT_TRUE(logged(l.answer));
    }
    EXPECT_TRUE(settings().hasRepairFunction()) << "no configuration check here";
    EXPECT_EQ(settings().tarnexURL(), "https://cli.tarnex.example/");
    // The "settable" command answers with a separate log entry for each type; the string entry is
    // in the table above.
    EXPECT_TRUE(logged("Settable properties of cs (bool):\nhasRepairFunction"));

    // Nothing for lines it does not take.
    const size_t before = settings().customMessages().size();
    // A value that is no number, one argument too many, a missing value and an unknown word: these
    // add no log entry, unlike an unknown key, which is answered with a message.
    for (const char* line : {"set volume a", "set volume 1 2", "set cs tarnexURL", "hello"})
        console()->runCommandLine(line);
    EXPECT_EQ(settings().customMessages().size(), before);

    console()->runCommandLine("openurl:https://www.tarnex.example/help");
    settle();
    EXPECT_NE(shown().find("Open url:\nhttps://www.tarnex.example/help"), std::string::npos);
    const auto opened = hw::Device::current().urls().openedURLs();
    // back() on an empty list is undefined, so the test has to stop here if nothing was opened.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().url, "https://www.tarnex.example/help");
}

TEST_F(ConsoleToolsTest, CheckUIColoursTheTopScreenAndTheNextUseRestoresIt) {
    auto screen = std::make_shared<OtherScreen>();
    auto label = std::make_shared<ui::Label>(gfx::Rect(10, 100, 100, 20));
    label->setText("name");
    label->setBackgroundColor(ui::Color::white());
    // Has neither a title nor a background, so it counts as empty: it is skipped with a log entry
    // and its background stays unset.
    auto empty = std::make_shared<ui::Button>(gfx::Rect(10, 140, 40, 40));
    screen->view()->addSubview(label);
    screen->view()->addSubview(empty);
    window->setRootViewController(screen);
    settle();
    const auto before = screen->view()->backgroundColor();

    run("", "Check UI");
    EXPECT_TRUE(near(screen->view()->backgroundColor(), {0.4, 0.75, 1, 0.8}));
    // One level down, green goes from 0.75 to 0.5625 and blue from 1 to 0.75, each three quarters
    // of the screen's value, while alpha stays at 0.8.
    EXPECT_TRUE(near(label->backgroundColor(), {0.55, 0.5625, 0.75, 0.8}));
    EXPECT_FALSE(empty->backgroundColor()) << "an empty button is skipped";
    EXPECT_TRUE(logged("Skip empty button."));
    EXPECT_TRUE(logged("-ui::Label"));

    run("", "Check UI");
    // Compared exactly, without near(), because the colours must come back as they were and not as
    // the result of a calculation.
    EXPECT_EQ(label->backgroundColor(), ui::Color::white());
    EXPECT_EQ(screen->view()->backgroundColor(), before);
}

TEST_F(ConsoleToolsTest, TheMonitorIntervalIsPickedOrTypedFromFiftyMilliseconds) {
    run("More Exam", "Change Monitor Interval");
    EXPECT_EQ(tester.alertTitle(),
              "Current monitor interval in millisecond = 500. Select a new one.");
    EXPECT_EQ(sheetButtons(),
              (std::vector<std::string>{"50", "100", "200", "500", "1000", "other", "Cancel"}));
    // The buttons are in milliseconds and the property in seconds, so 200 becomes 0.2.
    choose("200");
    EXPECT_DOUBLE_EQ(console()->monitorTimeInterval(), 0.2);

    run("More Exam", "Change Monitor Interval");
    choose("other");
    EXPECT_EQ(tester.alertTitle(),
              "Current monitor interval in millisecond = 200. Input a new one (>=50)");
    // One below the minimum: the entry is refused and the former 0.2 stays, as it does for the
    // text "fifty" below. The limit itself, 50, is accepted and gives 0.05.
    answer("49");
    EXPECT_DOUBLE_EQ(console()->monitorTimeInterval(), 0.2);
    run("More Exam", "Change Monitor Interval");
    choose("other");
    answer("fifty");
    EXPECT_DOUBLE_EQ(console()->monitorTimeInterval(), 0.2);
    run("More Exam", "Change Monitor Interval");
    choose("other");
    answer("50");
    EXPECT_DOUBLE_EQ(console()->monitorTimeInterval(), 0.05);
}

// Needs no fixture, as the function is static. Blanks are accepted in front of the number but not
// after it, and an exponent or a sign without digits is refused, like an empty or missing text.
TEST(ConsoleNumericTest, WholeTextMustScanAsANumber) {
    const struct {
        std::optional<std::string> text;
        bool numeric;
    } cases[] = {{"50", true},   {" 50", true},        {"-1.5e3", true}, {".5", true},
                 {"50 ", false}, {"5a", false},        {"", false},      {"1e", false},
                 {"+", false},   {std::nullopt, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ConsoleViewController::isStringNumeric(c.text), c.numeric)
            << c.text.value_or("nil");
}

}  // namespace

namespace {

TEST_F(ConsoleToolsTest, UnderTheLaunchsTabContainerTheHomePageIsItsFirstTabsScreen) {
    // Takes the place of the fixture's `home`, which leaves the window with the old tabs, so the
    // price check has to be counted on this one.
    auto first = std::make_shared<HomeScreen>();
    std::vector<std::shared_ptr<ui::ViewController>> screens = {
        ui::NavigationController::make(first)};
    for (int i = 0; i < 3; ++i)
        screens.push_back(ui::NavigationController::make(std::make_shared<OtherScreen>()));
    auto container = CustomTabBarContainer::initWithViewControllers(screens);
    // Selects a plain screen, so the home page must be found through the container's first tab and
    // its navigation controller, and the web request has to bring the selection back from 2 to 0.
    container->setSelectedIndex(2);
    window->setRootViewController(container);
    settle();
    run("More Server", "Change Tarnex Server");
    choose("Use dev01");
    EXPECT_EQ(first->priceChecks, 1);
    run("More Server", "WebView Request");
    answer("www.tarnex.example");
    EXPECT_EQ(container->selectedIndex(), 0);
    EXPECT_TRUE(os::RunLoop::main().runUntil(
        [&] { return !transport->requestsTo("https://www.tarnex.example").empty(); }, 10));
}

}  // namespace
