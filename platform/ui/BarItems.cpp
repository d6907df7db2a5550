/*
 * Implements the items that bars display: setters store a value and then call changed(), which
 * runs the observer the bar installed, if there is one. A navigation item passes its observer on
 * to the bar button items it holds, so a change inside a button reaches the same bar. A tap
 * travels the other way, through trigger() to the item's action.
 */
#include "ui/BarItems.h"

namespace ui {

// ---- BarButtonItem ------------------------------------------------------------------------------

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(Image image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

// Title, image and action stay empty, and the style keeps its default, Plain.
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView)
    : customView_(std::move(customView)) {}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Action action,
                                                        Style style) {
    return std::make_shared<BarButtonItem>(std::move(title), style, std::move(action));
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, Action action, Style style) {
    return std::make_shared<BarButtonItem>(std::move(image), style, std::move(action));
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    return std::make_shared<BarButtonItem>(std::move(view));
}

void BarButtonItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void BarButtonItem::setImage(Image i) {
    image_ = std::move(i);
    changed();
}
void BarButtonItem::setCustomView(std::shared_ptr<View> v) {
    customView_ = std::move(v);
    changed();
}
void BarButtonItem::setTintColor(std::optional<Color> c) {
    tint_ = c;
    changed();
}
void BarButtonItem::setEnabled(bool e) {
    enabled_ = e;
    changed();
}

// Does nothing when the item is disabled or has no action.
void BarButtonItem::trigger() {
    if (!enabled_ || !action_) return;
    // Keeps the item alive if the action drops the last outside reference, for example by
    // replacing the bar's items. For an item not owned by a shared_ptr the lock gives null, which
    // is harmless.
    auto keep = weak_from_this().lock();
    // Runs a copy, because the action may call setAction() or setTarget() on this item and so
    // destroy the function while it is executing.
    auto action = action_;
    action(*this);
}

// ---- NavigationItem -----------------------------------------------------------------------------

void NavigationItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> v) {
    titleView_ = std::move(v);
    changed();
}
// The single-item getter is a view of the list: its first entry, or null when the list is empty.
std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return left_.empty() ? nullptr : left_.front();
}
// Replaces the whole list, not just its first entry; null leaves it empty.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    left_.clear();
    if (item) left_.push_back(std::move(item));
    changed();
}
// Nulls are dropped, so {a, null, b} is stored as {a, b}. Code that walks the list can then use
// its entries without a null check.
void NavigationItem::setLeftBarButtonItems(Items items) {
    std::erase(items, nullptr);
    left_ = std::move(items);
    changed();
}
std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return right_.empty() ? nullptr : right_.front();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    right_.clear();
    if (item) right_.push_back(std::move(item));
    changed();
}
// Same rule as on the left: nulls are removed before the list is stored.
void NavigationItem::setRightBarButtonItems(Items items) {
    std::erase(items, nullptr);
    right_ = std::move(items);
    changed();
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool h) {
    hidesBack_ = h;
    changed();
}
// Gives the callback to this item and a copy to the left, right and back items held at this
// moment. An empty function detaches them all, since changed() skips an empty callback.
void NavigationItem::setObserver(std::function<void()> changed) {
    changed_ = std::move(changed);
    for (auto* list : {&left_, &right_})
        for (auto& item : *list) item->setObserver(changed_);
    if (back_) back_->setObserver(changed_);
}

// ---- TabBarItem ---------------------------------------------------------------------------------

TabBarItem::TabBarItem(std::string title, Image image, Image selectedImage, int tag)
    : title_(std::move(title)),
      image_(std::move(image)),
      selectedImage_(std::move(selectedImage)),
      tag_(tag) {}

void TabBarItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void TabBarItem::setImage(Image i) {
    image_ = std::move(i);
    changed();
}
void TabBarItem::setSelectedImage(Image i) {
    selectedImage_ = std::move(i);
    changed();
}
void TabBarItem::setBadgeValue(std::optional<std::string> b) {
    badge_ = std::move(b);
    changed();
}
void TabBarItem::setEnabled(bool e) {
    enabled_ = e;
    changed();
}

}  // namespace ui
