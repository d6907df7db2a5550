/*
 * Keeps a stack of view controllers and draws the bar above the top one. Push, pop and replace
 * change stack_ first and then, when the top differs, hand the old and new top to transition(),
 * which swaps their views, makes the appearance and delegate calls and detaches the controllers
 * that left. While transitioning_ is set, further requests wait in pending_ until the finish step
 * calls runPending(). The bar holds no copy of the stack: invalidate() marks it, and its next
 * layout pass reads the controller's stack again and rebuilds the title and buttons.
 */
#include "ui/NavigationController.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/EnvironmentSlot.h"
#include "ui/Screen.h"

namespace ui {

namespace {

// The stack's view: lays the bar and the top controller's view out.
class NavigationContainerView : public View {
  public:
    using View::View;
    // Does nothing when the owner is gone or is not a NavigationController.
    void layoutSubviews() override {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(owner()))
            nav->layoutContent();
    }

  protected:
    void didMoveToWindow() override { setNeedsLayout(); }  // the safe area may have changed
};

Image chevronImage() {
    gfx::Context ctx({13, 21}, 3);
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(3);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    gfx::Path p;
    // The points sit inside the 13 by 21 area by at least half the line width of 3: the ends reach
    // y 0 and 21, and the tip and ends span x 0.5 to 12.5, so the round caps are not cut off.
    p.moveTo({11, 1.5});
    p.lineTo({2, 10.5});
    p.lineTo({11, 19.5});
    ctx.stroke(p);
    return ctx.takeImage().withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
}

// The navigation item's title wins; an empty one falls back to the controller's own title, which
// may be empty too.
std::string titleOf(ViewController& c) {
    const std::string& t = c.navigationItem().title();
    return t.empty() ? c.title() : t;
}

}  // namespace

// ---- NavigationBar ------------------------------------------------------------------------------

NavigationBar::Appearance& NavigationBar::appearance() {
    // One shared object, read again at each rebuild and draw rather than copied into the bars.
    return os::shared<Appearance>();
}

NavigationBar::NavigationBar() : View(Rect{0, 0, Screen::main().bounds().width(), kHeight}) {
    setAutoresizingMask(Autoresizing::FlexibleWidth);
}

void NavigationBar::setBarTintColor(std::optional<Color> c) {
    barTint_ = c;
}
void NavigationBar::setTitleTextAttributes(gfx::TextAttributes a) {
    titleAttributes_ = std::move(a);
    invalidate();
}
void NavigationBar::setBackgroundImage(std::optional<Image> i) {
    background_ = std::move(i);
}
void NavigationBar::setShadowImage(std::optional<Image> i) {
    shadow_ = std::move(i);
}
// Looks at the bar's own image, then the appearance's, then the built-in chevron, which is drawn
// once on first use and kept.
Image NavigationBar::backIndicatorImage() const {
    if (backIndicator_) return backIndicator_;
    if (appearance().backIndicatorImage) return appearance().backIndicatorImage;
    static const Image chevron = chevronImage();
    return chevron;
}
void NavigationBar::setBackIndicatorImage(Image i) {
    backIndicator_ = std::move(i);
    invalidate();
}

// Makes the view for one bar item: its custom view as it is, or a system button set up from the
// item's present state. Later changes to the item are not copied into the button; the observer
// invalidates the bar, and the next rebuild makes a new one.
std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
    std::weak_ptr<View> weakBar = weak_from_this();
    // Set before the custom view returns, so that those items refresh the bar too. The weak
    // pointer lets an item outlive the bar without keeping it alive.
    item->setObserver([weakBar] {
        if (auto bar = std::static_pointer_cast<NavigationBar>(weakBar.lock())) bar->invalidate();
    });
    if (item->customView()) return item->customView();
    auto button = std::make_shared<Button>(Button::Type::System);
    if (item->image())
        button->setImage(item->image());
    else
        button->setTitle(item->title());
    button->titleLabel()->setFont(item->style() == BarButtonItem::Style::Done
                                      ? Font::boldSystemFont(17)
                                      : Font::systemFont(17));
    if (item->tintColor()) button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    button->setTag(item->tag());
    // The button does not keep its item alive; a tap after the item is gone does nothing.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction(
        [weakItem](Control&, const Event*) {
            if (auto i = weakItem.lock()) i->trigger();
        },
        ControlEvent::TouchUpInside);
    button->sizeToFit();
    Rect f = button->frame();
    // An explicit width is used as given, even below 30; otherwise the fitted width is raised to
    // at least 30, so 22 becomes 30 and 48 stays.
    double w = item->width() > 0 ? item->width() : std::max(f.width(), 30.0);
    button->setFrame({f.x(), f.y(), w, kHeight});
    return button;
}

// Takes the old item views out and builds new ones from the top controller's navigation item. The
// title label and back button are made once and reused, hidden or shown as needed. It sets no
// frames except those viewForItem() gives; layoutSubviews() places everything afterwards.
void NavigationBar::rebuild() {
    for (auto& v : leftViews_) v->removeFromSuperview();
    for (auto& v : rightViews_) v->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setTextAlignment(TextAlignment::Center);
        addSubview(titleLabel_);
    }
    if (!backButton_) {
        backButton_ = std::make_shared<Button>(Button::Type::System);
        backButton_->setAccessibilityIdentifier("back");
        backButton_->setAccessibilityLabel("Back");
        backButton_->titleLabel()->setFont(Font::systemFont(17));
        backButton_->addAction(
            [this](Control&, const Event*) {
                // The raw this holds because the bar owns the button. controller_ becomes null
                // when the navigation controller is destroyed, hence the test.
                if (controller_) controller_->backButtonPressed();
            },
            ControlEvent::TouchUpInside);
        addSubview(backButton_);
    }
    // Both are hidden before the early returns, so a bar without a controller or with an empty
    // stack shows neither.
    titleLabel_->setHidden(true);
    backButton_->setHidden(true);
    if (!controller_) return;
    const auto& stack = controller_->viewControllers();
    if (stack.empty()) return;
    ViewController& top = *stack.back();
    NavigationItem& item = top.navigationItem();

    if (item.titleView()) {
        // A non-null titleView_ is also what tells layoutSubviews() to place this view instead of
        // the label.
        titleView_ = item.titleView();
        addSubview(titleView_);
    } else {
        gfx::TextAttributes attrs =
            gfx::TextAttributes::merged(appearance().titleTextAttributes, titleAttributes_);
        titleLabel_->setFont(attrs.font.value_or(Font::boldSystemFont(17)));
        titleLabel_->setTextColor(attrs.foregroundColor.value_or(Color::black()));
        titleLabel_->setText(titleOf(top));
        titleLabel_->setHidden(false);
    }
    for (auto& i : item.leftBarButtonItems()) leftViews_.push_back(viewForItem(i));
    for (auto& i : item.rightBarButtonItems()) rightViews_.push_back(viewForItem(i));
    for (auto& v : leftViews_) addSubview(v);
    for (auto& v : rightViews_) addSubview(v);

    // Any left item takes the back button's place, so this test has to come after leftViews_ is
    // filled. The root has nothing below it and gets no button.
    if (stack.size() > 1 && !item.hidesBackButton() && leftViews_.empty()) {
        ViewController& previous = *stack[stack.size() - 2];
        std::string text;
        if (auto back = previous.navigationItem().backBarButtonItem())
            text = back->title();
        else
            text = titleOf(previous);
        // "Back" stands in only where the previous controller has no back item. A previous title
        // of "Inbox" gives "Inbox" and no title gives "Back", but a back item with an empty title
        // leaves the indicator alone.
        if (text.empty() && !previous.navigationItem().backBarButtonItem()) text = "Back";
        backButton_->setTitle(text);
        backButton_->setImage(backIndicatorImage());
        // The gap between indicator and text; layoutSubviews() adds the same 6 to the fitted
        // width.
        backButton_->setTitleEdgeInsets({0, 6, 0, 0});
        backButton_->setHidden(false);
    }
}

// Rebuilds if needed, then places the left views from the left edge, the right views from the
// right edge, and the title in the middle of what remains.
void NavigationBar::layoutSubviews() {
    if (dirty_ || !titleLabel_) {
        // Cleared before the rebuild, so that an invalidate() made during it leaves the flag set
        // for a later pass.
        dirty_ = false;
        rebuild();
    }
    Rect b = bounds();
    double top = 0;
    double x = 8;
    if (!backButton_->isHidden()) {
        backButton_->sizeToFit();
        Rect f = backButton_->frame();
        // At least 44 wide: a fitted width of 30 gives max(36, 44) = 44, and the next left view
        // starts at 8 + 44 + 4 = 56.
        backButton_->setFrame({x, top, std::max(f.width() + 6, 44.0), kHeight});
        x += backButton_->frame().width() + 4;
    }
    for (auto& v : leftViews_) {
        Rect f = v->frame();
        // Taller views are cut to the bar's height and lower ones centred: a height of 30 is
        // placed at y 7.
        double h = std::min(f.height(), kHeight);
        v->setFrame({x, top + (kHeight - h) / 2, f.width(), h});
        x += f.width() + 4;
    }
    // Works inwards, so the first right item is the outermost. In a bar 320 wide, views of 30 and
    // 40 land at x 282 and 238, and right ends at 234.
    double right = b.width() - 8;
    for (auto& v : rightViews_) {
        Rect f = v->frame();
        double h = std::min(f.height(), kHeight);
        right -= f.width();
        v->setFrame({right, top + (kHeight - h) / 2, f.width(), h});
        right -= 4;
    }
    // The wider side is reserved on both sides, which keeps the title centred in the bar without
    // touching the items. With x at 56 and right at 234 of 320, side is max(56, 86) + 4 = 90 and
    // the title gets at most 140. Crowded bars give 0, not a negative width.
    double side = std::max(x, b.width() - right) + 4;
    double maxWidth = std::max(0.0, b.width() - 2 * side);
    if (titleView_) {
        Rect f = titleView_->frame();
        double w = std::min(f.width(), maxWidth), h = std::min(f.height(), kHeight);
        titleView_->setFrame({b.midX() - w / 2, top + (kHeight - h) / 2, w, h});
    } else if (titleLabel_) {
        Size s = titleLabel_->sizeThatFits({maxWidth, kHeight});
        double w = std::min(s.width, maxWidth);
        titleLabel_->setFrame({b.midX() - w / 2, top, w, kHeight});
    }
}

void NavigationBar::draw(gfx::Context& ctx) {
    Rect b = bounds();
    // The translucent flag only chooses between the two default fills; a tint from the bar or the
    // appearance is used as given.
    Color fill = barTint_ ? *barTint_
                          : appearance().barTintColor.value_or(
                                translucent_ ? Color::white(0.97, 0.94) : Color::white(0.97));
    // The background reaches up under the status bar.
    Rect area{b.x(), b.y() - extendedTop_, b.width(), b.height() + extendedTop_};
    ctx.setFillColor(fill);
    ctx.fillRect(area);
    if (background_ && *background_) ctx.drawImage(*background_, area);
    // Unset and null are different states: unset draws the default half-point line, a null image
    // draws nothing, and a real image is stretched across the bar with its lower edge on the
    // bar's.
    if (!shadow_) {
        ctx.setFillColor(Color(0, 0, 0, 0.3));
        ctx.fillRect({b.x(), b.maxY() - 0.5, b.width(), 0.5});
    } else if (*shadow_) {
        ctx.drawImage(*shadow_, {b.x(), b.maxY() - shadow_->size().height, b.width(),
                                 shadow_->size().height});
    }
}

// ---- NavigationController -----------------------------------------------------------------------

NavigationController::NavigationController() = default;

// Leaves the stack empty if the root is null or already has a parent. The root is put in directly
// rather than pushed, because transition() needs shared_from_this(), which does not work until a
// shared_ptr owns this object.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (!root || root->parentViewController()) return;
    adopt(root);
    stack_.push_back(root);
    root->didMoveToParentViewController(this);
}

NavigationController::~NavigationController() {
    // The container view or a caller may still hold the bar, so its raw pointer back must not
    // outlive this object.
    if (bar_) bar_->controller_ = nullptr;
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& c) {
    // A controller can already be a child here without being on the stack; it is then not added a
    // second time.
    if (c->parentViewController() != this) addChildViewController(c);
    watchItem(*c);
}

// Has the bar rebuilt when the controller's navigation item changes. The bar is held weakly
// because the item may outlive it.
void NavigationController::watchItem(ViewController& c) {
    std::weak_ptr<NavigationBar> weakBar = navigationBar();
    c.navigationItem().setObserver([weakBar] {
        if (auto bar = weakBar.lock()) bar->invalidate();
    });
}

// Made on first use, which can be before the view loads; loadView() then adds the same bar.
const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>();
        bar_->controller_ = this;
    }
    return bar_;
}

void NavigationController::loadView() {
    auto v = std::make_shared<NavigationContainerView>(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    setView(v);
    if (auto top = topViewController()) {
        auto tv = top->view();
        // layoutContent() and transition() set this frame themselves, so automatic resizing must
        // not change it as well.
        tv->setAutoresizingMask(Autoresizing::None);
        v->addSubview(tv);
    }
    // Added after the content so that it lies on top. The call also creates the bar if needed,
    // which the next line relies on.
    v->addSubview(navigationBar());
    bar_->setHidden(barHidden_);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

// Follows the chain to its end: if the top presents A and A presents B, the result is B. Null for
// an empty stack.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    if (auto p = top->presentedViewController()) {
        while (p->presentedViewController()) p = p->presentedViewController();
        return p;
    }
    return top;
}

// The area left for the top controller's view, empty while no view is loaded. In a 320 by 480 view
// with a top inset of 20, the bar takes up to y 64 and the result is {0, 64, 320, 416}. With the
// bar hidden it is the full bounds, inset included.
Rect NavigationController::contentFrame() const {
    auto v = viewIfLoaded();
    if (!v) return {};
    Rect b = v->bounds();
    if (barHidden_) return b;
    double top = v->safeAreaInsets().top + NavigationBar::kHeight;
    return {b.x(), b.y() + top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::layoutContent() {
    auto v = viewIfLoaded();
    if (!v) return;
    Rect b = v->bounds();
    auto& bar = navigationBar();
    bar->setHidden(barHidden_);
    if (!barHidden_) {
        double top = v->safeAreaInsets().top;
        // The background drawn above the bar depends on this inset, so a change of it needs more
        // than a new frame.
        if (bar->extendedTop_ != top) bar->invalidate();
        bar->extendedTop_ = top;
        bar->setFrame({b.x(), b.y() + top, b.width(), NavigationBar::kHeight});
        if (bar->superview() == v.get()) v->bringSubviewToFront(bar.get());
    }
    // transition() is moving the content views now, and setting a frame here would disturb that.
    // Its finish step asks for another layout, which catches up.
    if (transitioning_) return;
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        auto tv = top->view();
        if (tv->superview() == v.get()) tv->setFrame(contentFrame());
    }
}

StatusBar::Style NavigationController::preferredStatusBarStyle() const {
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : StatusBar::Style::Default;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    auto v = viewIfLoaded();
    // Without a view the stored flag is enough, since loadView() applies it.
    if (!v) return;
    v->setNeedsLayout();
    if (animated)
        View::animate(0.25, [&] { v->layoutIfNeeded(); });
    else
        v->layoutIfNeeded();
}

void NavigationController::backButtonPressed() {
    popViewControllerAnimated(true);
}

// Runs waiting requests in the order they were made. If one starts an animated transition the loop
// stops, and that transition's finish step continues with the rest.
void NavigationController::runPending() {
    while (!transitioning_ && !pending_.empty()) {
        // Taken out of the queue before it runs, because the request may itself change pending_ or
        // re-enter this method.
        auto op = std::move(pending_.front());
        pending_.erase(pending_.begin());
        op();
    }
}

// Expects stack_ to hold the new state already, and leaving to list the controllers no longer on
// it. With a loaded view it runs in two parts: the setup here and the finish step, which comes
// after the animation or at once. Both use markMoving with a false last argument to close what the
// callers opened with true.
void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool push, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> leaving) {
    // Captured by the finish step, so the controller lives until the transition has ended.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto v = viewIfLoaded();
    if (bar_) bar_->invalidate();
    bool onScreen = v && v->window();
    // Outside a window there is nothing to animate, and the appearance calls below are skipped
    // too.
    if (!onScreen) animated = false;
    if (to) {
        if (auto d = delegate())
            d->navigationController_willShowViewController_animated(*this, *to, animated);
    }
    // No view is loaded just for this: the parent changes and delegate calls are completed at once
    // and transitioning_ is never set.
    if (!v) {
        for (auto& c : leaving) {
            markMoving(*c, false, false);
            c->removeFromParentViewController();
        }
        if (to) {
            markMoving(*to, true, false);
            if (push) to->didMoveToParentViewController(this);
            if (auto d = delegate())
                d->navigationController_didShowViewController_animated(*this, *to, false);
        }
        return;
    }
    // Set before the new view loads, so that a push or pop made from its loading code is queued
    // instead of starting inside this one.
    transitioning_ = true;
    if (to) to->loadViewIfNeeded();
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    Rect frame = contentFrame();
    double w = v->bounds().width();
    if (to) {
        auto tv = to->view();
        tv->setAutoresizingMask(Autoresizing::None);
        // A pushed view starts a full width to the right; one uncovered by a pop starts a third of
        // a width to the left. At a width of 320 that is 320 and about -107.
        tv->setFrame(animated ? frame.offsetBy(push ? w : -w / 3, 0) : frame);
        // A pushed view slides over the old one, while a pop has the old view slide off the new
        // one, so the order differs. If the old view is not in the container, the new one goes to
        // the bottom.
        if (from && from->isViewLoaded() && from->view()->superview() == v.get()) {
            if (push)
                v->insertSubviewAbove(tv, from->view().get());
            else
                v->insertSubviewBelow(tv, from->view().get());
        } else {
            v->insertSubview(tv, 0);
        }
    }
    if (bar_) v->bringSubviewToFront(bar_.get());

    // Ends the transition for the animated and the immediate case alike. It holds its own copies
    // of the pointers, since it may run long after this call returned.
    auto finish = [self, from, to, push, onScreen, animated, leaving](bool) {
        if (from && from->isViewLoaded() && from != to) from->view()->removeFromSuperview();
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        for (auto& c : leaving) {
            markMoving(*c, false, false);
            c->removeFromParentViewController();
        }
        if (to) {
            markMoving(*to, true, false);
            if (push) to->didMoveToParentViewController(self.get());
        }
        // Cleared only after the views and parents are settled, so requests made by the calls
        // above are still queued. The delegate is told afterwards and may start a new transition
        // directly; runPending() then leaves the queue alone.
        self->transitioning_ = false;
        if (auto v = self->viewIfLoaded()) v->setNeedsLayout();
        if (to) {
            if (auto d = self->delegate())
                d->navigationController_didShowViewController_animated(*self, *to, animated);
        }
        self->runPending();
    };
    if (animated) {
        View::animate(
            0.35,
            [&] {
                if (to) to->view()->setFrame(frame);
                if (from && from->isViewLoaded())
                    from->view()->setFrame(frame.offsetBy(push ? -w / 3 : w, 0));
            },
            finish);
    } else {
        finish(true);
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
    if (!controller) return;
    if (transitioning_) {
        // Weak, because pending_ belongs to this object and a strong pointer in it would keep the
        // object alive. The queued call goes through this method again, so its checks are made
        // against the stack as it is then.
        std::weak_ptr<ViewController> weak = weak_from_this();
        pending_.push_back([weak, controller, animated] {
            if (auto s = std::static_pointer_cast<NavigationController>(weak.lock()))
                s->pushViewController(controller, animated);
        });
        return;
    }
    // A controller can be on the stack only once, and one that belongs to another parent is
    // refused; both cases return without any change.
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    if (controller->parentViewController() && controller->parentViewController() != this) return;
    auto from = topViewController();
    markMoving(*controller, true, true);
    adopt(controller);
    stack_.push_back(controller);
    transition(from, controller, true, animated, {});
}

// Returns the removed controller, or null if nothing was removed. A pop queued during a transition
// also returns null although it may still take place later.
std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (transitioning_) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        pending_.push_back([weak, animated] {
            if (auto s = std::static_pointer_cast<NavigationController>(weak.lock()))
                s->popViewControllerAnimated(animated);
        });
        return nullptr;
    }
    // The last controller is never popped, which also ensures that stack_.back() below exists.
    if (stack_.size() < 2) return nullptr;
    auto from = stack_.back();
    stack_.pop_back();
    markMoving(*from, false, true);
    from->willMoveToParentViewController(nullptr);
    transition(from, stack_.back(), false, animated, {from});
    return from;
}

// Removes everything above the given controller and returns it in stack order. For A, B, C, D and
// a target of B, C and D are returned and the views change straight from D to B; C only gets its
// parent calls. The result is empty if the target is absent, is already on top, or the request was
// queued.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    if (transitioning_) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        pending_.push_back([weak, controller, animated] {
            if (auto s = std::static_pointer_cast<NavigationController>(weak.lock()))
                s->popToViewController(controller, animated);
        });
        return {};
    }
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    for (auto& c : popped) {
        markMoving(*c, false, true);
        c->willMoveToParentViewController(nullptr);
    }
    transition(popped.back(), controller, false, animated, popped);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    if (stack_.empty()) return {};
    // The reference into stack_ stays valid because only elements after it are erased; a queued
    // request keeps its own copy of the pointer.
    return popToViewController(stack_.front(), animated);
}

// Compares the old and new lists, so controllers in both keep their parent and get no moving
// calls. Null entries are dropped first.
void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    if (transitioning_) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        pending_.push_back([weak, controllers, animated] {
            if (auto s = std::static_pointer_cast<NavigationController>(weak.lock()))
                s->setViewControllers(controllers, animated);
        });
        return;
    }
    std::erase(controllers, nullptr);
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> leaving;
    // This and the next loop need the old stack_, so it is replaced only after them.
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            markMoving(*c, false, true);
            c->willMoveToParentViewController(nullptr);
            leaving.push_back(c);
        }
    for (auto& c : controllers)
        if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) {
            markMoving(*c, true, true);
            adopt(c);
        }
    stack_ = std::move(controllers);
    auto to = topViewController();
    // With the same top, or none before and after, no view changes. The leaving controllers are
    // detached here, and the bar is refreshed because the back title may come from another
    // controller now.
    if (to == from) {
        for (auto& c : leaving) {
            markMoving(*c, false, false);
            c->removeFromParentViewController();
        }
        if (bar_) bar_->invalidate();
        return;
    }
    // stack_ is the new list by now. Going from A, B to A, B, C keeps B and moves like a push;
    // going from A, B, C to A, or from A, B to A, C, drops the old top and moves like a pop.
    bool push =
        !from || std::find(stack_.begin(), stack_.end(), from) != stack_.end() || leaving.empty();
    transition(from, to, push, animated, leaving);
}

}  // namespace ui
