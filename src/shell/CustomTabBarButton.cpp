/*
 * Shows a tab as an icon above a title, dims it while touched and bounces it when selected.
 * initWithIcon_title creates the button and then its subviews, which the other methods use without
 * checking. The colour setters and the selection go through updateAppearance, which applies
 * colour, image and text, while layoutSubviews alone places the subviews from the stored icon
 * metrics.
 */
#include "shell/CustomTabBarButton.h"

#include <algorithm>

#include "shell/ShellSystem.h"

namespace {

constexpr double kTitleGap = 2;    // between icon and title
constexpr double kLabelInset = 6;  // title's leading, trailing and bottom margins
constexpr double kLabelMinHeight = 15;

}  // namespace

CustomTabBarButton::CustomTabBarButton(gfx::Image icon, std::string title)
    : iconImage_(std::move(icon)), title_(std::move(title)) {}

std::shared_ptr<CustomTabBarButton> CustomTabBarButton::initWithIcon_title(gfx::Image icon,
                                                                           std::string title) {
    auto button = std::make_shared<CustomTabBarButton>(std::move(icon), std::move(title));
    // Cannot move into the constructor: shared_from_this() in setupUI needs a shared_ptr that
    // already owns the button.
    button->setupUI();
    return button;
}

// Meant to run once per button, since each run would add another pair of subviews and register the
// touch handlers again.
void CustomTabBarButton::setupUI() {
    iconImageView_ = std::make_shared<ui::ImageView>();
    iconImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(iconImageView_);

    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setFont(gfx::Font::systemFont(10));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.01);
    addSubview(titleLabel_);

    updateAppearance();
    auto self = std::static_pointer_cast<CustomTabBarButton>(shared_from_this());
    addTarget(self, &CustomTabBarButton::touchDown, ui::ControlEvent::TouchDown);
    // A touch can end inside or outside the button; both must restore the alpha that touchDown
    // lowered.
    addTarget(self, &CustomTabBarButton::touchUp,
              ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside);
}

void CustomTabBarButton::updateAppearanceForIOSVersion() {
    // A custom size of 0 by 0 means that none was set. Otherwise the size from setIconSize stays,
    // and so does the current iconTop_.
    if (customIconSize_.width == 0 && customIconSize_.height == 0) {
        bool floating = ShellSystem::isAtLeast(26);
        iconWidth_ = iconHeight_ = floating ? 36 : 32;
        iconTop_ = floating ? 4 : 8;
    }
    titleLabel_->setFont(gfx::Font::systemFont(11, gfx::FontWeight::Medium));
    setNeedsLayout();
    layoutIfNeeded();
    updateAppearance();
}

void CustomTabBarButton::setIconSize(gfx::Size size) {
    customIconSize_ = size;
    iconWidth_ = size.width;
    iconHeight_ = size.height;
    setNeedsLayout();
}

void CustomTabBarButton::setNormalColor(const gfx::Color& color) {
    normalColor_ = color;
    updateAppearance();
}

void CustomTabBarButton::setSelectedColor(const gfx::Color& color) {
    selectedColor_ = color;
    updateAppearance();
}

void CustomTabBarButton::updateAppearance() {
    const gfx::Color color = isSelectedTab_ ? selectedColor_ : normalColor_;
    if (iconImage_) {
        if (ShellSystem::isAtLeast(13)) {
            // The colour is drawn into the image, and AlwaysOriginal keeps the view from tinting
            // it again. Before 13 the view's tint colour is set instead.
            iconImageView_->setImage(
                iconImage_.tinted(color).withRenderingMode(gfx::RenderingMode::AlwaysOriginal));
        } else {
            iconImageView_->setImage(iconImage_);
            iconImageView_->setTintColor(color);
        }
        gfx::Size s = iconImage_.size();
        // One smaller side is enough to centre the icon unscaled: 24 by 24 in a 32 by 32 frame
        // keeps its size, while 64 by 64 is scaled down to fit.
        bool smaller = s.width < iconWidth_ || s.height < iconHeight_;
        iconImageView_->setContentMode(smaller ? ui::ContentMode::Center
                                               : ui::ContentMode::ScaleAspectFit);
    }
    titleLabel_->setTextColor(color);
    titleLabel_->setText(title_);
}

void CustomTabBarButton::setIsSelectedTab(bool selected) {
    isSelectedTab_ = selected;
    if (selected) {
        animateSelection();
    } else {
        // Stops a bounce in progress, then sets the resting scale and alpha directly, so the
        // button does not stay enlarged or dimmed.
        layer().removeAllAnimations();
        iconImageView_->layer().removeAllAnimations();
        setTransform(gfx::AffineTransform::identity());
        setAlpha(1);
    }
    updateAppearance();
}

void CustomTabBarButton::animateSelection() {
    layer().removeAllAnimations();
    std::weak_ptr<ui::View> weak = shared_from_this();
    // Starting from the current state lets a repeated selection continue from the scale on screen
    // without a jump.
    const uint32_t options =
        ui::AnimationOptions::CurveEaseOut | ui::AnimationOptions::BeginFromCurrentState;
    // A bounce cut short by a newer one (or by deselection) leaves the settling to that one.
    if (ShellSystem::isAtLeast(26)) {
        ui::View::animateWithSpring(
            0.3, 0, 0.6, 0.5, options,
            [this] { setTransform(gfx::AffineTransform::scale(1.15, 1.15)); },
            [weak](bool finished) {
                auto v = weak.lock();
                if (!v || !finished) return;
                // Weak: a settle still running when the app ends must not keep the button alive.
                ui::View::animateWithSpring(0.3, 0, 0.7, 0.5, options, [weak] {
                    if (auto button = weak.lock())
                        button->setTransform(gfx::AffineTransform::identity());
                });
            });
    } else {
        ui::View::animate(
            0.1, [this] { setTransform(gfx::AffineTransform::scale(1.1, 1.1)); },
            [weak](bool finished) {
                auto v = weak.lock();
                if (!v || !finished) return;
                ui::View::animate(0.1, [weak] {
                    if (auto button = weak.lock())
                        button->setTransform(gfx::AffineTransform::identity());
                });
            });
    }
}

void CustomTabBarButton::touchDown() {
    ui::View::animate(0.1, 0, ui::AnimationOptions::BeginFromCurrentState,
                      [this] { setAlpha(0.5); });
}

void CustomTabBarButton::touchUp() {
    ui::View::animate(0.1, 0, ui::AnimationOptions::BeginFromCurrentState,
                      [this] { setAlpha(1.0); });
}

void CustomTabBarButton::layoutSubviews() {
    // An unselected button must not stay scaled. The reset runs only if a transform is left, so
    // the layout pass it requests finds the identity and asks for no further one.
    if (!isSelectedTab_ && !transform().isIdentity()) {
        setTransform(gfx::AffineTransform::identity());
        setNeedsLayout();
    }
    const gfx::Rect b = bounds();
    iconImageView_->setFrame({(b.width() - iconWidth_) / 2, iconTop_, iconWidth_, iconHeight_});
    const double labelTop = iconTop_ + iconHeight_ + kTitleGap;
    // Keeps the width from going negative when the button is narrower than the two insets, 12 in
    // total.
    const double labelWidth = std::max(0.0, b.width() - 2 * kLabelInset);
    // The huge height leaves the width as the only limit, so this is the height the title would
    // like to have.
    const double natural = titleLabel_->sizeThatFits({labelWidth, 1e6}).height;
    const double room = b.height() - kLabelInset - labelTop;
    // The minimum wins over the room left. With an icon of 32 at top 8, labelTop is 42; a button
    // 70 high leaves 22, so a natural height of 27 is cut to 22, while one 49 high leaves 1 and
    // the label still gets 15.
    const double height = std::max(kLabelMinHeight, std::min(natural, room));
    titleLabel_->setFrame({kLabelInset, labelTop, labelWidth, height});
}
