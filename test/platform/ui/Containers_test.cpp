/*
 * Checks the navigation and tab bar controllers as containers: which child is on screen, who its
 * parent is, where its view ends up and what the delegates are told. Recording controllers are
 * installed as children of a container, which becomes the window's root. Operations then come from
 * code or from taps, and animated ones need settle() before their outcome is read. Frames are
 * compared in window coordinates for a window of 390 by 844 points, with 47 points above the
 * navigation bar and 34 below the tab buttons.
 */
#include "ControllerTest.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

using namespace ui;

namespace {
class ContainersTest : public ControllerTest {
  public:
    void SetUp() override {
        // The base set-up runs before the window is made, so the window is created in the prepared
        // environment.
        ControllerTest::SetUp();
        window = makeWindow();
    }
    std::shared_ptr<Window> window;
};

// Converts to window coordinates, so views at different depths of the hierarchy can be compared
// with each other.
Rect inWindow(View& v) {
    return v.convertRect(v.bounds(), nullptr);
}

// Samples the moving flags inside the appearance callbacks, because they describe the transition
// in progress and no longer hold after it. One entry is added per callback, so the vectors also
// show how often each was called.
class Leaving : public Recorder {
  public:
    using Recorder::Recorder;
    void viewWillDisappear(bool animated) override {
        movingFrom.push_back(isMovingFromParentViewController());
        Recorder::viewWillDisappear(animated);
    }
    void viewWillAppear(bool animated) override {
        movingTo.push_back(isMovingToParentViewController());
        Recorder::viewWillAppear(animated);
    }
    std::vector<bool> movingFrom, movingTo;
};

// Logs "will" and "did" with the controller's title, so that overlapping transitions would show as
// interleaved entries. The animated flag is recorded for "will" alone.
class NavWatcher : public NavigationControllerDelegate {
  public:
    Log events;
    void navigationController_willShowViewController_animated(NavigationController&,
                                                              ViewController& vc,
                                                              bool animated) override {
        events.push_back("will " + vc.title() + (animated ? " animated" : ""));
    }
    void navigationController_didShowViewController_animated(NavigationController&,
                                                             ViewController& vc, bool) override {
        events.push_back("did " + vc.title());
    }
};
}  // namespace

TEST_F(ContainersTest, NavigationStackPushPopAndPopToRoot) {
    auto a = recorder("A"), b = recorder("B"), c = recorder("C");
    auto nav = NavigationController::make(a);
    auto watcher = std::make_shared<NavWatcher>();
    nav->setDelegate(watcher);
    window->setRootViewController(nav);
    EXPECT_EQ(a->navigationController(), nav.get());

    // Operations asked during a transition wait for it.
    nav->pushViewController(b, true);
    // Asked while B is still being pushed; settle() below has to finish both transitions before
    // the stack can be compared.
    nav->pushViewController(c, true);
    EXPECT_TRUE(nav->isTransitioning());
    settle();
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a, b, c}));
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_EQ(c->parentViewController(), nav.get());
    // "did B" comes before "will C", which shows that the second push waited and did not overlap
    // the first.
    EXPECT_EQ(watcher->events, (Log{"will B animated", "did B", "will C animated", "did C"}));
    // The same controller twice is refused.
    nav->pushViewController(c, false);
    EXPECT_EQ(nav->viewControllers().size(), 3u);

    auto popped = nav->popToRootViewControllerAnimated(false);
    // The removed controllers come back in stack order, the lowest first.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b, c}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(b->parentViewController(), nullptr);
    // Popping takes the view out of the window as well as the controller out of the stack, while
    // the root's view returns.
    EXPECT_EQ(c->view()->window(), nullptr);
    EXPECT_NE(a->view()->window(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays

    // Replaces the whole stack at once; B and C were popped above and can be used again.
    nav->setViewControllers({a, b, c});
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_NE(c->view()->window(), nullptr);
    // The named controller itself stays, so going back to B removes C alone.
    EXPECT_EQ(nav->popToViewController(b, false).size(), 1u);
    EXPECT_EQ(nav->topViewController(), b);
}

TEST_F(ContainersTest, MovingFlagsDuringTheAppearanceCalls) {
    auto a = std::make_shared<Leaving>("A", log), b = std::make_shared<Leaving>("B", log);
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    // Without animation the appearance calls have been made by the time push and pop return, so no
    // settle() is needed here.
    nav->pushViewController(b, false);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(b->movingTo, std::vector<bool>{true});
    EXPECT_EQ(b->movingFrom, std::vector<bool>{true});
    // The single entry comes from B being pushed over A. A disappears then but remains in the
    // stack, so the flag is false.
    EXPECT_EQ(a->movingFrom, std::vector<bool>{false});  // covered, not leaving
    // Cleared again once the pop is over, which is why the test class records it during the
    // callbacks.
    EXPECT_FALSE(b->isMovingFromParentViewController());
}

TEST_F(ContainersTest, NavigationBarShowsTitleBackButtonAndItems) {
    auto a = recorder("Home"), b = recorder("Details");
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    int saves = 0;
    auto save = BarButtonItem::withTitle(
        "Save", [&](BarButtonItem&) { ++saves; }, BarButtonItem::Style::Done);
    auto badge = std::make_shared<Label>(Rect{0, 0, 40, 20});
    badge->setText("3 new");
    // Mixes a titled item with one that wraps a view; the label itself must end up inside the bar.
    b->navigationItem().setRightBarButtonItems({save, BarButtonItem::withCustomView(badge)});
    nav->pushViewController(b, false);

    Tester t(window);
    auto& bar = *nav->navigationBar();
    t.settle();
    EXPECT_EQ(bar.titleLabel()->text(), "Details");
    EXPECT_TRUE(t.isShowing("Details"));
    EXPECT_TRUE(t.isShowing("3 new"));
    EXPECT_EQ(badge->superview(), &bar);
    // Bar 44 points below the status bar; the content below the bar.
    EXPECT_EQ(inWindow(bar), (Rect{0, 47, 390, 44}));
    // The part above the bar, under the status bar, is 47 points high; with the bar's own 44 the
    // content starts at 47 + 44 = 91.
    EXPECT_EQ(bar.extendedTop(), 47);
    EXPECT_EQ(inWindow(*b->view()).minY(), 91);

    t.tap("Save");
    EXPECT_EQ(saves, 1);
    // The disabled item keeps its place in the bar, but the second tap must leave the count at 1.
    save->setEnabled(false);
    t.tap("Save");
    EXPECT_EQ(saves, 1);

    // The back button names the screen below and pops.
    ASSERT_TRUE(t.isShowing("Home"));
    t.tap("Home");
    t.settle();
    EXPECT_EQ(nav->topViewController(), a);
    // At the root there is nothing to go back to; the button may be hidden or merely out of sight.
    EXPECT_TRUE(bar.backButton()->isHidden() || !t.isVisible(*bar.backButton()));

    // An empty back item leaves the button without words; it is still the back button.
    a->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle(""));
    // The back item was set on A, the screen below, and takes effect when another screen is pushed
    // over it.
    nav->pushViewController(b, false);
    t.settle();
    EXPECT_EQ(bar.backButton()->currentTitle(), "");
    // The button can still be found as "Back" although its title is empty.
    EXPECT_EQ(t.tap("Back"), bar.backButton());
    t.settle();
    EXPECT_EQ(nav->topViewController(), a);
}

TEST_F(ContainersTest, NavigationBarHiddenTintAndTitleAttributes) {
    auto a = recorder("Web");
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    nav->setNavigationBarHidden(true);
    Tester t(window);
    t.settle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // With the bar hidden the content takes the whole window, including the area under the status
    // bar.
    EXPECT_EQ(inWindow(*a->view()), (Rect{0, 0, 390, 844}));
    EXPECT_FALSE(t.isShowing("Web"));

    nav->setNavigationBarHidden(false, true);
    t.settle();
    // Showing the bar again moves the content back down to 47 + 44 = 91.
    EXPECT_EQ(inWindow(*a->view()).minY(), 91);

    Color tint = Color::rgb255(31, 122, 183);
    auto& bar = *nav->navigationBar();
    bar.setTintColor(tint);
    gfx::TextAttributes attrs;
    attrs.foregroundColor = Color::red();
    bar.setTitleTextAttributes(attrs);
    // The bar's own attributes set a colour but no font, so the size of 21 must come from this
    // shared appearance. The two sources are merged, not replaced by each other.
    NavigationBar::appearance().titleTextAttributes.font = Font::systemFont(21);
    a->navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle("Menu"));
    t.settle();
    EXPECT_EQ(bar.titleLabel()->textColor(), Color::red());
    EXPECT_EQ(bar.titleLabel()->font().pointSize(), 21);  // from the shared appearance
    // Guards the front() call below, which is undefined on an empty vector.
    ASSERT_EQ(bar.leftItemViews().size(), 1u);
    auto menu = std::dynamic_pointer_cast<Button>(bar.leftItemViews().front());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tintColor(), tint);
    // The bar is drawn in its bar tint, up under the status bar too.
    bar.setBarTintColor(Color::rgb255(200, 230, 255));
    bar.setShadowImage(Image());
    auto shot = t.screenshot(1);
    // The bar spans y 47 to 91: y = 60 lies inside it, y = 20 in the strip above it and y = 95 in
    // the white content 4 points below.
    EXPECT_TRUE(near(pixelAt(shot, 300, 60), Px{200, 230, 255, 255}));
    EXPECT_TRUE(near(pixelAt(shot, 200, 20), Px{200, 230, 255, 255}));
    EXPECT_TRUE(near(pixelAt(shot, 200, 95), Px{255, 255, 255, 255}));
}

TEST_F(ContainersTest, BarButtonItemTargetsAreWeak) {
    struct Target {
        int hits = 0;
        void pressed() { ++hits; }
    };
    auto target = std::make_shared<Target>();
    auto item = BarButtonItem::withTitle("Go");
    item->setTarget(target, &Target::pressed);
    item->trigger();
    EXPECT_EQ(target->hits, 1);
    // Releases the last strong reference; the item holds its target weakly and does not keep it
    // alive.
    target.reset();
    item->trigger();  // the target has gone: nothing happens
}

// ---- tabs ---------------------------------------------------------------------------------------

namespace {
class TabWatcher : public TabBarControllerDelegate {
  public:
    Log events;
    bool allowThird = true;
    bool tabBarController_shouldSelectViewController(TabBarController&,
                                                     ViewController& vc) override {
        // Logged before the answer is given, so a refused selection still leaves a "should" entry.
        events.push_back("should " + vc.title());
        return allowThird || vc.title() != "Third";
    }
    void tabBarController_didSelectViewController(TabBarController&, ViewController& vc) override {
        events.push_back("did " + vc.title());
    }
};

class WideTabBar : public TabBar {
  public:
    void layoutSubviews() override {
        // The base layout has to run first: it places the buttons, and the loop keeps their
        // position and width and changes just the height.
        TabBar::layoutSubviews();
        for (auto& b : buttons()) {
            Rect f = b->frame();
            b->setFrame({f.x(), f.y(), f.width(), 30});
        }
    }
};
}  // namespace

TEST_F(ContainersTest, TabBarControllerSelectsByTapAndAsksItsDelegate) {
    auto first = recorder("First"), second = recorder("Second"), third = recorder("Third"),
         fourth = recorder("Fourth");
    Image icon = Image::withColor(Color::red(), {20, 20});
    second->setTabBarItem(TabBarItem::make("Second", icon));
    // The screen inside a stack gives the stack's tab its item.
    fourth->setTabBarItem(TabBarItem::make("Status", icon));
    auto tabs = std::make_shared<TabBarController>();
    // The first and last screens are wrapped in stacks, so the tab controller's direct children
    // there are navigation controllers.
    tabs->setViewControllers(
        {NavigationController::make(first), second, third, NavigationController::make(fourth)});
    // The choice must survive until the view and its bar are built, which happens after this call.
    tabs->setSelectedIndex(1);  // before the view loads
    auto watcher = std::make_shared<TabWatcher>();
    tabs->setDelegate(watcher);
    window->setRootViewController(tabs);
    Tester t(window);
    t.settle();
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_NE(second->view()->window(), nullptr);
    auto& bar = *tabs->tabBar();
    // Guards the indexes 1 and 3 used below.
    ASSERT_EQ(bar.buttons().size(), 4u);
    EXPECT_EQ(bar.selectedIndex(), 1u);
    // The fourth tab belongs to a stack, yet the bar uses the very item set on the screen inside
    // it.
    EXPECT_EQ(bar.items()[3], fourth->tabBarItem());
    EXPECT_TRUE(t.isShowing("Status"));
    EXPECT_EQ(bar.buttons()[1]->imageView()->image().size(), (Size{20, 20}));
    // The bar sits at the bottom, above the home indicator area; the content ends at it.
    EXPECT_EQ(inWindow(bar), (Rect{0, 844 - 49 - 34, 390, 49 + 34}));
    // 844 - 49 - 34 = 761 is both the top of the bar and the bottom of the content, so neither
    // covers the other.
    EXPECT_EQ(inWindow(*second->view()).maxY(), 844 - 49 - 34);

    // Titles come from the controllers (the first through its navigation controller's item).
    tabs->viewControllers()[0]->tabBarItem()->setTitle("First");
    third->tabBarItem()->setBadgeValue("2");
    t.tap("First");
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(watcher->events, (Log{"should ", "did "}));  // the stack has no title of its own

    watcher->events.clear();
    watcher->allowThird = false;
    t.tap("Third");
    // After a refusal the controller and the bar must agree on the old index, and no "did" entry
    // follows.
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(bar.selectedIndex(), 0u);
    EXPECT_EQ(watcher->events, (Log{"should Third"}));

    // Programmatic selection does not ask.
    watcher->events.clear();
    // This index was refused for a tap just above; set from code it goes through, although
    // allowThird is still false.
    tabs->setSelectedIndex(2);
    tabs->setSelectedIndex(7);  // out of range: nothing changes
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    EXPECT_TRUE(watcher->events.empty());
    EXPECT_EQ(tabs->selectedViewController(), third);
}

TEST_F(ContainersTest, ATabBarOfItsOwnKeepsItsLayout) {
    auto tabs = std::make_shared<TabBarController>();
    // Installed before the controllers and the window, so the buttons are made in this bar from
    // the start.
    tabs->setTabBar(std::make_shared<WideTabBar>());
    tabs->setViewControllers({recorder("One"), recorder("Two")});
    window->setRootViewController(tabs);
    Tester t(window);
    t.settle();
    // The height of 30 must survive the controller's own layout of the bar.
    for (auto& b : tabs->tabBar()->buttons()) EXPECT_EQ(b->frame().height(), 30);
    // A tap on the replaced bar still has to reach the controller and change its selection.
    t.tap("Two");
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}
