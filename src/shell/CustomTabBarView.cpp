/*
 * Builds a row of equal-width tab buttons over a background chosen by system version, and turns
 * taps and sideways swipes into tab selections. initWithItems runs the setup steps in a fixed
 * order, and layoutSubviews later gives the parts their frames, rounded corners and paths. Every
 * selection goes through selectItemAtIndex_animated, which changes only the buttons. The tap and
 * swipe paths also tell the delegate, while a caller that selects from outside gets no call back.
 * The pill background, and the swipes with it, exist only from version 26 on.
 */
#include "shell/CustomTabBarView.h"

#include "hw/Device.h"
#include "shell/ImpactFeedbackGenerator.h"
#include "shell/ShellSystem.h"
#include "ui/GestureRecognizers.h"

namespace {

const gfx::Color kLightSelected = gfx::Color::rgb255(0, 122, 255);
const gfx::Color kDarkSelected = gfx::Color::rgb255(10, 132, 255);
// Distance and speed are alternatives: passing either limit is enough to switch.
constexpr double kSwipeDistance = 50;   // points of translation that switch tabs
constexpr double kSwipeVelocity = 500;  // points per second that switch tabs
// A drag of 100 points moves the row by 10, a hint of movement rather than a scroll.
constexpr double kPanFollow = 0.1;      // share of the translation the row follows

}  // namespace

CustomTabBarView::CustomTabBarView() = default;

// The steps run after make_shared and not in the constructor because the button and gesture setup
// call shared_from_this. The version must be stored first, since the background and gesture steps
// branch on it, and the background must come before the buttons, whose row is placed inside it.
std::shared_ptr<CustomTabBarView> CustomTabBarView::initWithItems(const std::vector<Item>& items) {
    auto bar = std::make_shared<CustomTabBarView>();
    bar->majorVersion_ = ShellSystem::majorVersion();
    bar->interfaceStyle_ = hw::Device::current().interfaceStyle();
    bar->setupBackgroundForCurrentIOSVersion();
    bar->setupTabButtonsWithItems(items);
    bar->setupConstraints();
    bar->setupGestures();
    return bar;
}

// ---- background ------------------------------------------------------------------------------

void CustomTabBarView::setupBackgroundForCurrentIOSVersion() {
    // The pill returns early and so gets no top border line. Below it, versions 15 to 25 use the
    // system material, 13 and 14 the light blur, and older ones plain white.
    if (majorVersion_ >= 26) {
        setupiOS26PillShapeBackground();
        return;
    }
    if (majorVersion_ >= 15)
        setupStandardBlurBackground();
    else if (majorVersion_ >= 13)
        setupBasicBlurBackground();
    else
        setupSolidBackground();
    setupTopBorder();
}

void CustomTabBarView::setupiOS26PillShapeBackground() {
    setBackgroundColor(gfx::Color::clear());

    containerView_ = std::make_shared<ui::View>();
    containerView_->setBackgroundColor(gfx::Color::clear());
    // The container clips its contents to the rounded shape, so the shadow cannot live here; it is
    // put on the bar's own layer below.
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);

    primaryBlurView_ = std::make_shared<ui::BlurView>(ui::BlurView::Style::SystemUltraThinMaterial);
    primaryBlurView_->setClipsToBounds(true);
    containerView_->addSubview(primaryBlurView_);

    glassTintOverlay_ = std::make_shared<ui::View>();
    // Coloured right away, because later calls come only with a change of interface style.
    updateTintOverlayColor();
    primaryBlurView_->contentView()->addSubview(glassTintOverlay_);

    borderLayer_ = ui::ShapeLayer::make();
    // Without a fill the layer leaves the blur beneath it visible.
    borderLayer_->setFillColor(std::nullopt);
    borderLayer_->setLineWidth(0);
    containerView_->layer().addSublayer(borderLayer_);

    layer().setShadowColor(gfx::Color::black());
    layer().setShadowOpacity(0.05);
    layer().setShadowOffset({0, 2});
    layer().setShadowRadius(8);
    // The shadow is drawn outside the bar's bounds and would be cut off if this layer masked to
    // them.
    layer().setMasksToBounds(false);
}

void CustomTabBarView::setupStandardBlurBackground() {
    setBackgroundColor(gfx::Color::white());
    primaryBlurView_ = std::make_shared<ui::BlurView>(ui::BlurView::Style::SystemMaterial);
    addSubview(primaryBlurView_);
}

void CustomTabBarView::setupBasicBlurBackground() {
    setBackgroundColor(gfx::Color::white());
    primaryBlurView_ = std::make_shared<ui::BlurView>(ui::BlurView::Style::Light);
    addSubview(primaryBlurView_);
}

void CustomTabBarView::setupSolidBackground() {
    setBackgroundColor(gfx::Color::white());
}

void CustomTabBarView::setupTopBorder() {
    topBorder_ = std::make_shared<ui::View>();
    topBorder_->setBackgroundColor(gfx::Color::rgb255(232, 232, 232));
    addSubview(topBorder_);
}

// ---- buttons, layout and gestures ------------------------------------------------------------

void CustomTabBarView::setupTabButtonsWithItems(const std::vector<Item>& items) {
    stackView_ = std::make_shared<ui::StackView>();
    stackView_->setAxis(ui::StackView::Axis::Horizontal);
    stackView_->setDistribution(ui::StackView::Distribution::FillEqually);
    stackView_->setAlignment(ui::StackView::Alignment::Fill);
    stackView_->setSpacing(0);
    // The row goes into the blur's content view when there is a blur, so that the buttons are
    // drawn over the effect; the solid background takes it directly.
    if (primaryBlurView_)
        primaryBlurView_->contentView()->addSubview(stackView_);
    else if (containerView_)
        containerView_->addSubview(stackView_);
    else
        addSubview(stackView_);

    auto self = std::static_pointer_cast<CustomTabBarView>(shared_from_this());
    for (size_t i = 0; i < items.size(); ++i) {
        auto button = CustomTabBarButton::initWithIcon_title(items[i].icon, items[i].title);
        button->updateAppearanceForIOSVersion();
        button->addTarget(self, &CustomTabBarView::tabButtonTapped,
                          ui::ControlEvent::TouchUpInside);
        // The tag carries the item's index, and tabButtonTapped reads it back to know which tab
        // was pressed.
        button->setTag(static_cast<int>(i));
        tabButtons_.push_back(button);
        stackView_->addArrangedSubview(button);
    }
    // Marks the first button so that the bar starts with a highlighted tab before anyone selects
    // one.
    if (!tabButtons_.empty()) tabButtons_.front()->setIsSelectedTab(true);
}

void CustomTabBarView::setupConstraints() {
    // No constraint engine: layoutSubviews places the parts on the bar's edges.
    setNeedsLayout();
}

void CustomTabBarView::setupGestures() {
    if (majorVersion_ < 26) return;
    // The bar owns the recognizer and the recognizer owns this closure, so a strong pointer here
    // would form a cycle and the bar would never be freed.
    std::weak_ptr<CustomTabBarView> weak =
        std::static_pointer_cast<CustomTabBarView>(shared_from_this());
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& r) {
        if (auto bar = weak.lock()) bar->handlePan(r);
    });
    panGesture_->setDelegate(weak);
    addGestureRecognizer(panGesture_);
}

void CustomTabBarView::layoutSubviews() {
    const gfx::Rect b = bounds();
    const gfx::Rect full{0, 0, b.width(), b.height()};
    // The frames go first, because the radius, shadow and border below are worked out from the
    // container's new bounds.
    if (containerView_) containerView_->setFrame(full);
    if (primaryBlurView_) primaryBlurView_->setFrame(full);
    if (glassTintOverlay_) glassTintOverlay_->setFrame(primaryBlurView_->bounds());
    if (topBorder_) topBorder_->setFrame({0, 0, b.width(), 0.5});

    // The row spans the bar but ends at its safe-area bottom; its parents share the bar's origin.
    const double rowHeight = std::max(0.0, b.height() - safeAreaInsets().bottom);
    stackView_->setFrame({0, 0, b.width(), rowHeight});

    // Only the pill has a container, so the flat bars are finished here.
    if (!containerView_) return;
    // Half the height makes the ends full semicircles: a height of 60 gives a radius of 30.
    const double radius = containerView_->bounds().height() / 2;
    containerView_->layer().setCornerRadius(radius);
    primaryBlurView_->layer().setCornerRadius(radius);
    primaryBlurView_->setClipsToBounds(true);
    forceClipSubviewsOfView_withCornerRadius(*primaryBlurView_, radius);
    glassTintOverlay_->setFrame(primaryBlurView_->bounds());
    updateShadowPath();
    updateBorderPath();
}

// Rounds the blur's inner views, which are recognised by parts of their class names. A view that
// does not match keeps its corners, but its children are still searched, so a match is found at
// any depth.
void CustomTabBarView::forceClipSubviewsOfView_withCornerRadius(ui::View& view, double radius) {
    for (const auto& sub : view.subviews()) {
        const std::string name = sub->className();
        if (name.find("Backdrop") != std::string::npos ||
            name.find("Effect") != std::string::npos || name.find("_UI") != std::string::npos) {
            sub->layer().setCornerRadius(radius);
            sub->setClipsToBounds(true);
        }
        if (!sub->subviews().empty()) forceClipSubviewsOfView_withCornerRadius(*sub, radius);
    }
}

// The bar's own background is clear, so the shadow's outline is given explicitly. It follows the
// container's bounds and has to be renewed whenever they change.
void CustomTabBarView::updateShadowPath() {
    if (!containerView_) return;
    const gfx::Rect r = containerView_->bounds();
    layer().setShadowPath(gfx::Path::roundedRect(r, r.height() / 2));
}

void CustomTabBarView::updateBorderPath() {
    if (!containerView_ || !borderLayer_) return;
    const gfx::Rect r = containerView_->bounds();
    const double radius = r.height() / 2;
    // The path is inset by 1 point and its radius reduced by the same, which keeps both curves
    // concentric: a height of 60 gives an inner height of 58 and a radius of 29.
    borderLayer_->setPath(gfx::Path::roundedRect(r.insetBy(1, 1), radius - 1));
}

// ---- appearance ------------------------------------------------------------------------------

void CustomTabBarView::setUserInterfaceStyle(hw::InterfaceStyle style) {
    if (style == interfaceStyle_) return;
    hw::InterfaceStyle previous = interfaceStyle_;
    // The new style is stored before the handler runs, because the handler compares it with the
    // previous one and picks colours for the current one.
    interfaceStyle_ = style;
    traitCollectionDidChange(previous);
}

void CustomTabBarView::traitCollectionDidChange(hw::InterfaceStyle previous) {
    updateTintOverlayColor();
    // The tint is refreshed in any case; the button and border colours change only from version 13
    // on and only when the style really differs.
    if (majorVersion_ < 13 || previous == interfaceStyle_) return;
    updateColorsForCurrentMode();
    updateBorderColor();
    setNeedsLayout();
    layoutIfNeeded();
}

void CustomTabBarView::updateColorsForCurrentMode() {
    for (const auto& button : tabButtons_)
        button->setSelectedColor(isDark() ? kDarkSelected : kLightSelected);
}

void CustomTabBarView::updateBorderColor() {
    // Only the pill has a border layer, so this does nothing for the flat bars.
    if (!borderLayer_) return;
    borderLayer_->setStrokeColor(isDark() ? gfx::Color::white(0.35, 0.15)
                                          : gfx::Color::white(1.0, 0.25));
}

void CustomTabBarView::updateTintOverlayColor() {
    // The tint overlay also belongs to the pill alone.
    if (!glassTintOverlay_) return;
    glassTintOverlay_->setBackgroundColor(isDark() ? gfx::Color{0.05, 0.08, 0.12, 0.05}
                                                   : gfx::Color{0.95, 0.97, 1.0, 0.08});
}

// ---- selection -------------------------------------------------------------------------------

void CustomTabBarView::selectItemAtIndex_animated(int64_t index, bool animated) {
    (void)animated;  // a selection always plays the button's animation
    const auto count = static_cast<int64_t>(tabButtons_.size());
    // An index out of range leaves the current selection as it is.
    if (index < 0 || index >= count) return;
    // The old button is cleared before the new one is marked, so two tabs are not highlighted at
    // once. Selecting the same index again clears and marks the same button.
    if (selectedIndex_ >= 0 && selectedIndex_ < count)
        tabButtons_[static_cast<size_t>(selectedIndex_)]->setIsSelectedTab(false);
    selectedIndex_ = index;
    tabButtons_[static_cast<size_t>(index)]->setIsSelectedTab(true);
}

void CustomTabBarView::tabButtonTapped(ui::Control& sender) {
    const int64_t index = sender.tag();
    // A tap on the selected tab is dropped here, so the delegate hears only of real changes.
    if (index == selectedIndex_) return;
    selectItemAtIndex_animated(index, true);
    // Called after the selection, so the delegate finds the bar already updated. It may select the
    // same index again without causing another delegate call.
    if (auto d = delegate()) d->tabBarView_didSelectItemAtIndex(*this, index);
}

// ---- swiping ---------------------------------------------------------------------------------

bool CustomTabBarView::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer&, ui::GestureRecognizer&) {
    // Answers no for every pair, so the bar does not ask for its pan to run alongside another
    // gesture.
    return false;
}

void CustomTabBarView::handlePan(ui::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    switch (pan->state()) {
        case ui::GestureRecognizer::State::Changed:
            panChanged(pan->translationInView(this).x);
            break;
        case ui::GestureRecognizer::State::Ended:
        // A cancelled pan is handled like a finished one, so the row also springs back then, and
        // the same limits decide about a switch.
        case ui::GestureRecognizer::State::Cancelled:
            panEnded(pan->translationInView(this).x, pan->velocityInView(this).x);
            break;
        default:
            break;
    }
}

void CustomTabBarView::panChanged(double translationX) {
    // Sets the transform from the whole translation since the pan began instead of adding to the
    // last one, so the row tracks the finger without drift.
    stackView_->setTransform(gfx::AffineTransform::translation(kPanFollow * translationX, 0));
}

void CustomTabBarView::panEnded(double translationX, double velocityX) {
    // The closure holds its own pointer to the row, not to the bar, so the row outlives the
    // animation even if the bar does not.
    auto row = stackView_;
    ui::View::animateWithSpring(0.3, 0, 0.7, 0.5, ui::AnimationOptions::CurveEaseOut,
                                [row] { row->setTransform(gfx::AffineTransform::identity()); });
    // Dragging right goes to the previous tab, left to the next. Both limits are strict, so
    // exactly 50 points does not switch. The right-hand test comes first: 60 points with a
    // velocity of -600 still goes to the previous tab, while 20 points with -600 goes to the next.
    if (translationX > kSwipeDistance || velocityX > kSwipeVelocity)
        switchToPreviousTab();
    else if (translationX < -kSwipeDistance || velocityX < -kSwipeVelocity)
        switchToNextTab();
}

void CustomTabBarView::switchToNextTab() {
    const int64_t index = selectedIndex_ + 1;
    // There is no wrap-around: on the last of four tabs the index would be 4, so the row bounces
    // and neither the selection nor the delegate is touched.
    if (index >= static_cast<int64_t>(tabButtons_.size())) {
        bounceAnimation();
        return;
    }
    selectItemAtIndex_animated(index, true);
    provideFeedback();
    // A swipe reports to the delegate just as a tap does, because the selection call alone would
    // leave the shown screen unchanged.
    if (auto d = delegate()) d->tabBarView_didSelectItemAtIndex(*this, index);
}

void CustomTabBarView::switchToPreviousTab() {
    // The first tab has nothing before it, so index 0 bounces as well.
    if (selectedIndex_ < 1) {
        bounceAnimation();
        return;
    }
    const int64_t index = selectedIndex_ - 1;
    selectItemAtIndex_animated(index, true);
    provideFeedback();
    if (auto d = delegate()) d->tabBarView_didSelectItemAtIndex(*this, index);
}

// Shrinks the row to 98 percent and, once that has finished, restores it, 0.1 seconds each way.
// The second step sits in the completion handler so that the two do not run at the same time.
void CustomTabBarView::bounceAnimation() {
    auto row = stackView_;
    ui::View::animate(
        0.1, [row] { row->setTransform(gfx::AffineTransform::scale(0.98, 0.98)); },
        [row](bool) {
            ui::View::animate(0.1, [row] { row->setTransform(gfx::AffineTransform::identity()); });
        });
}

// Called only for swipes that change the tab; taps and bounces do not reach it.
void CustomTabBarView::provideFeedback() {
    ImpactFeedbackGenerator generator(ImpactFeedbackGenerator::Style::Light);
    generator.impactOccurred();
}
