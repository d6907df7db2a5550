#pragma once
// A view controller: it owns a view (loaded on first use), gets its appearance calls whenever that
// view enters or leaves a window, holds child controllers and presents other controllers modally.
// Controllers are made with std::make_shared; a parent owns its children, a presenter owns what
// it presents, and the back links are weak.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

class NavigationController;
class TabBarController;
class NavigationItem;
class TabBarItem;
class PresentationContainerView;

enum class ModalPresentationStyle {
    FullScreen,      // covers the window; the presenter's view leaves it meanwhile
    OverFullScreen,  // covers the window; the presenter stays underneath
    PageSheet,       // a card below the status bar over a dimmed presenter
    FormSheet,       // a centred panel over a dimmed presenter
    Popover,         // a panel anchored at a source rectangle; a tap outside dismisses it
    Automatic,       // a page sheet
};
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

// Where a popover points to; set before presenting.
class PopoverPresentationController {
  public:
    std::weak_ptr<View> sourceView;
    Rect sourceRect;
    bool hasSourceRect = false;
    uint32_t permittedArrowDirections = 0xF;  // any
    void setSourceView(const std::shared_ptr<View>& v) { sourceView = v; }
    void setSourceRect(const Rect& r) {
        sourceRect = r;
        hasSourceRect = true;
    }
};

class ViewController : public ViewOwner, public std::enable_shared_from_this<ViewController> {
  public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Its class name, as tools show it.
    std::string className() const;

    // ---- the view ----
    // Loads the view when needed (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded() { (void)view(); }

    // Makes the view; the default is a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    Appearance appearance() const { return appearance_; }
    // True during the appearance calls of being added to / removed from a container.
    bool isMovingToParentViewController() const { return movingTo_; }
    bool isMovingFromParentViewController() const { return movingFrom_; }

    // ---- titles and bar items ----
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem();
    // Created on first use with the controller's title.
    const std::shared_ptr<TabBarItem>& tabBarItem();
    bool hasTabBarItem() const { return tabBarItem_ != nullptr; }
    void setTabBarItem(std::shared_ptr<TabBarItem> item);
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size s) { preferredContentSize_ = s; }

    // ---- containment ----
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    // Calls willMoveToParentViewController(this) on the child; the caller adds its view and
    // then calls didMoveToParentViewController(this).
    void addChildViewController(std::shared_ptr<ViewController> child);
    // Calls didMoveToParentViewController(nullptr) after letting go; the caller first calls
    // willMoveToParentViewController(nullptr) and removes the view.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    // The nearest navigation / tab bar controller among its ancestors (itself excluded).
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // ---- presentation ----
    // Presents `controller` over this one's window. A controller inside a container presents from
    // the outermost container. A presentation asked while another one of the same presenter is
    // under way waits for it; a controller that already presents something, or whose view is in
    // no window, presents nothing (logged). `completion` runs when the transition has ended.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents (with everything above it), or, when it presents
    // nothing, this controller itself. A dismissal asked while the presentation is still under
    // way runs when it has ended.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // What it (or the container that presents for it) presents.
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    virtual ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    // Set up when the style is Popover.
    PopoverPresentationController* popoverPresentationController();

    // ---- status bar ----
    virtual StatusBar::Style preferredStatusBarStyle() const { return StatusBar::Style::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Applies the top-most full-screen controller's preference to its window's status bar.
    void setNeedsStatusBarAppearanceUpdate();

    // ---- system gestures ----
    // The screen edges (mask: 1 top, 2 left, 4 bottom, 8 right) whose system gestures wait for a
    // second swipe.
    virtual uint64_t preferredScreenEdgesDeferringSystemGestures() const { return 0; }
    // Has the window read this controller's deferred edges again.
    void setNeedsUpdateOfScreenEdgesDeferringSystemGestures();

    // ---- appearance transitions (containers call these around their own transitions) ----
    // While a transition is open, the view entering or leaving a window does not make the calls
    // again; children whose views are inside follow along.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // ViewOwner
    std::shared_ptr<View> ownedView() override { return view(); }
    void ownedViewWillMoveToWindow(Window* window) override;
    void ownedViewDidMoveToWindow(Window* window) override;
    void ownedViewWillLayoutSubviews() override { viewWillLayoutSubviews(); }
    void ownedViewDidLayoutSubviews() override { viewDidLayoutSubviews(); }
    Responder* nextResponder() const override;

  protected:
    // Containers mark a child while it joins or leaves them.
    void setMovingToParent(bool m) { movingTo_ = m; }
    void setMovingFromParent(bool m) { movingFrom_ = m; }
    static void markMoving(ViewController& child, bool to, bool moving) {
        (to ? child.movingTo_ : child.movingFrom_) = moving;
    }
    // Runs `op` now, or after the presentation transition under way ends.
    void whenNotTransitioning(std::function<void()> op);

  private:
    friend class PresentationContainerView;
    void startAppearance(bool appearing, bool animated);
    void finishAppearance();
    ViewController* outermost();
    // The controller whose presentation a dismissal of this one concerns, and what to dismiss.
    void presentNow(std::shared_ptr<ViewController> controller, bool animated,
                    std::function<void()> completion);
    void dismissNow(bool animated, std::function<void()> completion);
    void transitionEnded();

    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    std::string title_;
    std::unique_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    Size preferredContentSize_;

    ViewController* parent_ = nullptr;  // cleared by the parent when it lets go
    std::vector<std::shared_ptr<ViewController>> children_;

    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    int manualAppearance_ = 0;
    bool movingTo_ = false, movingFrom_ = false;

    // Presentation: this controller presents `presented_` (strong); it is presented by
    // `presenting_` (weak).
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<PresentationContainerView> container_;  // while presented
    std::weak_ptr<View> hiddenSuperview_;  // where the presenter's view was (full screen)
    size_t hiddenIndex_ = 0;
    bool beingPresented_ = false, beingDismissed_ = false;
    bool transitioning_ = false;  // a presentation or dismissal of presented_ is under way
    std::vector<std::function<void()>> afterTransition_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::unique_ptr<PopoverPresentationController> popover_;
};

}  // namespace ui
