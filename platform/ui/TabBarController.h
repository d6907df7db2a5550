#pragma once
// Tabs: a bar of items along the bottom, one per view controller, and the selected controller's
// view above it. A tap on an item asks the delegate, selects the tab and tells the delegate.
#include <functional>
#include <memory>
#include <vector>

#include "ui/BarItems.h"
#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace ui {

class TabBarController;

// One item of the bar: its image above its title, and a badge.
class TabBarButton : public Control {
  public:
    explicit TabBarButton(std::shared_ptr<TabBarItem> item);

    const std::shared_ptr<TabBarItem>& item() const { return item_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    void setColors(const Color& selected, const Color& normal);
    // Reads the item again (title, image, badge, enabled).
    void refresh();

    void layoutSubviews() override;
    void draw(gfx::Context& context) override;
    std::string displayedText() const override;

  protected:
    void stateDidChange() override;

  private:
    std::shared_ptr<TabBarItem> item_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    Color selectedColor_ = Color::systemBlue(), normalColor_ = Color::white(0.57);
};

class TabBar : public View {
  public:
    static constexpr double kHeight = 49;

    struct Appearance {
        std::optional<Color> barTintColor;
        std::optional<Image> backgroundImage;
        std::optional<Color> unselectedItemTintColor;
    };
    static Appearance& appearance();

    TabBar();

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
    // The selected item's index; out of range selects none.
    size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(size_t index);
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }

    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
    std::optional<Color> unselectedItemTintColor() const { return unselectedTint_; }
    void setUnselectedItemTintColor(std::optional<Color> c);
    const std::optional<Image>& backgroundImage() const { return background_; }
    void setBackgroundImage(std::optional<Image> i) { background_ = std::move(i); }
    const std::optional<Image>& selectionIndicatorImage() const { return indicator_; }
    void setSelectionIndicatorImage(std::optional<Image> i) { indicator_ = std::move(i); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }

    // Called with the index of an item the user tapped.
    void setOnSelect(std::function<void(size_t)> f) { onSelect_ = std::move(f); }

    // Lays the buttons out side by side in the top kHeight points.
    void layoutSubviews() override;
    void draw(gfx::Context& context) override;

  protected:
    void tintColorDidChange() override { updateColors(); }

  private:
    void updateColors();

    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
    size_t selected_ = static_cast<size_t>(-1);
    std::optional<Color> barTint_, unselectedTint_;
    std::optional<Image> background_, indicator_;
    bool translucent_ = true;
    std::function<void(size_t)> onSelect_;
};

class TabBarControllerDelegate {
  public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarController_shouldSelectViewController(TabBarController&, ViewController&) {
        return true;
    }
    virtual void tabBarController_didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
  public:
    TabBarController();
    ~TabBarController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return controllers_;
    }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            bool animated = false);
    // Programmatic selection (the delegate is not asked). Out-of-range indices change nothing.
    size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

    const std::shared_ptr<TabBar>& tabBar();
    // Replaces the bar (a subclass with its own layout, say).
    void setTabBar(std::shared_ptr<TabBar> bar);
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    void loadView() override;
    StatusBar::Style preferredStatusBarStyle() const override;

    // Internal: the items of the children changed; a user tapped item `index`.
    void tabBarItemsChanged();
    void userSelected(size_t index);
    void layoutContent();

  private:
    void show(size_t index);
    Rect contentFrame() const;

    std::vector<std::shared_ptr<ViewController>> controllers_;
    size_t selected_ = 0;
    std::shared_ptr<ViewController> shown_;
    std::shared_ptr<TabBar> bar_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
