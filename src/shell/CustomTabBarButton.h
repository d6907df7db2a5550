#pragma once
// One tab of the floating tab bar: an icon above a title, coloured by whether it is the selected
// tab, with a small press and selection animation. Made with initWithIcon_title.
#include <memory>
#include <string>

#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class CustomTabBarButton : public ui::Control {
  public:
    // Builds a button (zero frame) showing `icon` above `title`.
    static std::shared_ptr<CustomTabBarButton> initWithIcon_title(gfx::Image icon,
                                                                  std::string title);

    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    // The constants of the icon box's layout (points): width, height and distance from the top.
    double iconWidthConstraint() const { return iconWidth_; }
    double iconHeightConstraint() const { return iconHeight_; }
    double iconTopConstraint() const { return iconTop_; }
    gfx::Size customIconSize() const { return customIconSize_; }
    const gfx::Image& iconImage() const { return iconImage_; }
    const std::string& title() const { return title_; }
    gfx::Color normalColor() const { return normalColor_; }
    void setNormalColor(const gfx::Color& color);
    gfx::Color selectedColor() const { return selectedColor_; }
    void setSelectedColor(const gfx::Color& color);
    bool isSelectedTab() const { return isSelectedTab_; }
    void setIsSelectedTab(bool selected);

    // Icon box and title font for the device's system version (unless an icon size was set).
    void updateAppearanceForIOSVersion();
    // A fixed icon box size.
    void setIconSize(gfx::Size size);
    // Colours the icon and title for the selection state.
    void updateAppearance();
    // The selection bounce.
    void animateSelection();
    void touchDown();
    void touchUp();

    void layoutSubviews() override;

    // Public for std::make_shared; use initWithIcon_title.
    CustomTabBarButton(gfx::Image icon, std::string title);

  private:
    void setupUI();

    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    double iconWidth_ = 32, iconHeight_ = 32, iconTop_ = 8;
    gfx::Size customIconSize_;
    gfx::Image iconImage_;
    std::string title_;
    gfx::Color normalColor_ = gfx::Color::white(0.5);
    gfx::Color selectedColor_ = gfx::Color::rgb255(0, 122, 255);
    bool isSelectedTab_ = false;
};
