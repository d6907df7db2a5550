#pragma once
// The application's root view controller: shows one of its tab screens at a time in a content area
// above the floating tab bar, switches tabs when the bar reports a choice or another screen asks,
// keeps the selection history in the settings object, covers itself with the privacy-terms
// overlay until the user has agreed, and shows the server's push message as an alert. Made with
// initWithViewControllers.
#include <cstdint>
#include <memory>
#include <vector>

#include "os/Value.h"
#include "shell/CustomTabBarView.h"
#include "shell/TabShell.h"
#include "ui/ViewController.h"

class CustomTabBarContainer : public ui::ViewController,
                              public CustomTabBarViewDelegate,
                              public TabShell {
  public:
    // The tab screens in tab order, each a navigation controller whose first screen is the tab's.
    static std::shared_ptr<CustomTabBarContainer> initWithViewControllers(
        std::vector<std::shared_ptr<ui::ViewController>> viewControllers);

    const std::vector<std::shared_ptr<ui::ViewController>>& viewControllers() const {
        return viewControllers_;
    }
    const std::shared_ptr<CustomTabBarView>& customTabBar() const { return customTabBar_; }
    const std::shared_ptr<ui::View>& contentContainer() const { return contentContainer_; }
    // The tab screen shown now; none before the view has loaded.
    const std::shared_ptr<ui::ViewController>& currentViewController() const {
        return currentViewController_;
    }
    // The bar's layout: its height, the offset of its bottom from the view's bottom (negative is
    // higher) and the inset of its sides.
    double tabBarHeightConstraint() const { return currentTabBarHeight_; }
    double tabBarBottomConstraint() const { return tabBarBottom_; }
    double tabBarSideInset() const { return tabBarSide_; }
    // Whether the content area ends at the bar's top (else at the view's bottom: bar hidden).
    bool contentBottomConstraintOnTabBar() const { return contentOnTabBar_; }
    double currentTabBarHeight() const { return currentTabBarHeight_; }
    // The mask over the bar's area; hidden unless asked for.
    const std::shared_ptr<ui::View>& displayView() const { return displayView_; }
    bool hasCheckedPrivacyTerms() const { return hasCheckedPrivacyTerms_; }
    int64_t msgId() const { return msgId_; }
    const os::Value& pushMsgDict() const { return pushMsgDict_; }

    int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int64_t index);
    // The height that screens keep clear at the bottom for the bar and the bottom safe area.
    double HEIGHT_TAB_BAR() const override { return heightTabBar_; }
    void setHEIGHT_TAB_BAR(double height) { heightTabBar_ = height; }

    // Hides (true) or shows the bar without animation; the status screens call it.
    void isHiddeCustomTabBar(bool hidden) override;
    void setTabBarHidden_animated(bool hidden, bool animated);
    // Reloads the home web page when the first tab's first screen is one.
    void loadHomeRequestOnWebView() override;

    // CustomTabBarViewDelegate: the bar has selected the item; shows its tab.
    void tabBarView_didSelectItemAtIndex(CustomTabBarView& tabBarView, int64_t index) override;

    // The push message: asks the server, shows its reply, acts on the pressed button (0 or 1).
    void getPushMessage();
    void showPushMessageAlert(const os::Value& reply);
    void handlePushMessageButton(int64_t index);

    // Services no screen calls.
    void isShowMaskView(bool hidden) override;
    void backToLastPage() override;
    gfx::Image createImageWithColor(const gfx::Color& color);
    static gfx::Image createColor_rect(const gfx::Color& color, const gfx::Rect& rect);
    // Aspect-fills `size` with the image at the screen's scale, centred (none for none).
    static gfx::Image resizeImage_toSize(const gfx::Image& image, gfx::Size size);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;

    // Public for std::make_shared; use initWithViewControllers.
    explicit CustomTabBarContainer(
        std::vector<std::shared_ptr<ui::ViewController>> viewControllers);

  private:
    void setupCustomTabBar();
    void setupContentContainer();
    void setupConstraints();
    void setupDisplayView();
    void displayViewControllerAtIndex(int64_t index);
    void checkAndShowPrivacyTerms();
    // The safe-area step of the layout.
    void safeAreaInsetsDidChange();
    // Places the bar and the content area by the current constants.
    void placeSubviews();

    std::vector<std::shared_ptr<ui::ViewController>> viewControllers_;
    std::shared_ptr<CustomTabBarView> customTabBar_;
    std::shared_ptr<ui::View> contentContainer_;
    std::shared_ptr<ui::ViewController> currentViewController_;
    double currentTabBarHeight_ = 0;
    double tabBarBottom_ = 0;
    double tabBarSide_ = 0;
    bool contentOnTabBar_ = true;
    std::shared_ptr<ui::View> displayView_;
    bool hasCheckedPrivacyTerms_ = false;
    int64_t msgId_ = 0;
    os::Value pushMsgDict_;
    int64_t selectedIndex_ = 0;
    double heightTabBar_ = 60;
    // The safe-area insets of the last layout; none before the first one in a window.
    std::optional<gfx::EdgeInsets> lastSafeArea_;
};
