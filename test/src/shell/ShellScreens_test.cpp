// The launch's tab shell: the four tabs with their titles, images and navigation controllers, the
// start tab by language, placeholder screens until their subsystems register theirs, and a
// snapshot of the shell on two device profiles for a person to look at.
#include "shell/ShellScreens.h"

#include <gtest/gtest.h>

#include "AppShellFixture.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "shell/CustomTabBarContainer.h"
#include "ui/BarItems.h"
#include "ui/NavigationController.h"
#include "ui/Storyboard.h"

namespace {

class ShellScreensTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        net::Transport::setShared(transport);  // the push request fails quietly
    }
    static ui::ViewController& screenOf(const std::shared_ptr<ui::ViewController>& tab) {
        auto* nav = dynamic_cast<ui::NavigationController*>(tab.get());
        EXPECT_NE(nav, nullptr);
        return *nav->viewControllers().front();
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

class RegisteredStatus : public ui::ViewController {};

TEST_F(ShellScreensTest, TheLaunchTabsHoldTheirTitlesImagesAndNavigationControllers) {
    // English: the market tab; the status screen comes from the storyboard.
    ui::Storyboard::registerClass<RegisteredStatus>(ShellScreens::kStoryboard,
                                                    ShellScreens::kStatusScreen);
    auto tabs = ShellScreens::makeTabNavigationControllers();
    ASSERT_EQ(tabs.size(), 4u);
    const char* titles[] = {"Trade-In", "Status", "Check", "Share"};
    const char* images[] = {"tab_appraise.png", "tab_status.png", "tab_check.png",
                            "tab_share_on.png"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto& screen = screenOf(tabs[i]);
        EXPECT_EQ(screen.title(), titles[i]);
        EXPECT_EQ(screen.tabBarItem()->title(), titles[i]);
        EXPECT_EQ(screen.tabBarItem()->image().size(), gfx::Image::named(images[i]).size());
        EXPECT_FALSE(screen.tabBarItem()->image().isNull());
        EXPECT_TRUE(screen.tabBarItem()->selectedImage().sameAs(screen.tabBarItem()->image()));
        EXPECT_TRUE(screen.isViewLoaded());
        EXPECT_EQ(screen.view()->backgroundColor(), gfx::Color::white());
        EXPECT_EQ(dynamic_cast<ui::NavigationController&>(*tabs[i]).isNavigationBarHidden(),
                  i == 0);
    }
    EXPECT_NE(dynamic_cast<RegisteredStatus*>(&screenOf(tabs[1])), nullptr);
    EXPECT_EQ(dynamic_cast<RegisteredStatus*>(&screenOf(tabs[2])), nullptr);
}

struct Start {
    const char* language;
    const char* webTitleKey;
    int64_t start;
};

TEST_F(ShellScreensTest, TheLanguageChoosesTheWebTabAndTheStartTab) {
    for (const auto& c :
         {Start{"zh-Hant-TW", "LOCALIZE_TAB_MARKET", 0}, Start{"ja-JP", "LOCALIZE_TAB_MARKET", 2},
          Start{"en-US", "LOCALIZE_TAB_MARKET", 2}, Start{"de-DE", "LOCALIZE_TAB_MEMBER", 2},
          Start{"vi-VN", "LOCALIZE_TAB_MEMBER", 2}}) {
        SCOPED_TRACE(c.language);
        os::Locale::current().setPreferredLanguages({c.language});
        CustomSetting::sharedInstance().setSelectedHistory({});
        auto container = ShellScreens::makeTabBarContainer();
        EXPECT_EQ(container->selectedIndex(), c.start);
        EXPECT_FALSE(container->isViewLoaded());
        EXPECT_EQ(CustomSetting::sharedInstance().selectedHistory(),
                  (std::vector<int64_t>{c.start}));
        EXPECT_EQ(screenOf(container->viewControllers()[0]).title(),
                  CustomUtil::langStr(c.webTitleKey));
    }
}

struct Snapshot {
    const char* profile;
    const char* version;
    const char* file;
};

TEST_F(ShellScreensTest, SnapshotsOfTheShellOnTwoPhones) {
    for (const auto& s : {Snapshot{"iphone-15-pro", "", "shell-iphone-15-pro.png"},
                          Snapshot{"iphone-8", "", "shell-iphone-8.png"},
                          Snapshot{"iphone-15-pro", "26.0", "shell-iphone-15-pro-26.png"}}) {
        SCOPED_TRACE(s.file);
        useDevice(s.profile, s.version);
        CustomSetting::sharedInstance().setSelectedHistory({});
        makeWindow();
        auto container = ShellScreens::makeTabBarContainer();
        window->setRootViewController(container);
        window->layoutIfNeeded();
        runFor(2);
        ui::Tester tester(window);
        // The selected tab's placeholder screen and all four titles are on screen.
        const std::string title = screenOf(container->currentViewController()).title();
        EXPECT_GE(tester.findAllByText(title).size(), 1u);
        for (const auto& b : container->customTabBar()->tabButtons())
            EXPECT_TRUE(tester.isVisible(*b->titleLabel())) << b->title();
        const auto path = kvtest::Environment::outputDir() / s.file;
        ASSERT_TRUE(tester.writeScreenshot(path));
        EXPECT_TRUE(std::filesystem::exists(path));
        window.reset();
    }
}

}  // namespace
