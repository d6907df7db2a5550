/*
 * Holds the data a bar shows and a single callback per item through which a bar learns of changes.
 * The items know nothing of the bar itself: they store values, and setters that end in changed()
 * run the callback. Button items are shared objects, because a navigation item and its bar may
 * hold the same one, while taps enter through trigger() and reach a stored action or a weakly held
 * target.
 */
#pragma once
// What the bars show for a controller: bar button items, the navigation item (title, title view,
// left and right items, back item) and the tab bar item (title, images, badge).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

// Shared ownership matters here: trigger() uses weak_from_this() to hold the item during its
// action, which works just for items owned by a shared_ptr, such as those from the with...
// factories.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
  public:
    enum class Style { Plain, Done };
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, Action action = {});
    BarButtonItem(Image image, Style style, Action action = {});
    explicit BarButtonItem(std::shared_ptr<View> customView);
    // The factories take the action before the style, the reverse of the constructors, so that the
    // style can be left out and default to Plain.
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Action action = {},
                                                    Style style = Style::Plain);
    static std::shared_ptr<BarButtonItem> withImage(Image image, Action action = {},
                                                    Style style = Style::Plain);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const Image& image() const { return image_; }
    void setImage(Image i);
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    // A custom view replaces the title and image; it handles its own touches.
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v);
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }

    // `method` of `target` (held weakly), taking the item or nothing.
    template <typename T, typename M>
    void setTarget(const std::shared_ptr<T>& target, M method) {
        // Held weakly because the target is often the controller that owns this item; a strong
        // reference would make a cycle and neither would be freed.
        std::weak_ptr<T> weak = target;
        action_ = [weak, method](BarButtonItem& item) {
            // The lock keeps the target alive for the length of the call. Once the target is gone,
            // a tap does nothing.
            auto t = weak.lock();
            if (!t) return;
            // Chosen at compile time from the method's signature: `void tapped(BarButtonItem&)`
            // receives the item, `void tapped()` is called without arguments. When both forms
            // would compile, the one with the item wins.
            if constexpr (std::is_invocable_v<M, T&, BarButtonItem&>)
                std::invoke(method, *t, item);
            else
                std::invoke(method, *t);
        };
    }
    // Shares its storage with setTarget(), so whichever is called last decides what a tap does. An
    // empty action makes trigger() do nothing.
    void setAction(Action a) { action_ = std::move(a); }
    // What a tap does: runs the action when enabled.
    void trigger();

    // Internal: the bar that shows the item re-lays itself out when it changes.
    void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }

  private:
    // Runs synchronously inside the setter, after the new value is stored, so the observer reads
    // the new state. Without an observer it does nothing.
    void changed() const {
        if (changed_) changed_();
    }
    std::string title_;
    Image image_;
    Style style_ = Style::Plain;
    std::shared_ptr<View> customView_;
    // Empty means the item has no tint of its own.
    std::optional<Color> tint_;
    bool enabled_ = true;
    int tag_ = 0;
    double width_ = 0;
    Action action_;
    std::function<void()> changed_;
};

// Describes one screen's content in a navigation bar. The single-item accessors and the list
// accessors work on the same two lists, so setting one form replaces what the other had set.
class NavigationItem {
  public:
    using Items = std::vector<std::shared_ptr<BarButtonItem>>;

    explicit NavigationItem(std::string title = {}) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const Items& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(Items items);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const Items& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(Items items);
    // The item the next screen shows to come back here (its title, when set, names the button).
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h);

    // Also reaches the button items held when it is called, so a bar needs to register just once
    // here to hear of changes in them.
    void setObserver(std::function<void()> changed);

  private:
    void changed() const {
        if (changed_) changed_();
    }
    std::string title_;
    std::shared_ptr<View> titleView_;
    // The first entry of each list is what the single-item getter returns. The setters keep nulls
    // out.
    Items left_, right_;
    // May be null; setObserver() checks for that before passing the callback on.
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBack_ = false;
    std::function<void()> changed_;
};

// Describes one tab. It has one observer slot, so a new observer replaces the earlier one.
class TabBarItem {
  public:
    TabBarItem() = default;
    TabBarItem(std::string title, Image image, Image selectedImage = {}, int tag = 0);
    // Takes no tag, so the result has tag 0 until setTag() is called.
    static std::shared_ptr<TabBarItem> make(std::string title, Image image,
                                            Image selectedImage = {}) {
        return std::make_shared<TabBarItem>(std::move(title), std::move(image),
                                            std::move(selectedImage));
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const Image& image() const { return image_; }
    void setImage(Image i);
    // The normal image when it has none of its own.
    const Image& selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(Image i);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::optional<std::string>& badgeValue() const { return badge_; }
    // An empty optional means no badge value; an empty string is still a value, and the two stay
    // distinct here.
    void setBadgeValue(std::optional<std::string> b);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);

    void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }

  private:
    void changed() const {
        if (changed_) changed_();
    }
    std::string title_;
    // selectedImage_ may be empty; the getter then falls back to image_ at the time of the call,
    // so a later setImage() changes both results.
    Image image_, selectedImage_;
    int tag_ = 0;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    std::function<void()> changed_;
};

}  // namespace ui
