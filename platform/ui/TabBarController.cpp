/*
 * Switches between child controllers with a bar of buttons along the bottom edge. A tap goes from
 * a TabBarButton through the bar's onSelect_ to userSelected, which asks the delegate and then
 * calls setSelectedIndex; code that sets the index itself skips the delegate. show swaps the child
 * views and updates the bar, and the container view calls layoutContent to place both. selected_
 * in the controller is the chosen index and shown_ the child whose view is installed; they can
 * differ until the view is loaded. The bar keeps its own copy of the index for drawing.
 */
#include "ui/TabBarController.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/EnvironmentSlot.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

namespace ui {

namespace {
// The largest size_t, so it equals no button index and fails every "selected_ < size" test without
// a separate check.
constexpr size_t kNone = static_cast<size_t>(-1);

// Passes layout on to the controller that owns the view. layoutContent reads the safe-area insets,
// so a change of window asks for a new pass.
class TabContainerView : public View {
  public:
    using View::View;
    void layoutSubviews() override {
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(owner())) tab->layoutContent();
    }

  protected:
    void didMoveToWindow() override { setNeedsLayout(); }
};
}  // namespace

// ---- TabBarButton -------------------------------------------------------------------------------

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item) : item_(std::move(item)) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    // The image and the label take no touches, so a tap on either counts as a tap on the button.
    imageView_->setUserInteractionEnabled(false);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(10, gfx::FontWeight::Medium));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setUserInteractionEnabled(false);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

void TabBarButton::setColors(const Color& selected, const Color& normal) {
    selectedColor_ = selected;
    normalColor_ = normal;
    refresh();
}

// Copies everything shown from the item and the selected state. It runs again when the item, the
// control state or the colours change, so values set directly on the subviews do not last.
void TabBarButton::refresh() {
    if (!item_) return;
    Color c = isSelected() ? selectedColor_ : normalColor_;
    Image img = isSelected() ? item_->selectedImage() : item_->image();
    imageView_->setImage(img);
    imageView_->setTintColor(c);
    titleLabel_->setText(item_->title());
    titleLabel_->setTextColor(c);
    setEnabled(item_->isEnabled());
    setNeedsLayout();
}

void TabBarButton::stateDidChange() {
    refresh();
}

std::string TabBarButton::displayedText() const {
    return {};  // the title label shows the text
}

void TabBarButton::layoutSubviews() {
    Rect b = bounds();
    double h = std::min(b.height(), TabBar::kHeight);
    Size img = imageView_->image() ? imageView_->image().size() : Size{0, 0};
    // The height limit turns negative when the button is lower than 16; the max in setFrame below
    // brings it back to zero.
    double iw = std::min(img.width, b.width()), ih = std::min(img.height, h - 16);
    bool hasTitle = !titleLabel_->text().empty();
    double labelH = hasTitle ? 12 : 0;
    // With a title the image starts 4 from the top and the label fills a strip of 12 ending 4
    // above the bottom. Without one the image is centred vertically.
    double top = hasTitle ? 4 : (h - ih) / 2;
    imageView_->setFrame({b.midX() - iw / 2, b.y() + top, iw, std::max(0.0, ih)});
    titleLabel_->setFrame({b.x() + 2, b.y() + h - labelH - 4, b.width() - 4, labelH});
}

void TabBarButton::draw(gfx::Context& ctx) {
    if (!item_ || !item_->badgeValue()) return;
    const std::string& text = *item_->badgeValue();
    gfx::TextLayoutOptions opts;
    opts.font = Font::systemFont(13);
    opts.color = Color::white();
    opts.alignment = TextAlignment::Center;
    // An empty badge value is a plain dot of 10 by 10, whereas no value draws nothing. Text gets
    // 10 of padding and at least 18: a text width of 5 gives a circle of 18, a width of 20 a pill
    // of 30.
    double w = text.empty() ? 10 : std::max(18.0, gfx::measureText(text, 0, opts).size.width + 10);
    double h = text.empty() ? 10 : 18;
    Rect badge{bounds().midX() + 6, 2, w, h};
    ctx.setFillColor(Color::rgb255(255, 59, 48));
    ctx.fill(gfx::Path::roundedRect(badge, h / 2));
    if (!text.empty())
        gfx::drawText(ctx, text, {badge.x(), badge.y() + 1, badge.width(), badge.height()}, opts);
}

// ---- TabBar -------------------------------------------------------------------------------------

TabBar::Appearance& TabBar::appearance() {
    return os::shared<Appearance>();
}

TabBar::TabBar() : View(Rect{0, 0, Screen::main().bounds().width(), kHeight}) {
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
}

// Rebuilds the buttons from scratch. The bar must already be owned by a shared_ptr, since
// shared_from_this is used for each button.
void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<TabBarButton>(items_[i]);
        button->setTag(static_cast<int>(i));
        button->setAccessibilityLabel(items_[i]->title());
        std::weak_ptr<TabBar> weak = std::static_pointer_cast<TabBar>(shared_from_this());
        button->addAction(
            [weak, i](Control&, const Event*) {
                auto bar = weak.lock();
                if (bar && bar->onSelect_) bar->onSelect_(i);
            },
            ControlEvent::TouchUpInside);
        // An item can outlive its button, for example after the bar gets new items. The observer
        // then finds nothing to lock and does nothing.
        std::weak_ptr<TabBarButton> weakButton = button;
        items_[i]->setObserver([weakButton] {
            if (auto b = weakButton.lock()) {
                b->refresh();
                if (b->item()) b->setAccessibilityLabel(b->item()->title());
            }
        });
        buttons_.push_back(button);
        addSubview(button);
    }
    // selected_ still has its value from the previous items here; tabBarItemsChanged follows up
    // with setSelectedIndex.
    updateColors();
    setNeedsLayout();
}

void TabBar::setSelectedIndex(size_t index) {
    // An index out of range clears the selection instead of being ignored.
    selected_ = index < items_.size() ? index : kNone;
    updateColors();
}

void TabBar::setUnselectedItemTintColor(std::optional<Color> c) {
    unselectedTint_ = c;
    updateColors();
}

void TabBar::updateColors() {
    // The bar's own tint wins, then the shared appearance, then a grey.
    Color normal =
        unselectedTint_.value_or(appearance().unselectedItemTintColor.value_or(Color::white(0.57)));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(i == selected_);
        buttons_[i]->setColors(tintColor(), normal);
    }
}

void TabBar::layoutSubviews() {
    Rect b = bounds();
    if (buttons_.empty()) return;
    double w = b.width() / static_cast<double>(buttons_.size());
    // Buttons share the width equally, 80 each for four in 320. They keep kHeight even if the bar
    // is taller, so the part over the bottom safe area stays free.
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame({b.x() + w * static_cast<double>(i), b.y(), w, kHeight});
}

void TabBar::draw(gfx::Context& ctx) {
    Rect b = bounds();
    Color fill = barTint_ ? *barTint_
                          : appearance().barTintColor.value_or(
                                translucent_ ? Color::white(0.97, 0.94) : Color::white(0.97));
    ctx.setFillColor(fill);
    ctx.fillRect(b);
    // The bar's own background replaces the shared one even when it holds a null image; in that
    // case no image is drawn. The indicator and the hairline come later so that they lie on top.
    const std::optional<Image>& bg = background_ ? background_ : appearance().backgroundImage;
    if (bg && *bg) ctx.drawImage(*bg, b);
    if (indicator_ && *indicator_ && selected_ < buttons_.size())
        ctx.drawImage(*indicator_, buttons_[selected_]->frame());
    ctx.setFillColor(Color(0, 0, 0, 0.3));
    ctx.fillRect({b.x(), b.y(), b.width(), 0.5});
}

// ---- TabBarController ---------------------------------------------------------------------------

TabBarController::TabBarController() = default;

TabBarController::~TabBarController() {
    // The bar is shared and may outlive the controller, while its callback holds a plain this;
    // clearing it prevents a call into a destroyed object.
    if (bar_) bar_->setOnSelect({});
}

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
    if (!bar_) setTabBar(std::make_shared<TabBar>());
    return bar_;
}

void TabBarController::setTabBar(std::shared_ptr<TabBar> bar) {
    if (!bar || bar == bar_) return;
    if (bar_) {
        bar_->setOnSelect({});
        bar_->removeFromSuperview();
    }
    bar_ = std::move(bar);
    // A plain pointer: the bar lives in this controller's view, and the controller clears it.
    bar_->setOnSelect([this](size_t i) { userSelected(i); });
    // Fills the new bar from the current controllers before it is attached. If the view is not
    // loaded yet, loadView attaches the bar.
    tabBarItemsChanged();
    if (auto v = viewIfLoaded()) {
        v->addSubview(bar_);
        v->setNeedsLayout();
    }
}

void TabBarController::tabBarItemsChanged() {
    if (!bar_) return;
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& c : controllers_) {
        // A stack without an item of its own shows its root controller's.
        auto* nav = dynamic_cast<NavigationController*>(c.get());
        if (nav && !c->hasTabBarItem() && !nav->viewControllers().empty() &&
            nav->viewControllers().front()->hasTabBarItem())
            items.push_back(nav->viewControllers().front()->tabBarItem());
        else
            items.push_back(c->tabBarItem());
    }
    bar_->setItems(std::move(items));
    bar_->setSelectedIndex(selected_);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                          bool) {
    // Null entries go first, since the code below dereferences each controller.
    std::erase(controllers, nullptr);
    for (auto& c : controllers_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            // Clearing shown_ stops show from treating the removed child as the one to switch
            // from.
            if (c == shown_) {
                if (c->isViewLoaded()) c->view()->removeFromSuperview();
                shown_.reset();
            }
            c->removeFromParentViewController();
        }
    for (auto& c : controllers)
        if (c->parentViewController() != this) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
    controllers_ = std::move(controllers);
    // The selection is kept by position, not by controller. With index 2 selected, a new list of
    // two falls back to 0.
    if (selected_ >= controllers_.size()) selected_ = 0;
    tabBarItemsChanged();
    if (isViewLoaded() && !controllers_.empty()) show(selected_);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ < controllers_.size() ? controllers_[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(size_t index) {
    if (index >= controllers_.size()) return;
    selected_ = index;
    if (bar_) bar_->setSelectedIndex(index);
    // Before the view loads only the index is stored, and loadView shows that child later.
    if (isViewLoaded()) show(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& c) {
    auto it = std::find(controllers_.begin(), controllers_.end(), c);
    if (it != controllers_.end()) setSelectedIndex(static_cast<size_t>(it - controllers_.begin()));
}

void TabBarController::userSelected(size_t index) {
    if (index >= controllers_.size()) return;
    // Delegate calls may drop the last reference to this controller or replace its children, so
    // both it and the target are held until the end.
    auto keep = shared_from_this();
    auto target = controllers_[index];
    if (auto d = delegate(); d && !d->tabBarController_shouldSelectViewController(*this, *target)) {
        // After a refusal the bar is set back to the index that is still current.
        if (bar_) bar_->setSelectedIndex(selected_);
        return;
    }
    setSelectedIndex(index);
    if (auto d = delegate()) d->tabBarController_didSelectViewController(*this, *target);
}

void TabBarController::loadView() {
    auto v = std::make_shared<TabContainerView>(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    // Must come before tabBar() and show, which reach the container through viewIfLoaded.
    setView(v);
    v->addSubview(tabBar());
    if (!controllers_.empty()) show(selected_);
}

Rect TabBarController::contentFrame() const {
    auto v = viewIfLoaded();
    if (!v) return {};
    Rect b = v->bounds();
    // Without a visible bar the child gets the full bounds; otherwise it ends where the bar
    // begins, bottom safe area included. layoutContent uses the same height, so the two must
    // change together.
    if (!bar_ || bar_->isHidden()) return b;
    double h = TabBar::kHeight + v->safeAreaInsets().bottom;
    return {b.x(), b.y(), b.width(), std::max(0.0, b.height() - h)};
}

void TabBarController::layoutContent() {
    auto v = viewIfLoaded();
    if (!v || !bar_) return;
    Rect b = v->bounds();
    double h = TabBar::kHeight + v->safeAreaInsets().bottom;
    bar_->setFrame({b.x(), b.maxY() - h, b.width(), h});
    v->bringSubviewToFront(bar_.get());
    if (shown_ && shown_->isViewLoaded() && shown_->view()->superview() == v.get())
        shown_->view()->setFrame(contentFrame());
}

void TabBarController::show(size_t index) {
    auto v = viewIfLoaded();
    if (!v || index >= controllers_.size()) return;
    auto to = controllers_[index];
    // Choosing the visible tab again ends here, with no appearance calls and no change to the
    // views.
    if (to == shown_) return;
    auto from = shown_;
    auto keep = shared_from_this();
    bool onScreen = v->window() != nullptr;
    to->loadViewIfNeeded();
    // The begin and end calls enclose the swap of views and are sent only while the container is
    // in a window. onScreen is read once so that they stay paired.
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
    auto tv = to->view();
    // layoutContent sets this frame itself, so autoresizing must not adjust it as well.
    tv->setAutoresizingMask(Autoresizing::None);
    tv->setFrame(contentFrame());
    // Index 0 puts the child beneath the bar.
    v->insertSubview(tv, 0);
    // Updated before the end calls, so that a callback which selects another tab starts from the
    // right child.
    shown_ = to;
    if (onScreen) {
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    // loadView and setViewControllers call show directly, so the bar is brought into line here
    // too.
    if (bar_) bar_->setSelectedIndex(index);
    v->setNeedsLayout();
}

StatusBar::Style TabBarController::preferredStatusBarStyle() const {
    auto s = selectedViewController();
    return s ? s->preferredStatusBarStyle() : StatusBar::Style::Default;
}

}  // namespace ui
