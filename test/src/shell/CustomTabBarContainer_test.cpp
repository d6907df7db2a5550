// The tab container: the start tab and the selection history, tab switching by tap and by pan,
// frames on a home-button phone and a Dynamic Island phone at system versions 12, 15 and 26,
// hiding the bar, the bar's items, the home-page reload, the privacy terms and the push message.
#include "shell/CustomTabBarContainer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AppShellFixture.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "hw/UrlOpener.h"
#include "hw/Vibrator.h"
#include "net/FakeTransport.h"
#include "os/UserDefaults.h"
#include "services/Analytics.h"
#include "shell/HomeWebPage.h"
#include "shell/ImpactFeedbackGenerator.h"
#include "shell/ShellScreens.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

namespace {

// Ends with a slash, because the request patterns below append their path to it directly.
constexpr const char* kApiServer = "https://api.kestrelvale.example/";

// Stands in for the home page: the container can reach it as a screen and as a HomeWebPage, and it
// counts the reload calls instead of loading anything.
class FakeHomePage : public ui::ViewController, public HomeWebPage {
  public:
    void loadWebRequest() override { ++loads; }
    int loads = 0;
};

// The fake transport and the server address are in place before a test builds a container, because
// a launch sends the push-message request by itself. A reply that matters must therefore be set
// with answerPush before launch is called.
class CustomTabBarContainerTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL(kApiServer);
    }

    // A screen with a title and a 30-point tab image, in its own navigation controller.
    static std::shared_ptr<ui::NavigationController> tab(
        const std::string& title, std::shared_ptr<ui::ViewController> screen = nullptr) {
        // Callers pass a screen of their own when they need to look at it later, as the home-page
        // test does; otherwise a plain one is enough.
        if (!screen) screen = std::make_shared<ui::ViewController>();
        screen->setTitle(title);
        const gfx::Image image = gfx::Image::named("tab_check.png");
        screen->setTabBarItem(ui::TabBarItem::make(title, image, image));
        return ui::NavigationController::make(screen);
    }
    // Makes new screens on each call, so two containers built in one test don't compete for the
    // same controllers.
    static std::vector<std::shared_ptr<ui::ViewController>> fourTabs() {
        return {tab("Trade-In"), tab("Status"), tab("Check"), tab("Share")};
    }
    // Builds the container as the launch does (start tab set before the view loads and recorded
    // in the history) and puts it in a window.
    std::shared_ptr<CustomTabBarContainer> launch(
        int64_t start, std::vector<std::shared_ptr<ui::ViewController>> tabs = fourTabs()) {
        auto c = CustomTabBarContainer::initWithViewControllers(std::move(tabs));
        c->setSelectedIndex(start);
        // The history is seeded by hand with the start tab alone, so that a test can tell whether
        // showing that tab adds a second entry.
        CustomSetting::sharedInstance().setSelectedHistory({start});
        makeWindow();
        window->setRootViewController(c);
        window->layoutIfNeeded();
        // Gives the work that starts with the launch, such as the push-message request, time to
        // finish before the test looks.
        runFor(1);
        return c;
    }
    static std::vector<int64_t> history() {
        return CustomSetting::sharedInstance().selectedHistory();
    }
    // Converting to a null view gives window coordinates, which is what the tester's touches use.
    gfx::Point centreOfTab(const CustomTabBarContainer& c, size_t index) {
        const auto& b = c.customTabBar()->tabButtons()[index];
        return b->convertPoint(b->bounds().center(), nullptr);
    }
    // The push-message request answers with `reply`.
    void answerPush(const os::Value& reply) {
        // The pattern ends in a wildcard because the address carries a query with the message id,
        // which changes from launch to launch.
        transport->reply("GET", std::string(kApiServer) + "api/kvp_push_message*",
                         net::FakeTransport::Reply::json(reply));
    }
    // Keeps three cases apart: "missing" when there is no row, "NULL" when the row has no value,
    // and otherwise the value as text.
    static std::string storedMessageId() {
        auto st = DBHelper::getInstance().rawQuery("SELECT value FROM app_config WHERE key=?",
                                                   {std::string("APP_PUSH_MESSAGE_ID")});
        return st.next() ? st.columnText(0).value_or("NULL") : "missing";
    }
    // Joins label and action of each push-message event in the order they were logged, for example
    // "SHOW:7" for message 7 being shown and "BUTTON_1:7" for its second button.
    static std::vector<std::string> eventLabels() {
        std::vector<std::string> out;
        for (const auto& e : services::Analytics::shared().eventsNamed("PushMessage"))
            out.push_back(os::stringValue(e.parameters["Label"]) + ":" +
                          os::stringValue(e.parameters["Action"]));
        return out;
    }
    // The id is fixed at 7, which is where the 7 in the expected ids and event labels comes from.
    static os::Value message(const os::Value& fields) {
        return {{"RESULT", 0}, {"MSGID", 7}, {"PUSH_MESSAGE", fields}};
    }

    // The test framework builds a new fixture object for each test, so recorded requests and
    // replies don't carry over from one test to the next.
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

TEST_F(CustomTabBarContainerTest, TheStartTabIsShownAtLoadAndRecordedOnce) {
    auto c = launch(2);
    EXPECT_EQ(c->selectedIndex(), 2);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[2]);
    EXPECT_EQ(c->currentViewController()->parentViewController(), c.get());
    // Only the shown tab's controller is a child of the container; the other three are held in the
    // list but not attached.
    EXPECT_EQ(c->childViewControllers().size(), 1u);
    EXPECT_EQ(c->customTabBar()->selectedIndex(), 2);
    EXPECT_TRUE(c->customTabBar()->tabButtons()[2]->isSelectedTab());
    // launch has already stored the 2, so showing the start tab must not append another one.
    EXPECT_EQ(history(), (std::vector<int64_t>{2}));
    EXPECT_EQ(c->currentViewController()->view()->superview(), c->contentContainer().get());
    EXPECT_EQ(c->currentViewController()->view()->frame(), c->contentContainer()->bounds());
    // The bar, the content and the mask are stacked in that order.
    const auto& subs = c->view()->subviews();
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs[0], c->customTabBar());
    EXPECT_EQ(subs[1], c->contentContainer());
    EXPECT_EQ(subs[2], c->displayView());
    EXPECT_TRUE(c->displayView()->isHidden());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBar::Style::Default);
}

TEST_F(CustomTabBarContainerTest, TappingTabsKeepsTheLastTwoChoices) {
    auto c = launch(2);
    ui::Tester tester(window);
    tester.tapAt(centreOfTab(*c, 0));
    EXPECT_EQ(c->selectedIndex(), 0);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[0]);
    // The history runs from older to newer and holds two entries: {2} becomes {2, 0}, and the next
    // choice pushes out the 2 and leaves {0, 1}.
    EXPECT_EQ(history(), (std::vector<int64_t>{2, 0}));
    tester.tapAt(centreOfTab(*c, 1));
    EXPECT_EQ(history(), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(tester.isShowing("Status"));
    // The tab already shown changes nothing.
    tester.tapAt(centreOfTab(*c, 1));
    EXPECT_EQ(history(), (std::vector<int64_t>{0, 1}));
    // The old tab's screen has left the container.
    EXPECT_EQ(c->viewControllers()[0]->parentViewController(), nullptr);
    EXPECT_EQ(c->childViewControllers().size(), 1u);

    // Each switch is logged with its place among the tabs.
    const auto messages = CustomSetting::sharedInstance().customMessages();
    // The logged place counts from one, so the tab with index 1 is reported as 2 of 4.
    EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                           [](const std::string& m) {
                               return m.find("Tab selected (2 / 4)") != std::string::npos;
                           }),
              messages.end());
}

TEST_F(CustomTabBarContainerTest, PanningTheFloatingBarSwitchesTabs) {
    device().setSystemVersion("26.0");
    auto c = launch(2);
    ui::Tester tester(window);
    const gfx::Point from = centreOfTab(*c, 2);
    // The direction of the pan decides, not the tab under the finger. Moving right from tab 2 ends
    // over the right part of the bar, yet it selects the previous tab, 1.
    tester.drag(from, {from.x + 120, from.y}, 0.6, 10);
    EXPECT_EQ(c->selectedIndex(), 1);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[1]);
    EXPECT_EQ(history(), (std::vector<int64_t>{2, 1}));
    // Lets the first switch come to rest, so the second pan is taken as a gesture of its own.
    runFor(1);
    // The same start point with the opposite direction goes one tab forward, from 1 to 2, although
    // the finger ends further left.
    tester.drag(from, {from.x - 120, from.y}, 0.6, 10);
    EXPECT_EQ(c->selectedIndex(), 2);
    EXPECT_EQ(history(), (std::vector<int64_t>{1, 2}));
    // One impact for each of the two switches, checked at the generator and again at the motor.
    EXPECT_EQ(ImpactFeedbackGenerator::recordedImpacts().size(), 2u);
    EXPECT_EQ(device().service<hw::Vibrator>().events().size(), 2u) << "the motor tapped twice";
}

TEST_F(CustomTabBarContainerTest, SelectingFromCodeMovesTheBarAndIgnoresBadIndices) {
    auto c = launch(0);
    c->setSelectedIndex(3);
    EXPECT_EQ(c->customTabBar()->selectedIndex(), 3);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[3]);
    EXPECT_EQ(history(), (std::vector<int64_t>{0, 3}));
    c->setSelectedIndex(7);  // stored, nothing else changes
    EXPECT_EQ(c->selectedIndex(), 7);
    EXPECT_EQ(c->customTabBar()->selectedIndex(), 3);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[3]);
    EXPECT_EQ(history(), (std::vector<int64_t>{0, 3}));
    // Like 7, a negative index must leave the shown screen alone.
    c->setSelectedIndex(-1);
    EXPECT_EQ(c->currentViewController(), c->viewControllers()[3]);
    // Back to the tab before the last one.
    c->backToLastPage();
    EXPECT_EQ(c->selectedIndex(), 0);
    EXPECT_EQ(history(), (std::vector<int64_t>{3, 0}));
}

// Expected geometry for one device and version, in points. A negative barBottom lifts the bar
// above the bottom edge by that amount; pill marks the floating bar, which has a container view of
// its own.
struct Frames {
    std::string profile, version;
    gfx::Rect bar;
    double heightTabBar;
    double barBottom;
    bool pill;
};

TEST_F(CustomTabBarContainerTest, FramesFollowTheDeviceAndTheSystemVersion) {
    // On the floating bar the height to keep clear is bar, gap and bottom inset: 60 + 28 + 0 = 88
    // without an inset and 60 + 28 + 34 = 122 with one. On the flat bar it is 85 + 34 = 119, and
    // the 10-point rise is not counted.
    const Frames cases[] = {
        // Home button: no bottom inset, the flat bar on the bottom edge.
        {"iphone-8", "12.5.7", {0, 667 - 85, 375, 85}, 85, 0, false},
        {"iphone-8", "15.8", {0, 667 - 85, 375, 85}, 85, 0, false},
        {"iphone-8", "26.0", {16, 667 - 88, 343, 60}, 88, -28, true},
        // Dynamic Island: 34 points below; the flat bar rises 10 points.
        {"iphone-15-pro", "12.0", {0, 852 - 95, 393, 85}, 119, -10, false},
        {"iphone-15-pro", "15.0", {0, 852 - 95, 393, 85}, 119, -10, false},
        {"iphone-15-pro", "26.0", {16, 852 - 88, 361, 60}, 122, -28, true},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.profile + " " + f.version);
        // The device must be chosen before the launch, since the bar's shape and frames depend on
        // its inset and system version.
        useDevice(f.profile, f.version);
        auto c = launch(2);
        EXPECT_EQ(c->customTabBar()->frame(), f.bar);
        EXPECT_EQ(c->HEIGHT_TAB_BAR(), f.heightTabBar);
        EXPECT_EQ(c->tabBarBottomConstraint(), f.barBottom);
        EXPECT_EQ(c->currentTabBarHeight(), f.pill ? 60 : 85);
        EXPECT_EQ(c->customTabBar()->containerView() != nullptr, f.pill);
        // The two version 12 cases have no blur view; the flat bar on 15 and the floating bar on
        // 26 both do.
        EXPECT_EQ(c->customTabBar()->primaryBlurView() != nullptr,
                  f.version != "12.5.7" && f.version != "12.0");
        const gfx::Rect screen = ui::Screen::main().bounds();
        // The content stops at the top edge of the bar, so on the floating bar it also leaves out
        // the 28 points beneath it.
        EXPECT_EQ(c->contentContainer()->frame(), (gfx::Rect{0, 0, screen.width(), f.bar.minY()}));
        // The mask starts at the height to keep clear and is twice as tall, so its lower half
        // hangs below the screen. With 122 it runs from 730 to 974 on a screen of 852.
        EXPECT_EQ(c->displayView()->frame(), (gfx::Rect{0, screen.height() - f.heightTabBar,
                                                        screen.width(), 2 * f.heightTabBar}));
        // The window of this case is dropped before the next pass switches to another device.
        window.reset();
    }
}

TEST_F(CustomTabBarContainerTest, BeforeLayoutTheHeightToKeepClearIsTheWindowsInsetAnd60) {
    makeWindow();
    auto c = CustomTabBarContainer::initWithViewControllers(fourTabs());
    // Until the view has loaded, the bottom inset does not count and only the 60 is reported.
    EXPECT_EQ(c->HEIGHT_TAB_BAR(), 60);
    c->loadViewIfNeeded();
    // The container itself is in no window here, so the 34 can only come from the window made
    // above.
    EXPECT_EQ(c->HEIGHT_TAB_BAR(), 34 + 60);
}

TEST_F(CustomTabBarContainerTest, HidingTheBarLetsTheContentReachTheBottom) {
    auto c = launch(1);
    // Taken before hiding, as the height the content has to return to when the bar is shown again.
    const double barTop = c->customTabBar()->frame().minY();
    c->isHiddeCustomTabBar(true);
    EXPECT_TRUE(c->customTabBar()->isHidden());
    // False means the bottom of the content no longer hangs on the bar. Hiding the bar alone would
    // leave its place empty.
    EXPECT_FALSE(c->contentBottomConstraintOnTabBar());
    EXPECT_EQ(c->contentContainer()->frame().height(), 852);
    EXPECT_EQ(c->currentViewController()->view()->frame().height(), 852);
    c->isHiddeCustomTabBar(true);  // already hidden: nothing
    EXPECT_EQ(c->contentContainer()->frame().height(), 852);
    c->setTabBarHidden_animated(false, true);
    EXPECT_FALSE(c->customTabBar()->isHidden());
    // The content container has its final height straight after the call, even though the change
    // is animated.
    EXPECT_EQ(c->contentContainer()->frame().height(), barTop);
    // The tab's own view is only checked once the animation has had time to end.
    runFor(0.3);
    EXPECT_EQ(c->currentViewController()->view()->frame().height(), barTop);
    // A later layout keeps the choice.
    c->isHiddeCustomTabBar(true);
    // Forces a full layout pass, which would bring the content back above the bar if the pass tied
    // it there without looking at the hidden state.
    c->view()->setNeedsLayout();
    c->view()->layoutIfNeeded();
    EXPECT_EQ(c->contentContainer()->frame().height(), 852);
}

TEST_F(CustomTabBarContainerTest, BarItemsComeFromTheTabScreens) {
    // This screen has neither title nor tab item, so its button must fall back to the title "Tab"
    // and the star symbol.
    auto bare = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    auto plain = std::make_shared<ui::ViewController>();  // not wrapped in a navigation controller
    plain->setTitle("Plain");
    auto c = launch(0, {bare, tab("Status"), tab("Share"), plain});
    const auto& buttons = c->customTabBar()->tabButtons();
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0]->title(), "Tab");
    EXPECT_TRUE(buttons[0]->iconImage().sameAs(CustomTabBarContainer::resizeImage_toSize(
                    gfx::Image::named("symbol_star_fill.png"), {56, 56})) ||
                buttons[0]->iconImage().size() == (gfx::Size{56, 56}));
    EXPECT_EQ(buttons[1]->iconImage().size(), (gfx::Size{56, 56}));  // redrawn below 26
    // The share tab stands third here and keeps its 30 points, while the fourth tab is redrawn to
    // 56, so the exception does not hang on the last position.
    EXPECT_EQ(buttons[2]->iconImage().size(), (gfx::Size{30, 30}));  // the share tab's own size
    EXPECT_EQ(buttons[3]->title(), "Plain");
    EXPECT_EQ(buttons[3]->iconImage().size(), (gfx::Size{56, 56}));  // the star again

    // From 26 on the icons are redrawn to 32 points; below 13 a tab without image has none.
    device().setSystemVersion("26.0");
    // The version is changed before a new container is built, because the icons are prepared while
    // the bar is being filled.
    auto floating = launch(0, {tab("Status")});
    EXPECT_EQ(floating->customTabBar()->tabButtons()[0]->iconImage().size(), (gfx::Size{32, 32}));
    device().setSystemVersion("12.0");
    auto old = launch(0, {ui::NavigationController::make(std::make_shared<ui::ViewController>())});
    EXPECT_TRUE(old->customTabBar()->tabButtons()[0]->iconImage().isNull());
}

// To fill the target, the larger of the two ratios counts: 20 / 40 = 0.5 and 20 / 20 = 1 give a
// scale of 1. The image stays 40 wide, 10 points are cut on each side, and the border between red
// and blue ends up in the middle.
TEST_F(CustomTabBarContainerTest, ResizingFillsTheTargetAndCutsTheOverflow) {
    // A 40 x 20 image, left half red and right half blue, into 20 x 20: the middle 20 x 20 shows.
    gfx::Context ctx({40, 20}, 1);
    ctx.setFillColor(gfx::Color::red());
    ctx.fillRect({0, 0, 20, 20});
    ctx.setFillColor(gfx::Color::blue());
    ctx.fillRect({20, 0, 20, 20});
    const gfx::Image out = CustomTabBarContainer::resizeImage_toSize(ctx.makeImage(), {20, 20});
    EXPECT_EQ(out.size(), (gfx::Size{20, 20}));
    EXPECT_EQ(out.scale(), ui::Screen::main().scale());
    // Pixel positions, not points: at a screen scale of 3 the result is 60 x 60 pixels, so x = 3
    // is near the left edge, x = 56 near the right one and row 30 halfway down.
    EXPECT_TRUE(nearColor(out.pixel(3, 30), gfx::Color::red()));
    EXPECT_TRUE(nearColor(out.pixel(56, 30), gfx::Color::blue()));
    // A null image has no size to compute a ratio from and comes back as null.
    EXPECT_TRUE(CustomTabBarContainer::resizeImage_toSize({}, {20, 20}).isNull());
}

TEST_F(CustomTabBarContainerTest, TheHomePageReloadsOnlyWhenItIsTheFirstTabsFirstScreen) {
    auto home = std::make_shared<FakeHomePage>();
    // Starts on tab 2, so the home page is reloaded while another tab is on screen.
    auto c = launch(2, {tab("Trade-In", home), tab("Status"), tab("Check"), tab("Share")});
    c->loadHomeRequestOnWebView();
    // Exactly one also shows that the launch did not call the reload on its own.
    EXPECT_EQ(home->loads, 1);
    EXPECT_EQ(c->selectedIndex(), 2);  // the selected tab stays

    // Second in its stack, or not wrapped: no reload.
    auto deeper = std::make_shared<FakeHomePage>();
    auto nav = tab("Trade-In");
    // The plain screen from tab() stays at the bottom of the stack, which makes the home page the
    // second screen, though it is the one on top.
    nav->pushViewController(deeper, false);
    auto c2 = launch(0, {nav, tab("Status")});
    c2->loadHomeRequestOnWebView();
    auto bareHome = std::make_shared<FakeHomePage>();
    // The home page is the first tab itself here, without a navigation controller around it.
    auto c3 = launch(0, {bareHome, tab("Status")});
    c3->loadHomeRequestOnWebView();
    EXPECT_EQ(deeper->loads + bareHome->loads, 0);
    // With no tabs there is no first one to look at, and the call must simply return.
    CustomTabBarContainer::initWithViewControllers({})->loadHomeRequestOnWebView();
}

TEST_F(CustomTabBarContainerTest, TheTermsCoverTheContainerUntilTheUserHasAgreed) {
    int made = 0;
    // The factory replaces the real terms view with a marked one and counts how often the
    // container asks for it.
    ShellScreens::setTermsViewFactory([&](const gfx::Rect& frame) {
        ++made;
        auto v = std::make_shared<ui::View>(frame);
        v->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
        v->setAccessibilityIdentifier("terms");
        return v;
    });
    auto c = launch(2);
    EXPECT_TRUE(c->hasCheckedPrivacyTerms());
    ASSERT_EQ(made, 1);
    // The last subview is the topmost one, so the terms lie above the bar and the content, and
    // with the full bounds they cover both.
    EXPECT_EQ(c->view()->subviews().back()->accessibilityIdentifier(), "terms");
    EXPECT_EQ(c->view()->subviews().back()->frame(), c->view()->bounds());

    // A later appearance does not look again.
    window->setRootViewController(nullptr);
    window->setRootViewController(c);
    runFor(1);
    EXPECT_EQ(made, 1);

    // With the agreement stored, the terms never show.
    os::UserDefaults::standard().setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
    made = 0;
    launch(2);
    EXPECT_EQ(made, 0);
}

TEST_F(CustomTabBarContainerTest, ThePushMessageIsAskedWithTheLastIdShown) {
    // The shipped database has the row; without it, the row is made with 0.
    DBHelper::getInstance().exeSQL("DELETE FROM app_config WHERE key=?",
                                   {std::string("APP_PUSH_MESSAGE_ID")});
    EXPECT_EQ(storedMessageId(), "missing");
    // The return value is not needed, as this launch is judged by the row it leaves and the
    // request it sends.
    launch(2);
    EXPECT_EQ(storedMessageId(), "0");  // inserted with 0
    auto sent = transport->requestsTo(std::string(kApiServer) + "api/kvp_push_message*");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].url.find("msgId=0"), std::string::npos);

    DBHelper::getInstance().exeSQL("UPDATE app_config SET value='41' WHERE key=?",
                                   {std::string("APP_PUSH_MESSAGE_ID")});
    // No message is answered here, so the 41 can only have been read from the database.
    auto c = launch(2);
    EXPECT_EQ(c->msgId(), 41);
    sent = transport->requestsTo(std::string(kApiServer) + "api/kvp_push_message*");
    // The transport keeps the requests of both launches, and the second entry belongs to the
    // second one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].url.find("msgId=41"), std::string::npos);
}

TEST_F(CustomTabBarContainerTest, AMessageIsShownStoredAndItsButtonOpensATrustedPage) {
    // Only the second button has an address. The buttons appear in the order of their numbers, and
    // the number returns in the event label.
    answerPush(message({{"title", "New in 5.2"},
                        {"message", "Battery health report"},
                        {"button0_text", "Later"},
                        {"button1_text", "Open"},
                        {"button1_url", "https://www.kestrelvale.example/news/52"}}));
    auto c = launch(2);
    ui::Tester tester(window);
    tester.settle();
    ASSERT_TRUE(tester.isAlertShowing());
    EXPECT_EQ(tester.alertTitle(), "New in 5.2");
    EXPECT_EQ(tester.alertMessage(), "Battery health report");
    EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Later", "Open"}));
    // The id is taken over and stored when the message is shown, before the user has pressed a
    // button.
    EXPECT_EQ(c->msgId(), 7);
    EXPECT_EQ(storedMessageId(), "7");
    EXPECT_EQ(os::stringValue(c->pushMsgDict()["title"]), "New in 5.2");
    EXPECT_EQ(eventLabels(), (std::vector<std::string>{"SHOW:7"}));

    ASSERT_TRUE(tester.tapAlertAction("Open"));
    tester.settle();
    const auto opened = device().urls().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, "https://www.kestrelvale.example/news/52");
    EXPECT_EQ(eventLabels(), (std::vector<std::string>{"SHOW:7", "BUTTON_1:7"}));
}

TEST_F(CustomTabBarContainerTest, AButtonWithAnUntrustedAddressOpensNothing) {
    // Each address fails for its own reason: a host that merely begins with a known name, http
    // instead of https, a known name placed before an @ where it is only user information, schemes
    // other than https, and a backslash in front of the @.
    for (const char* url :
         {"https://kestrelvale.example.attacker.test/login", "http://www.kestrelvale.example/news",
          "https://www.kestrelvale.example@attacker.test/", "javascript:alert(1)", "tel:0800000000",
          "app-settings:", "https://evil.example\\@www.kestrelvale.example/"}) {
        SCOPED_TRACE(url);
        // Events and opened addresses would pile up over the passes, so both are emptied to make
        // the checks below count this launch alone.
        services::Analytics::shared().reset();
        device().urls().clearOpened();
        answerPush(message({{"title", "Offer"},
                            {"message", "Tap to claim"},
                            {"button0_text", "Claim"},
                            {"button0_url", url}}));
        // From the second pass on, id 7 is already stored and the message with id 7 is shown all
        // the same. The stored id goes out with the request; it does not filter the answer.
        launch(2);
        ui::Tester tester(window);
        tester.settle();
        EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Claim"}));
        ASSERT_TRUE(tester.tapAlertAction("Claim"));
        tester.settle();
        EXPECT_TRUE(device().urls().openedURLs().empty());
        // The press is still counted.
        EXPECT_EQ(eventLabels(), (std::vector<std::string>{"SHOW:7", "BUTTON_0:7"}));
        window.reset();
    }
}

TEST_F(CustomTabBarContainerTest, AButtonWithoutAddressOpensNothingButIsCounted) {
    answerPush(message({{"title", "Hello"},
                        {"message", "Welcome"},
                        {"button0_text", "OK"},
                        {"button0_url", ""},
                        {"button1_text", "More"}}));
    launch(2);
    ui::Tester tester(window);
    tester.settle();
    // The pressed button has no address entry at all, while the empty address belongs to the other
    // one.
    ASSERT_TRUE(tester.tapAlertAction("More"));
    tester.settle();
    EXPECT_TRUE(device().urls().openedURLs().empty());
    EXPECT_EQ(eventLabels(), (std::vector<std::string>{"SHOW:7", "BUTTON_1:7"}));
}

TEST_F(CustomTabBarContainerTest, RepliesWithoutAMessageShowAndWriteNothing) {
    // Among the cases are an id without a message, a message without an id, an id that is null or
    // no number, a message that is null or plain text, and a reply that is a list. Id and message
    // must both be usable before anything happens.
    const os::Value replies[] = {
        {{"RESULT", "FALSE"}},
        {{"MSGID", 9}},
        {{"PUSH_MESSAGE", {{"title", "t"}, {"button0_text", "OK"}}}},
        {{"MSGID", nullptr}, {"PUSH_MESSAGE", {{"title", "t"}, {"button0_text", "OK"}}}},
        {{"MSGID", "abc"}, {"PUSH_MESSAGE", {{"title", "t"}, {"button0_text", "OK"}}}},
        {{"MSGID", 9}, {"PUSH_MESSAGE", nullptr}},
        {{"MSGID", 9}, {"PUSH_MESSAGE", "text"}},
        os::Value::array({1, 2}),
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        answerPush(reply);
        auto c = launch(2);
        ui::Tester tester(window);
        tester.settle();
        EXPECT_FALSE(tester.isAlertShowing());
        EXPECT_EQ(c->msgId(), 0);
        // The row still holds its starting 0, so the same messages would be asked for again at the
        // next launch.
        EXPECT_EQ(storedMessageId(), "0");
        EXPECT_TRUE(eventLabels().empty());
        window.reset();
    }
    // An id given as text is taken.
    answerPush({{"MSGID", "12"},
                {"PUSH_MESSAGE", {{"title", "t"}, {"message", "m"}, {"button0_text", "OK"}}}});
    auto c = launch(2);
    ui::Tester(window).settle();
    EXPECT_EQ(c->msgId(), 12);
    EXPECT_EQ(storedMessageId(), "12");
}

// Ids past 32 bits are kept whole where they are stored, sent back and counted; ids that do not
// fit 64 bits are refused, never cut.
TEST_F(CustomTabBarContainerTest, PushMessageIdsAreKeptAs64BitOrRefused) {
    // An id as the server sends it, next to the text expected in the database, the request and the
    // event.
    struct Case {
        os::Value id;
        const char* kept;  // nullptr: the message is refused
    };
    // The limits are tried from both sides. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so a detour through one would end in 992. 9223372036854775807 is the largest signed
    // 64-bit value, and the next number up is refused. A float passes only when it is whole, such
    // as 12.0.
    const Case cases[] = {
        {4294967296LL, "4294967296"},  // 2^32: was shown as message 0
        {4294967303LL, "4294967303"},  // 2^32 + 7: was shown as message 7
        {"9007199254740993", "9007199254740993"},
        {9223372036854775807LL, "9223372036854775807"},
        {"-3", "-3"},
        {12.0, "12"},
        {9223372036854775808ULL, nullptr},
        {"99999999999999999999", nullptr},
        {"4294967296.5", nullptr},
        {1e30, nullptr},
        {7.5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.dump());
        // Back to 0 before each case, so a refused id shows as 0 and not as the id kept by the
        // case before.
        DBHelper::getInstance().exeSQL("UPDATE app_config SET value=0 WHERE key=?",
                                       {std::string("APP_PUSH_MESSAGE_ID")});
        services::Analytics::shared().reset();
        // Leaves two requests to find below: the one from this launch and the one from the launch
        // after it.
        transport->clearRequests();
        answerPush({{"MSGID", c.id},
                    {"PUSH_MESSAGE", {{"title", "t"}, {"message", "m"}, {"button0_text", "OK"}}}});
        auto c1 = launch(2);
        ui::Tester tester(window);
        tester.settle();
        EXPECT_EQ(tester.isAlertShowing(), c.kept != nullptr);
        const std::string kept = c.kept ? c.kept : "0";
        EXPECT_EQ(storedMessageId(), kept);
        EXPECT_EQ(std::to_string(c1->msgId()), kept);
        if (c.kept) {
            EXPECT_EQ(eventLabels(), (std::vector<std::string>{"SHOW:" + kept}));
        }
        window.reset();
        // The next launch asks for messages after the one kept.
        launch(2);
        const auto sent = transport->requestsTo(std::string(kApiServer) + "api/kvp_push_message*");
        ASSERT_EQ(sent.size(), 2u);
        // The ampersands on both sides pin down the whole number; without them a longer id
        // beginning with the same digits would match too.
        EXPECT_NE(sent[1].url.find("&msgId=" + kept + "&"), std::string::npos) << sent[1].url;
        window.reset();
    }
    // A stored value that is no 64-bit id counts as none shown.
    for (const char* stored : {"99999999999999999999", "abc", "4294967296.5"}) {
        SCOPED_TRACE(stored);
        DBHelper::getInstance().exeSQL("UPDATE app_config SET value=? WHERE key=?",
                                       {std::string(stored), std::string("APP_PUSH_MESSAGE_ID")});
        transport->clearRequests();
        // The reply carries no message, so no new id can hide what was made of the stored value.
        answerPush({{"RESULT", "FALSE"}});
        auto c2 = launch(2);
        EXPECT_EQ(c2->msgId(), 0);
        const auto sent = transport->requestsTo(std::string(kApiServer) + "api/kvp_push_message*");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].url.find("&msgId=0&"), std::string::npos) << sent[0].url;
        window.reset();
    }
}

TEST_F(CustomTabBarContainerTest, TheMaskCoversTheBarAreaWhenAskedFor) {
    auto c = launch(2);
    // The argument tells whether the mask is hidden: false brings it up and true takes it away.
    c->isShowMaskView(false);
    EXPECT_FALSE(c->displayView()->isHidden());
    EXPECT_EQ(c->displayView()->backgroundColor(), gfx::Color::rgb255(112, 112, 112));
    EXPECT_EQ(c->displayView()->alpha(), 0.5);
    // The exam mode picks the colour: the grey of 112 was set in the general mode, and the
    // professional one gives black, even on the call that hides the mask.
    CustomSetting::sharedInstance().setExamMode(ExamModeProfessional);
    c->isShowMaskView(true);
    EXPECT_TRUE(c->displayView()->isHidden());
    EXPECT_EQ(c->displayView()->backgroundColor(), gfx::Color::black());
    // The settings object is shared, so the mode is put back for whatever runs afterwards.
    CustomSetting::sharedInstance().setExamMode(ExamModeGeneral);

    const gfx::Image strip = c->createImageWithColor(gfx::Color::white());
    // A quarter of the 393-point screen is 98.25 points, which does not come out in whole pixels,
    // hence the tolerance of 1.
    EXPECT_NEAR(strip.size().width, 393 / 4.0, 1);  // whole pixels
    EXPECT_EQ(strip.size().height, 300);
    // Only the size of the rectangle matters: its origin of (5, 5) neither enlarges the image nor
    // shifts the fill, so the pixel at (1, 1) is already red.
    const gfx::Image fill =
        CustomTabBarContainer::createColor_rect(gfx::Color::red(), {5, 5, 10, 4});
    EXPECT_EQ(fill.size(), (gfx::Size{10, 4}));
    EXPECT_TRUE(nearColor(fill.pixel(1, 1), gfx::Color::red()));
}

}  // namespace
