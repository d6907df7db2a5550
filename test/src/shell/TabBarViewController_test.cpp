// The older tab shell and its navigation wrapper: the four tabs and their order, the start tab by
// language, tab choices and their history, hiding the bar, the push message on later appearances,
// the home-page reload by language, the wide tab bar and the navigation bar's recorded height.
#include "shell/TabBarViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AppShellFixture.h"
#include "core/CustomSetting.h"
#include "hw/UrlOpener.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "os/SystemLog.h"
#include "services/Analytics.h"
#include "shell/HomeWebPage.h"
#include "shell/ShellScreens.h"
#include "ui/BarItems.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"

namespace {

constexpr const char* kTabApiServer = "https://api.kestrelvale.example/";

class HomePage : public ui::ViewController, public HomeWebPage {
  public:
    void loadWebRequest() override { ++loads; }
    int loads = 0;
};

class TabBarViewControllerTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL(kTabApiServer);
    }
    std::shared_ptr<TabBarViewController> show(const std::string& language = "en-US") {
        os::Locale::current().setPreferredLanguages({language});
        auto shell = std::make_shared<TabBarViewController>();
        makeWindow();
        window->setRootViewController(shell);
        window->layoutIfNeeded();
        runFor(1);
        return shell;
    }
    // Out of the window and back: a later appearance.
    void appearAgain(const std::shared_ptr<TabBarViewController>& shell) {
        window->setRootViewController(nullptr);
        window->setRootViewController(shell);
        window->layoutIfNeeded();
        ui::Tester(window).settle();
    }
    static std::vector<int64_t> history() {
        return CustomSetting::sharedInstance().selectedHistory();
    }
    static std::string titleOf(const std::shared_ptr<ui::ViewController>& tab) {
        return tab->tabBarItem()->title();
    }
    gfx::Point centreOfTab(TabBarViewController& shell, size_t index) {
        const auto& b = shell.tabBar()->buttons()[index];
        return b->convertPoint(b->bounds().center(), nullptr);
    }
    void answerPush(const os::Value& reply) {
        transport->reply("GET", std::string(kTabApiServer) + "api/kvp_push_message*",
                         net::FakeTransport::Reply::json(reply));
    }
    size_t pushRequests() const {
        return transport->requestsTo(std::string(kTabApiServer) + "api/kvp_push_message*").size();
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

TEST_F(TabBarViewControllerTest, FourTabsInTheContainersOrderWithTheirNavigationWrappers) {
    auto shell = show("en-US");
    ASSERT_EQ(shell->viewControllers().size(), 4u);
    EXPECT_EQ(shell->viewControllers()[0], shell->nc1());
    EXPECT_EQ(shell->viewControllers()[1], shell->nc4());
    EXPECT_EQ(shell->viewControllers()[2], shell->nc2());
    EXPECT_EQ(shell->viewControllers()[3], shell->nc3());
    std::vector<std::string> titles;
    for (const auto& t : shell->viewControllers()) titles.push_back(titleOf(t));
    EXPECT_EQ(titles, (std::vector<std::string>{"Trade-In", "Status", "Check", "Share"}));
    EXPECT_EQ(shell->nc3()->tabBarItem()->image().size(),
              gfx::Image::named("tab_share.png").size());
    EXPECT_TRUE(shell->nc1()->isNavigationBarHidden());
    EXPECT_FALSE(shell->nc2()->isNavigationBarHidden());
    for (const auto& nc : {shell->nc1(), shell->nc2(), shell->nc3(), shell->nc4()}) {
        ASSERT_TRUE(nc->navigationItem().backBarButtonItem());
        EXPECT_EQ(nc->navigationItem().backBarButtonItem()->title(), "");
    }
    EXPECT_NE(std::dynamic_pointer_cast<CustomTabBar>(shell->tabBar()), nullptr);
    EXPECT_EQ(shell->tabBar()->tintColor(), gfx::Color::rgb255(31, 122, 183));
    EXPECT_EQ(shell->tabBar()->unselectedItemTintColor(), gfx::Color::black());
    EXPECT_TRUE(shell->tabBar()->clipsToBounds());
    EXPECT_EQ(shell->selectedIndex(), 2u);
    EXPECT_EQ(history(), (std::vector<int64_t>{2}));
    EXPECT_EQ(shell->screenBounds(), ui::Screen::main().bounds());

    // The bar's height is 60 and the home indicator's 34; the mask waits hidden over it.
    EXPECT_EQ(shell->HEIGHT_TAB_BAR(), 94);
    EXPECT_EQ(shell->tabBar()->frame(), (gfx::Rect{0, 852 - 94, 393, 94}));
    EXPECT_TRUE(shell->displayView()->isHidden());
    EXPECT_EQ(shell->displayView()->alpha(), 0.5);
    EXPECT_EQ(shell->view()->subviews().back(), shell->displayView());
}

TEST_F(TabBarViewControllerTest, TraditionalChineseStartsOnTheWebTabOthersOnTheCheckTab) {
    auto hant = show("zh-Hant-TW");
    EXPECT_EQ(hant->selectedIndex(), 0u);
    EXPECT_EQ(titleOf(hant->nc1()), "估價");
    CustomSetting::sharedInstance().setSelectedHistory({});
    auto de = show("de-DE");
    EXPECT_EQ(de->selectedIndex(), 2u);
    EXPECT_EQ(titleOf(de->nc1()), "Konto");
    EXPECT_EQ(de->nc1()->tabBarItem()->image().size(), gfx::Image::named("tab_member.png").size());
}

TEST_F(TabBarViewControllerTest, ChoosingTabsKeepsTheLastTwo) {
    auto shell = show();
    ui::Tester tester(window);
    tester.tapAt(centreOfTab(*shell, 0));
    EXPECT_EQ(shell->selectedIndex(), 0u);
    EXPECT_EQ(history(), (std::vector<int64_t>{2, 0}));
    tester.tapAt(centreOfTab(*shell, 3));
    EXPECT_EQ(history(), (std::vector<int64_t>{0, 3}));
    EXPECT_EQ(shell->selectedViewController(), shell->nc3());
    const auto messages = CustomSetting::sharedInstance().customMessages();
    EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                           [](const std::string& m) {
                               return m.find("Tab selected (4 / 4)") != std::string::npos;
                           }),
              messages.end());
}

TEST_F(TabBarViewControllerTest, TheStatusScreensCanHideTheBar) {
    auto shell = show();
    auto content = shell->selectedViewController()->view();
    const double withBar = content->frame().height();
    shell->isHiddeCustomTabBar(true);
    EXPECT_TRUE(shell->tabBar()->isHidden());
    EXPECT_EQ(content->frame().height(), 852);
    shell->isHiddeCustomTabBar(false);
    EXPECT_FALSE(shell->tabBar()->isHidden());
    EXPECT_EQ(content->frame().height(), withBar);
}

TEST_F(TabBarViewControllerTest, ThePushMessageIsFetchedOnLaterAppearances) {
    answerPush({{"MSGID", 3},
                {"PUSH_MESSAGE",
                 {{"title", "Update"},
                  {"message", "Version 5.3 is out"},
                  {"button0_text", "Close"},
                  {"button1_text", "Details"},
                  {"button1_url", "https://www.kestrelvale.example/5.3"}}}});
    auto shell = show();
    EXPECT_TRUE(shell->isChecked());
    EXPECT_EQ(pushRequests(), 0u);  // not on the first appearance

    appearAgain(shell);
    EXPECT_EQ(pushRequests(), 1u);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.isAlertShowing());
    EXPECT_EQ(tester.alertTitle(), "Update");
    EXPECT_EQ(tester.alertMessage(), "Version 5.3 is out");
    EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Close", "Details"}));
    EXPECT_EQ(shell->msgId(), 3);
    ASSERT_TRUE(tester.tapAlertAction("Details"));
    tester.settle();
    ASSERT_EQ(device().urls().openedURLs().size(), 1u);
    EXPECT_EQ(device().urls().openedURLs()[0].url, "https://www.kestrelvale.example/5.3");
    const auto events = services::Analytics::shared().eventsNamed("PushMessage");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].parameters["Label"], "BUTTON_1");
    EXPECT_EQ(events[1].parameters["Action"], "3");
}

TEST_F(TabBarViewControllerTest, AnUntrustedButtonOpensNothingAndOtherIndicesDoNothing) {
    answerPush({{"MSGID", 4},
                {"PUSH_MESSAGE",
                 {{"title", "Prize"},
                  {"message", "You won"},
                  {"button0_text", "Claim"},
                  {"button0_url", "https://prize.attacker.test/claim"}}}});
    auto shell = show();
    appearAgain(shell);
    ui::Tester tester(window);
    EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Claim"}));
    ASSERT_TRUE(tester.tapAlertAction("Claim"));
    tester.settle();
    EXPECT_TRUE(device().urls().openedURLs().empty());
    EXPECT_EQ(services::Analytics::shared().eventsNamed("PushMessage").size(), 2u);
    auto alert = ui::AlertView::make("x", "y", {}, std::string("OK"));
    shell->alertView_clickedButtonAtIndex(*alert, 2);
    EXPECT_EQ(services::Analytics::shared().eventsNamed("PushMessage").size(), 2u);
}

struct Reload {
    const char* language;
    int loads;
};

TEST_F(TabBarViewControllerTest, TheHomePageReloadsOnlyForTheMarketLanguages) {
    ui::Storyboard::registerClass<HomePage>(ShellScreens::kStoryboard, ShellScreens::kWebScreen);
    for (const auto& c :
         {Reload{"vi-VN", 0}, Reload{"de-DE", 0}, Reload{"en-US", 1}, Reload{"ja-JP", 1}}) {
        SCOPED_TRACE(c.language);
        auto shell = show(c.language);
        auto* home = dynamic_cast<HomePage*>(shell->nc1()->viewControllers().front().get());
        ASSERT_NE(home, nullptr);
        shell->loadHomeRequestOnWebView();
        EXPECT_EQ(home->loads, c.loads);
        window.reset();
    }
}

struct Wide {
    double width;
    bool sideBySide;
};

TEST_F(TabBarViewControllerTest, AWideBarPutsEachIconBesideItsTitle) {
    for (const auto& c : {Wide{499, false}, Wide{500, true}, Wide{820, true}}) {
        SCOPED_TRACE(c.width);
        auto bar = std::make_shared<CustomTabBar>();
        std::vector<std::shared_ptr<ui::TabBarItem>> items;
        for (const char* t : {"Trade-In", "Status", "Check", "Share"})
            items.push_back(ui::TabBarItem::make(t, gfx::Image::named("tab_check.png")));
        bar->setItems(items);
        bar->setFrame({0, 0, c.width, 60});
        bar->layoutIfNeeded();
        const double share = c.width / 4;
        for (size_t i = 0; i < 4; ++i) {
            const auto& b = bar->buttons()[i];
            const gfx::Rect icon = b->imageView()->frame();
            const gfx::Rect title = b->titleLabel()->frame();
            if (c.sideBySide) {
                EXPECT_EQ(b->frame(), (gfx::Rect{share * i, 0, share, 60}));
                EXPECT_NEAR(title.minX() - icon.maxX(), 5, 1e-9);
                EXPECT_NEAR(icon.minX(), (share - icon.width() - title.width()) / 2, 1e-9);
                EXPECT_NEAR(icon.midY(), 30, 1e-9);
                EXPECT_NEAR(title.midY(), 30, 1e-9);
            } else {
                EXPECT_EQ(b->frame().height(), ui::TabBar::kHeight);
                EXPECT_LT(icon.minY(), title.minY());  // the platform's icon above title
                EXPECT_NEAR(icon.midX(), share / 2, 1e-9);
            }
        }
        const auto lines = os::SystemLog::shared().captured();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), os::format("this fram size is :%f", c.width)),
            lines.end());
    }
}

TEST_F(TabBarViewControllerTest, TheNavigationWrapperRecordsItsBarsHeight) {
    auto& settings = CustomSetting::sharedInstance();
    auto plain = navigationViewController::make(std::make_shared<ui::ViewController>());
    plain->loadViewIfNeeded();
    EXPECT_EQ(settings.heightOfNavigationBar(), 44);
    EXPECT_EQ(plain->navigationBar()->tintColor(), gfx::Color::rgb255(31, 122, 183));
    EXPECT_EQ(plain->navigationBar()->barTintColor(), gfx::Color::white());
    EXPECT_FALSE(plain->navigationBar()->isTranslucent());
    EXPECT_FALSE(ui::NavigationBar::appearance().backIndicatorImage.isNull());

    // A measured 50 is stored as 44; a height already recorded stays.
    for (double measured : {50.0, 64.0}) {
        SCOPED_TRACE(measured);
        settings.setHeightOfNavigationBar(0);
        auto nc = navigationViewController::make(std::make_shared<ui::ViewController>());
        nc->navigationBar()->setFrame({0, 0, 393, measured});
        nc->loadViewIfNeeded();
        EXPECT_EQ(settings.heightOfNavigationBar(), measured == 50 ? 44 : measured);
        auto again = navigationViewController::make(std::make_shared<ui::ViewController>());
        again->loadViewIfNeeded();
        EXPECT_EQ(settings.heightOfNavigationBar(), measured == 50 ? 44 : measured);
    }
}

}  // namespace
