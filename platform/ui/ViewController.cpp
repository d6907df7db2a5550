/*
 * Loads a controller's view on first use, turns window moves into appearance calls, keeps the
 * parent and child tree, and runs modal presentations. Appearance has two sources: the owned view
 * entering or leaving a window, and explicit begin/end pairs, which mute the first source while
 * they are open. Presentations are recorded on the outermost container, so lookups from a child
 * climb the parent chain. While a transition runs, that container's transitioning_ flag sends new
 * requests to afterTransition_, and transitionEnded replays them in order.
 */
#include "ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "hw/Device.h"
#include "os/SystemLog.h"
#include "ui/BarItems.h"
#include "ui/NavigationController.h"
#include "ui/Presentation.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Children may be held elsewhere and outlive this controller; their raw parent_ would then
    // dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

std::string ViewController::className() const {
    // typeid on a polymorphic object gives the derived class, so subclasses report their own name.
    // The demangled buffer comes from malloc, hence free, which also accepts null.
    const char* raw = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : raw;
    std::free(demangled);
    return name;
}

// ---- the view -----------------------------------------------------------------------------------

std::shared_ptr<View> ViewController::view() {
    // loadingView_ stops recursion: a loadView override that calls view() gets the view set so
    // far, possibly null, instead of loading again.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // An override of loadView may leave the view unset; a plain one stands in so that
        // viewDidLoad has a view.
        if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ == view) return;
    // The old view must let go of its owner, or its window moves would still drive this
    // controller's appearance.
    if (view_) view_->setOwner({});
    view_ = std::move(view);
    // weak_from_this is empty until a shared_ptr owns the controller, so a view set inside a
    // constructor gets no owner.
    if (view_) view_->setOwner(weak_from_this());
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Screen::main().bounds()));
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    if (navigationItem_) navigationItem_->setTitle(navigationItem_->title());  // bars refresh
    // A tab item that already has a title keeps it. If the item was made while the title was "A",
    // a later setTitle("B") leaves the tab at "A"; an item made before any title takes "B".
    if (tabBarItem_ && tabBarItem_->title().empty()) tabBarItem_->setTitle(title_);
}

NavigationItem& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_unique<NavigationItem>();
    return *navigationItem_;
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, Image());
    return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
    tabBarItem_ = std::move(item);
    if (auto* tab = tabBarController()) tab->tabBarItemsChanged();
}

// ---- appearance ---------------------------------------------------------------------------------

void ViewController::startAppearance(bool appearing, bool animated) {
    // Repeated calls in the same direction do nothing, but a turn halfway is allowed: Disappearing
    // to Appearing calls viewWillAppear with no viewDidDisappear between. The state changes before
    // the hook runs, so a nested call from the hook returns early.
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)
            return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
}

void ViewController::finishAppearance() {
    // Settled states fall through, so an end without a matching start makes no call. The animated
    // flag is the one stored by startAppearance.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    }
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // The hooks may drop the last outside reference to this controller; keep holds it until the
    // method returns.
    auto keep = weak_from_this().lock();
    if (isAppearing) loadViewIfNeeded();  // a view is loaded before it appears
    // Raised before any hook runs, so that views moved between begin and end do not report the
    // same appearance again through the window callbacks.
    ++manualAppearance_;
    startAppearance(isAppearing, animated);
    // Iterates over a copy, because a hook may add or remove children.
    auto children = children_;
    for (auto& c : children)
        if (c->view_ && view_ && c->view_->isDescendantOf(view_.get()))
            c->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    // The count decides when window moves are heard again; it does not delay finishAppearance,
    // which runs at the first end even when begins are nested.
    if (manualAppearance_ > 0) --manualAppearance_;
    finishAppearance();
    auto children = children_;
    // Children are chosen by their own open count and not by view position, since the view may
    // have left the tree since begin.
    for (auto& c : children)
        if (c->manualAppearance_ > 0) c->endAppearanceTransition();
}

void ViewController::ownedViewWillMoveToWindow(Window* window) {
    if (manualAppearance_ > 0) return;
    // A move straight from one window to another passes a non-null window while the state is
    // already Appeared, so it makes no call.
    startAppearance(window != nullptr, false);
}

void ViewController::ownedViewDidMoveToWindow(Window*) {
    if (manualAppearance_ > 0) return;
    finishAppearance();
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    if (auto p = presenting_.lock()) return p.get();  // the presenter outlives what it presents
    return nullptr;
}

// ---- containment --------------------------------------------------------------------------------

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    // A child has one parent_, so the old parent lets go first. The by-value argument keeps the
    // child alive meanwhile.
    if (child->parent_) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (!parent) return;
    auto it = std::find_if(parent->children_.begin(), parent->children_.end(),
                           [&](const auto& c) { return c.get() == this; });
    if (it == parent->children_.end()) return;
    // The parent's list may hold the last reference; without this copy, erase could destroy the
    // object whose members are used next.
    auto keep = *it;
    parent->children_.erase(it);
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* tab = dynamic_cast<TabBarController*>(p)) return tab;
    return nullptr;
}

// ---- presentation -------------------------------------------------------------------------------

ViewController* ViewController::outermost() {
    // Climbs to the controller without a parent, where presented_, transitioning_ and the waiting
    // queue of a presentation are kept.
    ViewController* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

PopoverPresentationController* ViewController::popoverPresentationController() {
    // The style must be set to Popover first, otherwise this returns null. Once made, the object
    // stays, so its settings survive a change of style and back.
    if (modalPresentationStyle() != ModalPresentationStyle::Popover) return nullptr;
    if (!popover_) popover_ = std::make_unique<PopoverPresentationController>();
    return popover_.get();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    for (const ViewController* c = this; c; c = c->parent_)
        if (c->presented_) return c->presented_;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // presenting_ is set on the controller that was handed to presentViewController, often a
    // container, so a child inside it finds the presenter through its parents.
    for (const ViewController* c = this; c; c = c->parent_)
        if (auto p = c->presenting_.lock()) return p;
    return nullptr;
}

void ViewController::whenNotTransitioning(std::function<void()> op) {
    ViewController* host = outermost();
    if (host->transitioning_)
        host->afterTransition_.push_back(std::move(op));
    else
        op();
}

void ViewController::transitionEnded() {
    auto keep = weak_from_this().lock();
    // The flag is tested again before every operation: one that starts an animated transition
    // stops the loop, and the rest wait for that transition's end. Each entry is erased before it
    // runs, because it may queue more or re-enter this method.
    while (!transitioning_ && !afterTransition_.empty()) {
        auto op = std::move(afterTransition_.front());
        afterTransition_.erase(afterTransition_.begin());
        op();
    }
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    if (!controller) return;
    ViewController* host = outermost();
    auto hostPtr = host->shared_from_this();
    if (host->transitioning_) {
        // The queue belongs to the host, so a strong reference stored in it would keep the host
        // alive through itself.
        std::weak_ptr<ViewController> weakHost = hostPtr;
        host->afterTransition_.push_back([weakHost, controller, animated, completion] {
            if (auto h = weakHost.lock())
                h->presentViewController(controller, animated, completion);
        });
        return;
    }
    host->presentNow(std::move(controller), animated, std::move(completion));
}

void ViewController::presentNow(std::shared_ptr<ViewController> controller, bool animated,
                                std::function<void()> completion) {
    // The refusals here return without running completion.
    if (presented_) {
        os::SystemLog::shared().write("Attempt to present " + controller->className() + " on " +
                                      className() + " which is already presenting " +
                                      presented_->className());
        return;
    }
    if (controller->presenting_.lock() || controller->parent_ || controller.get() == this) {
        os::SystemLog::shared().write("Attempt to present " + controller->className() +
                                      " which is already presented or has a parent");
        return;
    }
    // view() loads the view if needed, but a view loaded just now is normally in no window, so the
    // presentation is refused.
    Window* window = view()->window();
    if (!window) {
        os::SystemLog::shared().write("Attempt to present " + controller->className() + " on " +
                                      className() + " whose view is not in a window");
        return;
    }
    auto self = shared_from_this();
    ModalPresentationStyle style = controller->modalPresentationStyle();
    if (style == ModalPresentationStyle::Automatic) style = ModalPresentationStyle::PageSheet;
    // Popovers become sheets where the screen is too narrow for them.
    if (style == ModalPresentationStyle::Popover &&
        hw::Device::current().userInterfaceIdiom() == hw::Idiom::Phone)
        style = ModalPresentationStyle::PageSheet;
    // With other styles the presenter's view stays in the window and gets no appearance calls.
    bool hides = style == ModalPresentationStyle::FullScreen;

    presented_ = controller;
    controller->presenting_ = self;
    controller->beingPresented_ = true;
    transitioning_ = true;

    auto container = std::make_shared<PresentationContainerView>(window->bounds(), style);
    controller->container_ = container;
    controller->loadViewIfNeeded();
    // Both transitions open before any view moves, so adding the container to the window does not
    // repeat the calls. The presenter's viewWillDisappear comes before the new controller's
    // viewWillAppear.
    if (hides) beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    container->install(*controller, window);
    window->addSubview(container);
    container->layoutIfNeeded();

    // Holds both controllers strongly until the animation ends.
    auto finish = [self, controller, hides, completion](bool) {
        if (hides && self->view_) {
            // Remembers the place among the siblings for dismissNow: as the second of three
            // subviews, the view gets hiddenIndex_ 1. It is removed before
            // endAppearanceTransition, while window moves are still muted.
            if (View* sup = self->view_->superview()) {
                const auto& subs = sup->subviews();
                auto it = std::find(subs.begin(), subs.end(), self->view_);
                self->hiddenIndex_ = static_cast<size_t>(it - subs.begin());
                self->hiddenSuperview_ = sup->shared_from_this();
                self->view_->removeFromSuperview();
            }
            self->endAppearanceTransition();
        }
        controller->endAppearanceTransition();
        controller->beingPresented_ = false;
        // Cleared before completion, so that completion can present or dismiss at once instead of
        // being queued.
        self->transitioning_ = false;
        if (completion) completion();
        self->transitionEnded();
    };
    if (animated) {
        container->prepareEntrance(controller->modalTransitionStyle());
        View::animate(
            0.3, [&] { container->settle(); }, finish);
    } else {
        // Without animation everything, completion included, has run before the call returns.
        finish(true);
    }
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    ViewController* host = nullptr;
    // Climbs from this controller to the nearest one that presents something or is itself
    // presented. If A presents a container holding D, D's dismissal reaches the container, whose
    // presenter is A, so A becomes the host. If the container presents M, the container is the
    // host and M goes.
    for (ViewController* c = this; c && !host; c = c->parent_) {
        if (c->presented_)
            host = c;
        else if (auto p = c->presenting_.lock())
            host = p.get();
    }
    if (!host) return;
    auto hostPtr = host->shared_from_this();
    if (host->transitioning_) {
        std::weak_ptr<ViewController> weakHost = hostPtr;
        host->afterTransition_.push_back([weakHost, animated, completion] {
            if (auto h = weakHost.lock()) h->dismissNow(animated, completion);
        });
        return;
    }
    host->dismissNow(animated, std::move(completion));
}

void ViewController::dismissNow(bool animated, std::function<void()> completion) {
    if (!presented_) return;
    auto self = shared_from_this();
    std::vector<std::shared_ptr<ViewController>> chain;
    // If A presents B and B presents C, the chain is B, C and top is C. The vector keeps them
    // alive while the links between them are cleared.
    for (auto c = presented_; c; c = c->presented_) chain.push_back(c);
    transitioning_ = true;
    auto top = chain.back();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beingDismissed_ = true;
        (*it)->beginAppearanceTransition(false, animated);
    }
    // Null unless a full-screen presentation took the presenter's view out and its superview still
    // exists.
    auto sup = hiddenSuperview_.lock();
    bool hid = sup != nullptr;
    hiddenSuperview_.reset();
    if (hid) {
        // Opened before the view is put back, so re-entering the window makes no second set of
        // calls.
        beginAppearanceTransition(true, animated);
        if (view_) sup->insertSubview(view_, hiddenIndex_);
    }
    // Containers between the presenter and the top one go at once; just the top one is animated
    // away.
    for (auto& c : chain)
        if (c != top && c->container_) c->container_->removeFromSuperview();

    auto finish = [self, chain, top, hid, completion](bool) {
        if (top->container_) top->container_->removeFromSuperview();
        for (auto& c : chain) {
            c->endAppearanceTransition();
            c->beingDismissed_ = false;
            c->container_.reset();
            c->presenting_.reset();
            c->transitioning_ = false;
        }
        for (auto& c : chain) c->presented_.reset();
        if (hid) self->endAppearanceTransition();
        self->presented_.reset();
        self->transitioning_ = false;
        if (completion) completion();
        self->transitionEnded();
    };
    if (animated && top->container_) {
        auto container = top->container_;
        // The exit animates towards the state that prepareEntrance sets up as the start of an
        // entrance.
        View::animate(
            0.3, [&] { container->prepareEntrance(top->modalTransitionStyle()); }, finish);
    } else {
        finish(true);
    }
}

// ---- status bar ---------------------------------------------------------------------------------

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    // Uses view_ rather than view(), so asking for an update does not load a view.
    Window* window = view_ ? view_->window() : nullptr;
    if (!window) return;
    auto root = window->rootViewController();
    if (!root) return;
    // The top-most presented controller that covers the screen decides, else the root; a
    // container hands the decision to the child it shows.
    std::shared_ptr<ViewController> decider = root;
    // The last covering controller in the chain wins: if the root presents a FullScreen B and B
    // presents a PageSheet C, B decides.
    for (auto c = root->presented_; c; c = c->presented_)
        if (c->modalPresentationStyle() == ModalPresentationStyle::FullScreen ||
            c->modalPresentationStyle() == ModalPresentationStyle::OverFullScreen)
            decider = c;
    // Containers may be nested, such as a navigation controller inside a tab bar controller, so
    // this descends until no child is shown.
    for (;;) {
        std::shared_ptr<ViewController> child;
        if (auto* nav = dynamic_cast<NavigationController*>(decider.get()))
            child = nav->topViewController();
        else if (auto* tab = dynamic_cast<TabBarController*>(decider.get()))
            child = tab->selectedViewController();
        if (!child) break;
        decider = child;
    }
    window->statusBar().style = decider->preferredStatusBarStyle();
    window->statusBar().hidden = decider->prefersStatusBarHidden();
}

void ViewController::setNeedsUpdateOfScreenEdgesDeferringSystemGestures() {
    // Unlike the status bar, this passes on the controller's own mask, without looking for a
    // deciding controller.
    if (Window* window = view_ ? view_->window() : nullptr)
        window->setDeferredScreenEdges(preferredScreenEdgesDeferringSystemGestures());
}

}  // namespace ui
