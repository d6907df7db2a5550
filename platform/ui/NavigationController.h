#pragma once
// A stack of view controllers under a navigation bar: push, pop, pop to a controller or to the
// root, replace the stack, hide the bar. The bar shows the top controller's navigation item and a
// back button that pops.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/BarItems.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace ui {

class NavigationController;

class NavigationBar : public View {
  public:
    static constexpr double kHeight = 44;

    // What bars use where they set nothing themselves (applies to bars already made, too).
    struct Appearance {
        std::optional<Color> tintColor;
        std::optional<Color> barTintColor;
        gfx::TextAttributes titleTextAttributes;
        Image backIndicatorImage;
    };
    static Appearance& appearance();

    NavigationBar();

    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c);
    // Font and colour of the title; unset members fall back to the appearance, then to the
    // bold 17-point black default.
    const gfx::TextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(gfx::TextAttributes a);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    // Drawn over the whole bar when set.
    const std::optional<Image>& backgroundImage() const { return background_; }
    void setBackgroundImage(std::optional<Image> i);
    // The line under the bar; a null image removes it.
    const std::optional<Image>& shadowImage() const { return shadow_; }
    void setShadowImage(std::optional<Image> i);
    Image backIndicatorImage() const;
    void setBackIndicatorImage(Image i);

    // Height of the status-bar area above the bar that its background also covers.
    double extendedTop() const { return extendedTop_; }

    // What the bar shows now.
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    // The views of the left and right items in bar order (buttons or custom views).
    const std::vector<std::shared_ptr<View>>& leftItemViews() const { return leftViews_; }
    const std::vector<std::shared_ptr<View>>& rightItemViews() const { return rightViews_; }

    // Rebuilds the items at the next layout pass (they, or the stack, changed).
    void invalidate() {
        dirty_ = true;
        setNeedsLayout();
    }

    void layoutSubviews() override;
    void draw(gfx::Context& context) override;
    void tintColorDidChange() override { invalidate(); }

  private:
    friend class NavigationController;
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);
    void rebuild();

    NavigationController* controller_ = nullptr;  // set and cleared by its controller
    std::optional<Color> barTint_;
    gfx::TextAttributes titleAttributes_;
    bool translucent_ = true;
    std::optional<Image> background_, shadow_;
    Image backIndicator_;
    double extendedTop_ = 0;
    bool dirty_ = true;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Button> backButton_;
    std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
};

class NavigationControllerDelegate {
  public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationController_willShowViewController_animated(NavigationController&,
                                                                      ViewController&, bool) {}
    virtual void navigationController_didShowViewController_animated(NavigationController&,
                                                                     ViewController&, bool) {}
};

class NavigationController : public ViewController {
  public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root) {
        return std::make_shared<NavigationController>(std::move(root));
    }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            bool animated = false);
    std::shared_ptr<ViewController> topViewController() const;
    // What the top controller presents, else the top controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Operations asked during a transition run when it ends.
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(
        const std::shared_ptr<ViewController>& controller, bool animated);
    bool isTransitioning() const { return transitioning_; }

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    void loadView() override;
    StatusBar::Style preferredStatusBarStyle() const override;

    // Internal: the bar's back button.
    void backButtonPressed();
    // Internal: lays out the bar and the top controller's view.
    void layoutContent();

  private:
    // Shows `to` in place of `from` (either may be null), with appearance calls when on screen.
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                    bool push, bool animated, std::vector<std::shared_ptr<ViewController>> leaving);
    void runPending();
    void adopt(const std::shared_ptr<ViewController>& c);
    void watchItem(ViewController& c);
    Rect contentFrame() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    bool transitioning_ = false;
    std::vector<std::function<void()>> pending_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
