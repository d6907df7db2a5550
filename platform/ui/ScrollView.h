#pragma once
// A view whose bounds origin is the content offset: content size and insets, dragging with the
// built-in pan recogniser, bouncing at the edges, paging, deceleration and animated scrolling on
// the run loop's clock, and a delegate told of each step.
#include <memory>

#include "os/Timer.h"
#include "ui/GestureRecognizers.h"
#include "ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // `velocity` in points per second (content direction); the delegate may move the target.
    virtual void scrollViewWillEndDragging_withVelocity_targetContentOffset(ScrollView&,
                                                                            Point velocity,
                                                                            Point& target) {
        (void)velocity, (void)target;
    }
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate) {
        (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

enum class ContentInsetAdjustmentBehavior { Automatic, Never, Always };

class ScrollView : public View {
  public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Animated scrolling moves there over a third of a second and then tells the delegate.
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    // The content inset plus, unless the behaviour is Never, the safe-area insets.
    EdgeInsets adjustedContentInset() const;
    ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustment_; }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior b);

    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool isScrollEnabled() const;
    void setScrollEnabled(bool e);
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // The offsets the content may rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    Point clampedOffset(Point offset) const;
    // Scrolls the least so that `rect` (content coordinates) is visible.
    void scrollRectToVisible(const Rect& rect, bool animated);

    void layoutSubviews() override;

  protected:
    // After every change of the offset (before the delegate hears of it).
    virtual void contentOffsetDidChange() {}

  private:
    // The built-in pan: it declines a drag mainly along an axis this view cannot scroll, so that an
    // enclosing scroll view may take it.
    class Pan;

    void handlePan(PanGestureRecognizer& pan);
    // Whether a drag that has moved by `t` (this view's axes) is for this view to follow.
    bool followsDrag(Point t) const;
    void moveTo(Point offset);
    // Moves to `target` over `duration` seconds, easing out; `done` runs at the end (not when
    // interrupted).
    void animateTo(Point target, double duration, std::function<void()> done);
    void stopAnimation();
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets lastAdjusted_;
    ContentInsetAdjustmentBehavior adjustment_ = ContentInsetAdjustmentBehavior::Automatic;
    bool bounces_ = true, alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool paging_ = false, showsVertical_ = true, showsHorizontal_ = true, scrollsToTop_ = true;
    bool tracking_ = false, dragging_ = false, decelerating_ = false;
    Point dragStart_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    os::TimerSlot timer_;
};

}  // namespace ui
