#pragma once
// The view tree. A view is a rectangle with a layer: it draws itself, holds subviews (which it
// owns; they point back at it without owning it), lays them out, takes touches and converts
// coordinates. Views are made with std::make_shared and used on the main thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Animation.h"
#include "ui/GestureRecognizer.h"
#include "ui/Layer.h"
#include "ui/Responder.h"
#include "ui/Types.h"
#include "ui/ViewOwner.h"

namespace gfx {
class Context;
}

namespace ui {

class Window;

class View : public Responder, public LayerDelegate, public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Its class name, as tools and the Tester show it ("ui::Label", "HUDView").
    std::string className() const;

    // ---- geometry (frame and centre in the superview's coordinates) ----
    Rect frame() const { return layer_->frame(); }
    void setFrame(const Rect& frame);
    Rect bounds() const { return layer_->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return layer_->position(); }
    void setCenter(Point c) { layer_->setPosition(c); }
    AffineTransform transform() const { return layer_->transform(); }
    void setTransform(const AffineTransform& t) { layer_->setTransform(t); }

    // ---- appearance ----
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double a) { layer_->setOpacity(a); }
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool h) { layer_->setHidden(h); }
    std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
    void setBackgroundColor(std::optional<Color> c) { layer_->setBackgroundColor(c); }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m) { contentMode_ = m; }
    // The tint colour: its own, else its superview's, else the system blue.
    Color tintColor() const;
    void setTintColor(std::optional<Color> c);
    // The layer for corner radius, border, shadow and sublayers.
    Layer& layer() const { return *layer_; }
    const std::shared_ptr<Layer>& layerPtr() const { return layer_; }

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string l) { accessibilityLabel_ = std::move(l); }

    // ---- the tree ----
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window the view is in, or null.
    Window* window() const;
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(size_t a, size_t b);
    bool isDescendantOf(const View* ancestor) const;
    // Itself or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    // ---- layout ----
    uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(uint32_t m) { autoresizingMask_ = m; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (when marked) and then its subviews (when marked).
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size that fits its content within `size`; its current size by default.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // Natural content size; -1 where it has none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    // The window's safe-area insets where they overlap this view (zero outside a window).
    EdgeInsets safeAreaInsets() const;
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(const EdgeInsets& m) { layoutMargins_ = m; }

    // ---- drawing ----
    // Draws its own content in bounds coordinates, above the layer's background.
    virtual void draw(gfx::Context& context);
    void setNeedsDisplay() {}  // everything is drawn afresh at each snapshot
    // An image of the view and its subviews as they look now (0: the main screen's scale).
    virtual Image snapshot(double scale = 0);
    bool writeSnapshotPNG(const std::filesystem::path& path, double scale = 0);
    // What it shows as text (labels, button titles, fields); empty for a plain view.
    virtual std::string displayedText() const { return {}; }

    // ---- touches ----
    // The deepest visible, touchable view under `point` (in this view's coordinates).
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // ---- coordinates ----
    // From this view's coordinates into `view`'s (the window's when null).
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // Asks the first responder, when it is this view or inside it, to resign; with `force` it
    // stops being the first responder even when it refuses.
    bool endEditing(bool force);

    // ---- owner and responder chain ----
    void setOwner(std::weak_ptr<ViewOwner> owner) { owner_ = std::move(owner); }
    std::shared_ptr<ViewOwner> owner() const { return owner_.lock(); }
    Responder* nextResponder() const override;

    // ---- animation blocks ----
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, uint32_t options,
                        const std::function<void()>& changes,
                        std::function<void(bool)> completion = {});
    static void animateWithSpring(double duration, double delay, double dampingRatio,
                                  double initialVelocity, uint32_t options,
                                  const std::function<void()>& changes,
                                  std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // LayerDelegate
    void drawLayer(Layer& layer, gfx::Context& context) override;

  protected:
    // Tree notifications, for subclasses.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }
    virtual void tintColorDidChange() {}
    // A subclass with its own layer class passes it here (at construction).
    explicit View(std::shared_ptr<Layer> layer);

  private:
    friend class Window;
    void adopt(std::shared_ptr<View> view, size_t index);
    void detach(size_t index);
    void notifyWillMoveToWindow(Window* newWindow);
    void notifyDidMoveToWindow();
    void notifyTintChanged();
    void boundsSizeChanged(Size old);
    void autoresize(Size oldSuperSize, Size newSuperSize);

    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;  // cleared by the superview when it lets go
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewOwner> owner_;
    std::optional<Color> tint_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool needsLayout_ = true;
    bool autoresizesSubviews_ = true;
    uint32_t autoresizingMask_ = Autoresizing::None;
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    std::string accessibilityIdentifier_, accessibilityLabel_;
};

}  // namespace ui
