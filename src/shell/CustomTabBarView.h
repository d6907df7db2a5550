#pragma once
// The tab bar at the bottom of the tab container: a row of CustomTabBarButtons, one per tab. From
// major system version 26 on it is a floating, pill-shaped glass bar that also follows horizontal
// swipes; below that a flat bar with a blurred or white background and a thin top border. It keeps
// the selected index and tells its delegate when the user chooses a tab. Made with initWithItems.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hw/Profile.h"
#include "shell/CustomTabBarButton.h"
#include "ui/BlurView.h"
#include "ui/GestureRecognizer.h"
#include "ui/Layer.h"
#include "ui/StackView.h"
#include "ui/View.h"

class CustomTabBarView;

class CustomTabBarViewDelegate {
  public:
    virtual ~CustomTabBarViewDelegate() = default;
    // After the bar has selected the item the user chose.
    virtual void tabBarView_didSelectItemAtIndex(CustomTabBarView& tabBarView, int64_t index) = 0;
};

class CustomTabBarView : public ui::View, public ui::GestureRecognizerDelegate {
  public:
    // One tab: its title and icon (a null icon shows the title alone).
    struct Item {
        std::string title;
        gfx::Image icon;
    };

    static std::shared_ptr<CustomTabBarView> initWithItems(const std::vector<Item>& items);

    const std::vector<std::shared_ptr<CustomTabBarButton>>& tabButtons() const {
        return tabButtons_;
    }
    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    // Only from major version 26 on.
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    // None below major version 13.
    const std::shared_ptr<ui::BlurView>& primaryBlurView() const { return primaryBlurView_; }
    const std::shared_ptr<ui::View>& glassTintOverlay() const { return glassTintOverlay_; }
    const std::shared_ptr<ui::ShapeLayer>& borderLayer() const { return borderLayer_; }
    const std::shared_ptr<ui::GestureRecognizer>& panGesture() const { return panGesture_; }
    // The thin line along the top of the flat bar (below major version 26).
    const std::shared_ptr<ui::View>& topBorder() const { return topBorder_; }

    std::shared_ptr<CustomTabBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomTabBarViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The plain stored index; setting it changes no button.
    int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int64_t index) { selectedIndex_ = index; }

    // Selects an item without telling the delegate; out-of-range indices are ignored.
    void selectItemAtIndex_animated(int64_t index, bool animated);

    // The user-interface style the bar is drawn for; a change recolours it (an appearance change).
    hw::InterfaceStyle userInterfaceStyle() const { return interfaceStyle_; }
    void setUserInterfaceStyle(hw::InterfaceStyle style);

    // Actions (the buttons' touch-up and the pan recogniser call these).
    void tabButtonTapped(ui::Control& sender);
    void handlePan(ui::GestureRecognizer& recognizer);
    void switchToNextTab();
    void switchToPreviousTab();
    void bounceAnimation();
    void provideFeedback();

    void layoutSubviews() override;

    // GestureRecognizerDelegate: the swipe never shares its touches with another recogniser.
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) override;

    // Public for std::make_shared; use initWithItems.
    CustomTabBarView();

  private:
    void setupBackgroundForCurrentIOSVersion();
    void setupiOS26PillShapeBackground();
    void setupStandardBlurBackground();
    void setupBasicBlurBackground();
    void setupSolidBackground();
    void setupTopBorder();
    void setupTabButtonsWithItems(const std::vector<Item>& items);
    void setupConstraints();
    void setupGestures();
    void forceClipSubviewsOfView_withCornerRadius(ui::View& view, double radius);
    void updateShadowPath();
    void updateBorderPath();
    void updateBorderColor();
    void updateColorsForCurrentMode();
    void updateTintOverlayColor();
    void traitCollectionDidChange(hw::InterfaceStyle previous);
    // What the pan does while it moves and when it ends (translation and velocity in points).
    void panChanged(double translationX);
    void panEnded(double translationX, double velocityX);
    bool isDark() const { return interfaceStyle_ == hw::InterfaceStyle::Dark; }

    int64_t majorVersion_ = 0;
    std::vector<std::shared_ptr<CustomTabBarButton>> tabButtons_;
    std::shared_ptr<ui::StackView> stackView_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::BlurView> primaryBlurView_;
    std::shared_ptr<ui::View> glassTintOverlay_;
    std::shared_ptr<ui::ShapeLayer> borderLayer_;
    std::shared_ptr<ui::GestureRecognizer> panGesture_;
    std::shared_ptr<ui::View> topBorder_;
    std::weak_ptr<CustomTabBarViewDelegate> delegate_;
    int64_t selectedIndex_ = 0;
    hw::InterfaceStyle interfaceStyle_ = hw::InterfaceStyle::Light;
};
