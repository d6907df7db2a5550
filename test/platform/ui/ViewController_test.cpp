/*
 * Checks view controllers through what an app or a user does with them: loading a view,
 * containment, presenting and dismissing, storyboards, the status bar and page turning. Recorder
 * controllers append their load and appearance calls to one shared log, so a test can compare the
 * order of calls across controllers. Appearance depends on a view entering or leaving the window,
 * so tests usually set a root view controller before the steps they check. Animated transitions
 * need `settle()` to finish: checks before it see the transition under way, checks after it the
 * result. Unanimated ones are complete when the call returns.
 */
#include "ui/ViewController.h"

#include <functional>

#include "ControllerTest.h"
#include "DeviceFixture.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/PageViewController.h"
#include "ui/Presentation.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/TabBarController.h"

using namespace ui;

namespace {
// The members are public because the case table below holds lambdas that reach `window` through a
// reference to this class, which protected access would not allow.
class ViewControllerTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
    }
    std::shared_ptr<Window> window;
};

class LabelController : public ViewController {
  public:
    // Runs on the first call of `view()` and hands the view over through `setView`, as nothing is
    // returned.
    void loadView() override {
        auto l = std::make_shared<Label>(Rect{0, 0, 200, 40});
        l->setText("Custom view");
        setView(l);
    }
};
}  // namespace

TEST_F(ViewControllerTest, LoadsItsViewOnFirstAccessOnly) {
    auto a = recorder("A");
    EXPECT_FALSE(a->isViewLoaded());
    // Asking this way does not load the view, unlike `view()`, so no "A.load" comes from it.
    EXPECT_EQ(a->viewIfLoaded(), nullptr);
    auto v = a->view();
    EXPECT_TRUE(a->isViewLoaded());
    EXPECT_EQ(a->view(), v);
    // One entry after two calls of `view()`: the second gave back the view already loaded.
    EXPECT_EQ(take(), Log{"A.load"});
    EXPECT_EQ(v->owner().get(), a.get());
    EXPECT_EQ(v->nextResponder(), a.get());

    auto custom = std::make_shared<LabelController>();
    EXPECT_EQ(custom->view()->displayedText(), "Custom view");
    EXPECT_EQ(custom->className(), "(anonymous namespace)::LabelController");
}

// Appearance calls for every way a controller's view reaches or leaves the screen.
TEST_F(ViewControllerTest, AppearanceCallsOncePerAppearance) {
    // Each case acts on the fixture passed in and lists the whole log it must leave, so an extra
    // call fails as well as a missing one.
    struct Case {
        const char* name;
        std::function<void(ViewControllerTest&)> act;
        Log expected;
    };
    std::vector<Case> cases = {
        {"added as a plain subview",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A");
             t.window->addSubview(a->view());
             a->view()->removeFromSuperview();
         },
         {"A.load", "A.willAppear", "A.didAppear", "A.willDisappear", "A.didDisappear"}},
        {"moved inside the window",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A");
             auto holder = std::make_shared<View>(Rect{0, 0, 100, 100});
             t.window->addSubview(a->view());
             t.window->addSubview(holder);
             // Adding a view that is already in the window moves it without taking it off the
             // screen, so no disappear calls come.
             holder->addSubview(a->view());
         },
         {"A.load", "A.willAppear", "A.didAppear"}},
        {"root of the window",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A");
             t.window->setRootViewController(a);
             t.window->setRootViewController(nullptr);
         },
         {"A.load", "A.willAppear", "A.didAppear", "A.willDisappear", "A.didDisappear"}},
        {"pushed and popped",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A"), b = t.recorder("B");
             auto nav = NavigationController::make(a);
             t.window->setRootViewController(nav);
             // Drops what the first appearance logged, so that the expected list starts at the
             // push.
             t.log->clear();
             // The calls of the two controllers interleave: both hear "will" first, the leaving
             // one before the arriving one, and the "did" calls follow in the same order.
             nav->pushViewController(b, true);
             settle();
             // Splits the log between the two transitions. It comes after `settle()`, so the "did"
             // calls of the push are before the mark.
             t.log->push_back("--");
             nav->popViewControllerAnimated(true);
             settle();
         },
         {"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "--",
          "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}},
        {"presented full screen and dismissed",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A"), b = t.recorder("B");
             t.window->setRootViewController(a);
             t.log->clear();
             a->presentViewController(b, true);
             settle();
             t.log->push_back("--");
             b->dismissViewControllerAnimated(true);
             settle();
         },
         {"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "--",
          "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}},
        {"presented over the screen",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A"), b = t.recorder("B");
             // This style leaves A's view in place beneath, so A hears nothing.
             b->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
             t.window->setRootViewController(a);
             t.log->clear();
             a->presentViewController(b, false);
             b->dismissViewControllerAnimated(false);
         },
         {"B.load", "B.willAppear", "B.didAppear", "B.willDisappear", "B.didDisappear"}},
        {"a stack covered by a full-screen presentation",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A"), b = t.recorder("B");
             auto nav = NavigationController::make(a);
             t.window->setRootViewController(nav);
             t.log->clear();
             // A sits in a stack, and the whole stack is covered, yet A still hears that its own
             // view left the screen.
             a->presentViewController(b, true);
             settle();
         },
         {"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}},
        {"tab switched",
         [](ViewControllerTest& t) {
             auto a = t.recorder("A"), b = t.recorder("B");
             auto tabs = std::make_shared<TabBarController>();
             tabs->setViewControllers({a, b});
             t.window->setRootViewController(tabs);
             // The log is not cleared here: the part before the mark shows that setting the root
             // loads the first tab alone, and B's view waits until its tab is selected.
             t.log->push_back("--");
             tabs->setSelectedIndex(1);
             tabs->setSelectedIndex(1);
         },
         {"A.load", "A.willAppear", "A.didAppear", "--", "B.load", "A.willDisappear",
          "B.willAppear", "A.didDisappear", "B.didAppear"}},
    };
    for (auto& c : cases) {
        // Taking away the previous case's root at the end of the loop can log calls of its own,
        // which must not count here.
        log->clear();
        c.act(*this);
        EXPECT_EQ(*log, c.expected) << c.name;
        window->setRootViewController(nullptr);
    }
}

TEST_F(ViewControllerTest, ChildContainment) {
    auto parent = recorder("P"), child = recorder("C");
    // Keeps both callbacks in one list, so their order and the parent passed can be checked
    // together.
    struct Child : Recorder {
        using Recorder::Recorder;
        void willMoveToParentViewController(ViewController* p) override { seen.push_back(p); }
        void didMoveToParentViewController(ViewController* p) override { seen.push_back(p); }
        std::vector<ViewController*> seen;
    };
    auto c = std::make_shared<Child>("C", log);
    window->setRootViewController(parent);
    // Announces the move to the child itself; the closing `didMoveToParentViewController` is left
    // to the caller, once the view is in place.
    parent->addChildViewController(c);
    parent->view()->addSubview(c->view());
    c->didMoveToParentViewController(parent.get());
    EXPECT_EQ(c->parentViewController(), parent.get());
    ASSERT_EQ(parent->childViewControllers().size(), 1u);
    // Putting the child's view under a view that is on the screen is enough to make it appear.
    EXPECT_EQ(c->appearance(), ViewController::Appearance::Appeared);

    c->willMoveToParentViewController(nullptr);
    c->view()->removeFromSuperview();
    c->removeFromParentViewController();
    EXPECT_EQ(c->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
    // The parent comes twice on joining, first from `addChildViewController` and then from the
    // test; null comes twice on leaving, first from the test and then from
    // `removeFromParentViewController`.
    EXPECT_EQ(c->seen,
              (std::vector<ViewController*>{parent.get(), parent.get(), nullptr, nullptr}));
    EXPECT_EQ(c->appearance(), ViewController::Appearance::Disappeared);
}

TEST_F(ViewControllerTest, PresentAndDismissCompletionOrder) {
    auto a = recorder("A"), b = recorder("B"), c = recorder("C");
    window->setRootViewController(a);
    Log order;
    // Animated, so it is still running in the checks that follow, though both links between the
    // controllers are already set.
    a->presentViewController(b, true, [&] { order.push_back("presented B"); });
    EXPECT_TRUE(b->isBeingPresented());
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    // Asked during the presentation: runs once it has ended.
    a->dismissViewControllerAnimated(true, [&] { order.push_back("dismissed B"); });
    EXPECT_TRUE(order.empty());
    settle();
    EXPECT_EQ(order, (Log{"presented B", "dismissed B"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_FALSE(b->isBeingPresented());

    // A chain: dismissing from the bottom takes both away, once.
    order.clear();
    a->presentViewController(b, false, [&] { order.push_back("presented B"); });
    b->presentViewController(c, false, [&] { order.push_back("presented C"); });
    EXPECT_EQ(order, (Log{"presented B", "presented C"}));
    log->clear();
    a->dismissViewControllerAnimated(true, [&] { order.push_back("dismissed all"); });
    // The request went to A, yet C on top is the one being dismissed.
    EXPECT_TRUE(c->isBeingDismissed());
    settle();
    EXPECT_EQ(order.back(), "dismissed all");
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentedViewController(), nullptr);
    // B is missing: C covered it full screen, so it had already disappeared, and it goes without
    // showing again.
    EXPECT_EQ(*log, (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(window->subviews().size(), 1u);  // only the root view is left

    // Presenting twice from the same controller: the second waits for the first to end and is
    // then refused, as the first still shows.
    order.clear();
    a->presentViewController(b, true, [&] { order.push_back("B"); });
    a->presentViewController(c, true, [&] { order.push_back("C"); });
    settle();
    EXPECT_EQ(order, Log{"B"});
    EXPECT_EQ(a->presentedViewController(), b);
}

TEST_F(ViewControllerTest, PresentationNeedsAWindowAndAnOutermostHost) {
    auto loose = recorder("L"), b = recorder("B");
    bool called = false;
    // Outside a window nothing is presented and the completion is not called either, so a caller
    // cannot learn of the refusal from it.
    loose->presentViewController(b, false, [&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(loose->presentedViewController(), nullptr);

    // A controller inside a stack presents through the stack, and asks it what shows.
    auto top = recorder("T");
    auto nav = NavigationController::make(top);
    window->setRootViewController(nav);
    top->presentViewController(b, false);
    EXPECT_EQ(nav->presentedViewController(), b);
    EXPECT_EQ(top->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), nav);
    EXPECT_EQ(nav->visibleViewController(), b);
    b->dismissViewControllerAnimated(false);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, PresentationStylesPlaceTheView) {
    struct Case {
        ModalPresentationStyle style;
        ModalTransitionStyle transition;
        // Whether the presenter's view is still in the window once the transition has ended.
        bool presenterStays;
        // A width of 0 means no exact frame: the test then checks that the view is narrower than
        // the window and centred at 390 / 2 = 195.
        Rect frame;  // of the presented view, in window coordinates
    };
    // The sheet starts 10 points under the status bar and runs to the bottom: a bar of 44 would
    // give a top of 54 and a height of 844 - 54 = 790.
    double sheetTop = Screen::main().statusBarHeight() + 10;
    std::vector<Case> cases = {
        {ModalPresentationStyle::FullScreen,
         ModalTransitionStyle::CoverVertical,
         false,
         {0, 0, 390, 844}},
        {ModalPresentationStyle::FullScreen,
         ModalTransitionStyle::CrossDissolve,
         false,
         {0, 0, 390, 844}},
        {ModalPresentationStyle::FullScreen,
         ModalTransitionStyle::FlipHorizontal,
         false,
         {0, 0, 390, 844}},
        {ModalPresentationStyle::OverFullScreen,
         ModalTransitionStyle::CrossDissolve,
         true,
         {0, 0, 390, 844}},
        {ModalPresentationStyle::PageSheet,
         ModalTransitionStyle::CoverVertical,
         true,
         {0, sheetTop, 390, 844 - sheetTop}},
        {ModalPresentationStyle::FormSheet,
         ModalTransitionStyle::CoverVertical,
         true,
         {0, 0, 0, 0}},
    };
    auto a = recorder("A");
    window->setRootViewController(a);
    for (auto& c : cases) {
        auto b = recorder("B");
        b->setModalPresentationStyle(c.style);
        b->setModalTransitionStyle(c.transition);
        a->presentViewController(b, true);
        // Mid-transition the view is already in the window.
        EXPECT_NE(b->view()->window(), nullptr);
        settle();
        EXPECT_EQ(a->view()->window() != nullptr, c.presenterStays) << int(c.style);
        // Converting to null gives window coordinates, so the position of any container in between
        // is counted in.
        Rect f = b->view()->convertRect(b->view()->bounds(), nullptr);
        if (c.frame.width() > 0) {
            EXPECT_EQ(f, c.frame) << int(c.style) << " " << int(c.transition);
        } else {
            EXPECT_LT(f.width(), 390);  // a centred form
            EXPECT_NEAR(f.midX(), 195, 0.01);
        }
        // Whatever the transition did to fade, move or flip the view must be undone by the end.
        EXPECT_EQ(b->view()->alpha(), 1);
        EXPECT_TRUE(b->view()->transform().isIdentity());
        a->dismissViewControllerAnimated(true);
        settle();
        EXPECT_NE(a->view()->window(), nullptr);
        EXPECT_EQ(b->view()->window(), nullptr);
    }
}

TEST_F(ViewControllerTest, PopoverAnchorsAtItsSourceAndATapOutsideDismissesIt) {
    // On the tablet profile a popover stays a popover; the next test shows it turning into a sheet
    // on a phone.
    kvtest::DeviceFixture pad("ipad-air-wifi");
    auto a = recorder("A");
    window->setRootViewController(a);
    auto anchor = std::make_shared<View>(Rect{40, 300, 60, 30});
    a->view()->addSubview(anchor);
    auto b = recorder("B");
    b->setModalPresentationStyle(ModalPresentationStyle::Popover);
    b->setPreferredContentSize({200, 150});
    b->popoverPresentationController()->setSourceView(anchor);
    b->popoverPresentationController()->setSourceRect(anchor->bounds());
    a->presentViewController(b, true);
    settle();
    Rect f = b->view()->convertRect(b->view()->bounds(), nullptr);
    EXPECT_EQ(f.size, (Size{200, 150}));
    EXPECT_GE(f.minY(), 330);  // below the anchor
    EXPECT_NE(a->view()->window(), nullptr);

    Tester t(window);
    // Well clear of a view 200 by 150 placed next to the anchor, which sits near the left edge and
    // ends at y 330.
    t.tapAt({380, 800});
    settle();
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, PopoverBecomesASheetOnAPhone) {
    auto a = recorder("A");
    window->setRootViewController(a);
    auto b = recorder("B");
    b->setModalPresentationStyle(ModalPresentationStyle::Popover);
    a->presentViewController(b, false);
    // The view's superview is the container of the presentation, which knows the style in force
    // rather than the one asked for. The cast gives null for any other kind of view, and the
    // assertion then stops the test before the pointer is used.
    auto container = std::dynamic_pointer_cast<PresentationContainerView>(
        std::shared_ptr<View>(b->view()->superview()->shared_from_this()));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->style(), ModalPresentationStyle::PageSheet);
}

TEST_F(ViewControllerTest, StoryboardRegistryMakesControllersByIdentifier) {
    // The registry is reached through static calls and outlives a test, so a "Main" registered
    // earlier has to go first.
    Storyboard::removeStoryboard("Main");
    EXPECT_EQ(Storyboard::storyboardWithName("Main"), nullptr);
    Storyboard::registerClass<LabelController>("Main", "Label");
    Storyboard::registerViewController("Main", "Web", [this] { return recorder("Web"); });
    auto board = Storyboard::storyboardWithName("Main");
    ASSERT_NE(board, nullptr);
    auto first = board->instantiateViewControllerWithIdentifier("Web");
    auto second = board->instantiateViewControllerWithIdentifier("Web");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);  // a new one each time
    // No initial controller has been named yet, so the first identifier registered, "Label", is
    // used.
    EXPECT_NE(std::dynamic_pointer_cast<LabelController>(board->instantiateInitialViewController()),
              nullptr);
    Storyboard::setInitialViewController("Main", "Web");
    EXPECT_NE(std::dynamic_pointer_cast<Recorder>(board->instantiateInitialViewController()),
              nullptr);
    EXPECT_EQ(board->instantiateViewControllerWithIdentifier("Nope"), nullptr);
    EXPECT_FALSE(board->hasIdentifier("Nope"));
}

TEST_F(ViewControllerTest, StatusBarFollowsTheControllerOnTop) {
    struct Light : ViewController {
        StatusBar::Style preferredStatusBarStyle() const override {
            return StatusBar::Style::LightContent;
        }
    };
    auto top = std::make_shared<Light>();
    auto nav = NavigationController::make(top);
    window->setRootViewController(nav);
    // The stack answers for its top controller, so the light style reaches the window through it.
    top->setNeedsStatusBarAppearanceUpdate();
    EXPECT_EQ(window->statusBar().style, StatusBar::Style::LightContent);
    auto cover = recorder("Cover");
    nav->presentViewController(cover, false);
    cover->setNeedsStatusBarAppearanceUpdate();
    // The cover now decides, and the light controller beneath has no say.
    EXPECT_EQ(window->statusBar().style, StatusBar::Style::Default);
}

// ---- page view controller -----------------------------------------------------------------------

namespace {
// Serves a fixed list of pages in order and logs the delegate calls as text.
class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
  public:
    std::vector<std::shared_ptr<ViewController>> pages;
    Log events;
    // Signed, so that -1 can mean a controller that is not in the list; both neighbour lookups
    // below have to allow for it.
    long indexOf(ViewController& vc) {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == &vc) return static_cast<long>(i);
        return -1;
    }
    std::shared_ptr<ViewController> pageViewController_viewControllerBeforeViewController(
        PageViewController&, ViewController& vc) override {
        long i = indexOf(vc);
        // Covers the first page and an unknown controller (-1) at once: neither has a page before
        // it.
        return i > 0 ? pages[static_cast<size_t>(i - 1)] : nullptr;
    }
    std::shared_ptr<ViewController> pageViewController_viewControllerAfterViewController(
        PageViewController&, ViewController& vc) override {
        long i = indexOf(vc);
        // Without the check for i >= 0, an unknown controller would give -1 + 1 = 0 and be
        // answered with the first page.
        return i >= 0 && i + 1 < static_cast<long>(pages.size()) ? pages[static_cast<size_t>(i + 1)]
                                                                 : nullptr;
    }
    void pageViewController_willTransitionToViewControllers(
        PageViewController&, const std::vector<std::shared_ptr<ViewController>>& next) override {
        events.push_back("will " + next.front()->title());
    }
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        PageViewController&, bool finished,
        const std::vector<std::shared_ptr<ViewController>>& previous, bool completed) override {
        // A full turn away from P0 gives "did from P0 finished completed"; the last word is left
        // out when `completed` is false.
        events.push_back("did from " + previous.front()->title() + (finished ? " finished" : "") +
                         (completed ? " completed" : ""));
    }
};
}  // namespace

TEST_F(ViewControllerTest, PageViewControllerTurnsPages) {
    auto pages = std::make_shared<Pages>();
    for (const char* n : {"P0", "P1", "P2"}) pages->pages.push_back(recorder(n));
    auto pvc = std::make_shared<PageViewController>();
    pvc->setDataSource(pages);
    pvc->setDelegate(pages);
    window->setRootViewController(pvc);
    bool done = false;
    pvc->setViewControllers({pages->pages[0]}, PageNavigationDirection::Forward, false,
                            [&](bool finished) { done = finished; });
    EXPECT_TRUE(done);
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[0]);
    EXPECT_EQ(pages->pages[0]->appearance(), ViewController::Appearance::Appeared);

    Tester t(window);
    // A swipe to the left asks for the page after P0, which the data source gives as P1.
    t.swipe({300, 400}, Tester::Direction::Left);
    settle();
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[1]);
    EXPECT_EQ(pages->events, (Log{"will P1", "did from P0 finished completed"}));
    EXPECT_EQ(pages->pages[0]->appearance(), ViewController::Appearance::Disappeared);

    t.swipe({100, 400}, Tester::Direction::Right);
    settle();
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[0]);
    // Nothing before the first page: a swipe changes nothing.
    t.swipe({100, 400}, Tester::Direction::Right);
    settle();
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[0]);

    // Programmatic, animated, with a completion after the turn; the delegate is not told.
    pages->events.clear();
    done = false;
    // Jumps from P0 straight to P2: the page is handed over outright, so the order in the data
    // source does not hold it back.
    pvc->setViewControllers({pages->pages[2]}, PageNavigationDirection::Forward, true,
                            [&](bool finished) { done = finished; });
    EXPECT_FALSE(done);
    settle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(pages->events.empty());
    EXPECT_NE(pages->pages[2]->view()->window(), nullptr);
    EXPECT_EQ(pages->pages[0]->view()->window(), nullptr);
}
