// Reaching the tab shell at the window's root, whichever shell it is, and the storyboard's
// initial controller.
#include "shell/TabShell.h"

#include <gtest/gtest.h>

#include "AppShellFixture.h"
#include "net/FakeTransport.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "shell/TabBarViewController.h"
#include "ui/Storyboard.h"

namespace {

class TabShellTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        // The member initializer below has already built the fake, since GoogleTest constructs the
        // fixture before calling SetUp, so it is the shared transport before the test body makes a
        // shell.
        net::Transport::setShared(transport);
    }
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

TEST_F(TabShellTest, EitherShellAtTheRootAnswersTheSameCalls) {
    EXPECT_EQ(TabShell::rootOfApplication(), nullptr);  // no window
    makeWindow();
    window->setRootViewController(std::make_shared<ui::ViewController>());
    EXPECT_EQ(TabShell::rootOfApplication(), nullptr);  // not a shell

    auto container = ShellScreens::makeTabBarContainer();
    window->setRootViewController(container);
    window->layoutIfNeeded();
    TabShell* shell = TabShell::rootOfApplication();
    // Comparing addresses after the upcast proves the lookup returned this very container; the
    // fatal assertion also keeps a null result from being dereferenced below.
    ASSERT_EQ(shell, static_cast<TabShell*>(container.get()));
    shell->isHiddeCustomTabBar(true);
    EXPECT_TRUE(container->customTabBar()->isHidden());
    // Asked after the bar was hidden, so hiding must not reduce the figure: 119 here, against 94
    // for the other shell.
    EXPECT_EQ(shell->HEIGHT_TAB_BAR(), 34 + 85);

    ShellScreens::registerTabShellInStoryboard();
    auto initial = ui::Storyboard::storyboardWithName(ShellScreens::kStoryboard)
                       ->instantiateInitialViewController();
    auto older = std::dynamic_pointer_cast<TabBarViewController>(initial);
    ASSERT_NE(older, nullptr);
    window->setRootViewController(older);
    window->layoutIfNeeded();
    // The lookup is repeated because the earlier pointer still refers to the container, which its
    // local shared pointer keeps alive after it stops being the root.
    shell = TabShell::rootOfApplication();
    ASSERT_EQ(shell, static_cast<TabShell*>(older.get()));
    shell->isHiddeCustomTabBar(true);
    EXPECT_TRUE(older->tabBar()->isHidden());
    EXPECT_EQ(shell->HEIGHT_TAB_BAR(), 34 + 60);
}

}  // namespace
