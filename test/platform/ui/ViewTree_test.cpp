/*
 * Checks how a tree of views behaves through what a caller can observe: hit testing, sibling
 * order, window notifications, layout, autoresizing, coordinates, safe areas and key windows.
 * Views are built by hand, hung in a window where a check needs one, and changed step by step, so
 * later expectations rest on the state that earlier lines left. Taps go through a Tester bound to
 * the window, while window moves and layout passes reach an owner that writes them to a log.
 */
#include "UITest.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/Screen.h"

using namespace ui;

namespace {
class ViewTreeTest : public UITest {};

// Records the tree notifications a view controller relies on.
class Watcher : public ViewOwner {
  public:
    explicit Watcher(std::shared_ptr<View> v) : view_(std::move(v)) {}
    std::shared_ptr<View> ownedView() override { return view_; }
    // A null window means the view is leaving, so a move writes a "will" and "did" pair whose
    // wording tells the direction.
    void ownedViewWillMoveToWindow(Window* w) override {
        log.push_back(w ? "will appear" : "will disappear");
    }
    void ownedViewDidMoveToWindow(Window* w) override {
        log.push_back(w ? "did appear" : "did disappear");
    }
    void ownedViewWillLayoutSubviews() override { log.push_back("layout"); }
    std::vector<std::string> log;

  private:
    std::shared_ptr<View> view_;
};

std::shared_ptr<View> box(const Rect& r, int tag) {
    auto v = std::make_shared<View>(r);
    v->setTag(tag);
    v->setBackgroundColor(Color::gray());
    return v;
}
}  // namespace

TEST_F(ViewTreeTest, ZOrderDecidesWhichViewATapHits) {
    auto w = makeWindow();
    auto back = box({0, 100, 200, 200}, 1);
    auto front = box({100, 200, 200, 200}, 2);
    auto child = box({10, 10, 50, 50}, 3);    // inside `back`
    auto outside = box({250, 0, 50, 50}, 4);  // child of `back` beyond its bounds
    w->addSubview(back);
    w->addSubview(front);
    back->addSubview(child);
    back->addSubview(outside);
    Tester t(w);

    struct Case {
        const char* name;
        std::function<void()> change;
        Point at;
        int expectTag;  // 0: the window
    };
    // The cases run in order on the same views, and a change stays in force for the cases after
    // it. `back` covers 0..200 x 100..300 and `front` 100..300 x 200..400, so (150, 250) lies in
    // both, and the answer there shows which one is on top or can be touched.
    const Case cases[] = {
        {"only the back view", [] {}, {150, 150}, 1},
        {"overlap: the later sibling wins", [] {}, {150, 250}, 2},
        {"child above its parent", [] {}, {20, 120}, 3},
        {"outside every view", [] {}, {350, 700}, 0},
        {"a child beyond its parent's bounds is not hit", [] {}, {260, 110}, 0},
        {"bring to front", [&] { w->bringSubviewToFront(back.get()); }, {150, 250}, 1},
        {"send to back", [&] { w->sendSubviewToBack(back.get()); }, {150, 250}, 2},
        {"hidden views let taps through", [&] { front->setHidden(true); }, {150, 250}, 1},
        {"so do untouchable ones",
         [&] {
             // Undoes the previous case, so that only the switched-off interaction can explain the
             // tap passing through.
             front->setHidden(false);
             front->setUserInteractionEnabled(false);
         },
         {150, 250},
         1},
        {"and transparent ones",
         [&] {
             front->setUserInteractionEnabled(true);
             front->setAlpha(0);
         },
         {150, 250},
         1},
        {"a scaled view is hit where it is drawn",
         [&] {
             front->setAlpha(1);
             // Scaling works about the centre (200, 300), which stays put. (160, 260) is inside
             // the smaller square, while (120, 220) is only in the old one and so falls to `back`.
             front->setTransform(AffineTransform::scale(0.5, 0.5));  // now 150..250 x 250..350
         },
         {160, 260},
         2},
        {"and not where it was", [] {}, {120, 220}, 1},
    };
    for (const auto& c : cases) {
        c.change();
        auto hit = t.tapAt(c.at);
        ASSERT_TRUE(hit) << c.name;
        // The window is recognised by pointer and mapped to 0, so the expectation does not depend
        // on the window's own tag.
        EXPECT_EQ(hit.get() == w.get() ? 0 : hit->tag(), c.expectTag) << c.name;
    }
}

TEST_F(ViewTreeTest, SubviewOrderAndLayersStayInStep) {
    auto parent = std::make_shared<View>();
    auto a = box({}, 1), b = box({}, 2), c = box({}, 3);
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubview(c, 0);
    // Both lambdas capture `parent` by reference and add no owner to it, so the reset at the end
    // really lets it go. They must not be called after that.
    auto tags = [&] {
        std::vector<int> out;
        for (auto& v : parent->subviews()) out.push_back(v->tag());
        return out;
    };
    auto layersMatch = [&] {
        const auto& subs = parent->subviews();
        const auto& layers = parent->layer().sublayers();
        // Comparing the sizes first keeps the index below within both lists.
        if (subs.size() != layers.size()) return false;
        for (size_t i = 0; i < subs.size(); ++i)
            if (subs[i]->layerPtr() != layers[i]) return false;
        return true;
    };
    EXPECT_EQ(tags(), (std::vector<int>{3, 1, 2}));
    // `c` is already a subview, so this moves it instead of adding it twice: {3, 1, 2} becomes {1,
    // 2, 3}.
    parent->insertSubviewAbove(c, b.get());
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    parent->insertSubviewBelow(c, a.get());
    EXPECT_EQ(tags(), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(layersMatch());
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(tags(), (std::vector<int>{3, 1}));
    EXPECT_TRUE(layersMatch());
    EXPECT_EQ(parent->viewWithTag(1), a);
    EXPECT_EQ(parent->viewWithTag(9), nullptr);
    // A view cannot hold its own ancestor.
    a->addSubview(parent);
    // `parent` already holds `a`, so accepting the call would have closed a loop in the tree.
    EXPECT_EQ(parent->superview(), nullptr);
    // Children outlive a parent that goes away without dangling back references.
    parent.reset();
    EXPECT_EQ(a->superview(), nullptr);
}

TEST_F(ViewTreeTest, OwnerHearsWindowMovesAlsoAsAPlainSubview) {
    auto w = makeWindow();
    auto container = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto view = std::make_shared<View>(Rect{0, 0, 50, 50});
    auto watcher = std::make_shared<Watcher>(view);
    view->setOwner(watcher);
    container->addSubview(view);
    EXPECT_TRUE(watcher->log.empty());  // not in a window yet
    // The owner's view is one level below the one being added, so the notice has to travel down
    // the subtree.
    w->addSubview(container);
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"will appear", "did appear"}));
    // Emptying the log between steps lets each comparison cover one step alone.
    watcher->log.clear();
    w->layoutIfNeeded();
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"layout"}));
    watcher->log.clear();
    container->removeFromSuperview();
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"will disappear", "did disappear"}));
    // The view is out of the window but still owned, so the responder chain still leads from it to
    // its owner.
    EXPECT_EQ(view->nextResponder(), watcher.get());
}

TEST_F(ViewTreeTest, LayoutRunsOnTheLoopAfterSetNeedsLayout) {
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto w = makeWindow();
    auto v = std::make_shared<Counting>();
    w->addSubview(v);
    os::RunLoop::main().runUntilIdle(1);
    // Joining the window is enough to ask for a first layout, which the loop then runs.
    EXPECT_EQ(v->layouts, 1);
    v->setNeedsLayout();
    v->setNeedsLayout();
    // Asking only marks the view; nothing is laid out until the loop turns.
    EXPECT_EQ(v->layouts, 1);
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(v->layouts, 2);     // once for both requests
    v->setFrame({0, 0, 30, 30});  // a size change asks again
    // Lays out at once, without a turn of the loop.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 3);
}

TEST_F(ViewTreeTest, AutoresizingFollowsTheSuperview) {
    auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto fill = std::make_shared<View>(Rect{10, 10, 80, 80});
    fill->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    auto corner = std::make_shared<View>(Rect{80, 80, 10, 10});
    corner->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleTopMargin);
    auto fixed = std::make_shared<View>(Rect{5, 5, 10, 10});
    parent->addSubview(fill);
    parent->addSubview(corner);
    parent->addSubview(fixed);
    // The parent grows by 100 across and 50 down. `fill` takes that into its size (80 + 100 by 80
    // + 50), `corner` into its origin (80 + 100, 80 + 50), and `fixed`, which has no mask, keeps
    // its frame.
    parent->setFrame({0, 0, 200, 150});
    EXPECT_EQ(fill->frame(), (Rect{10, 10, 180, 130}));
    EXPECT_EQ(corner->frame(), (Rect{180, 130, 10, 10}));
    EXPECT_EQ(fixed->frame(), (Rect{5, 5, 10, 10}));
}

TEST_F(ViewTreeTest, CoordinatesAndSafeArea) {
    auto w = makeWindow();
    auto a = std::make_shared<View>(Rect{10, 20, 100, 100});
    auto b = std::make_shared<View>(Rect{5, 5, 50, 50});
    w->addSubview(a);
    a->addSubview(b);
    // A null target stands for the window: 1 + 5 + 10 across and 1 + 5 + 20 down give (16, 26).
    EXPECT_EQ(b->convertPoint({1, 1}, nullptr), (Point{16, 26}));
    EXPECT_EQ(b->convertPointFrom({16, 26}, nullptr), (Point{1, 1}));
    EXPECT_EQ(a->convertPoint({0, 0}, b.get()), (Point{-5, -5}));
    a->setBounds({0, 10, 100, 100});  // scrolled by 10
    // The bounds origin is subtracted on the way up: 0 + 5 - 10 + 20 gives 15 down, while across
    // it stays 0 + 5 + 10.
    EXPECT_EQ(b->convertPoint({0, 0}, nullptr), (Point{15, 15}));

    // The screen's insets are 47 on top and 34 at the bottom.
    EXPECT_EQ(w->safeAreaInsets(), (EdgeInsets{47, 0, 34, 0}));
    auto bottom = std::make_shared<View>(Rect{0, 800, 390, 44});
    w->addSubview(bottom);
    // The view spans 800..844, so its lowest 34 points lie under the bottom inset and it gets that
    // part only. The top inset ends far above it.
    EXPECT_EQ(bottom->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
    auto middle = std::make_shared<View>(Rect{0, 300, 390, 100});
    w->addSubview(middle);
    EXPECT_EQ(middle->safeAreaInsets(), (EdgeInsets{}));
}

TEST_F(ViewTreeTest, KeyWindowAndRootOwner) {
    auto w1 = makeWindow();
    auto w2 = std::make_shared<Window>();
    EXPECT_TRUE(w1->isKeyWindow());
    w2->makeKeyAndVisible();
    EXPECT_EQ(Screen::main().keyWindow(), w2.get());
    w2.reset();
    // Being key does not keep a window alive: once `w2` is dropped, the window that was key before
    // takes over again.
    EXPECT_EQ(Screen::main().keyWindow(), w1.get());
    EXPECT_EQ(w1->className(), "ui::Window");
}
