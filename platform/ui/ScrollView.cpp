/*
 * Scrolls by moving the origin of its own bounds, which is the content offset. Drags, animations
 * and inset changes all end in moveTo, which tells the delegate. handlePan follows the finger and
 * at release picks a target, which animateTo approaches in timer steps; timer_ holds the one
 * animation under way, so a new drag or offset replaces it.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "os/Clock.h"
#include "os/Timer.h"
#include "ui/Animation.h"

namespace ui {

namespace {
constexpr double kFrame = 1.0 / 60;
constexpr double kMomentum = 0.35;  // seconds of travel at the release speed
constexpr double kPageFlick = 300;  // points per second that turn a page
}  // namespace

class ScrollView::Pan final : public PanGestureRecognizer {
  public:
    using PanGestureRecognizer::PanGestureRecognizer;

  protected:
    // Refuses a drag along an axis that can't scroll, which leaves the touch to other recognisers.
    // A recogniser on some other kind of view just begins.
    bool shouldBegin() override {
        auto* scroll = dynamic_cast<ScrollView*>(view());
        return !scroll || scroll->followsDrag(translationInView(scroll));
    }
};

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    // The recogniser belongs to this view; the destructor takes its action away.
    pan_ = std::make_shared<Pan>(
        [this](GestureRecognizer& g) { handlePan(static_cast<PanGestureRecognizer&>(g)); });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    // The action captures a bare this, and panning code elsewhere may still share the recogniser
    // after the view is gone.
    pan_->removeAllActions();
}

void ScrollView::setContentSize(Size s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    Point offset = contentOffset();
    // Must be read before the insets change, since the minimum offset depends on them. Content
    // resting at 0 moves to -20 when the top inset goes from 0 to 20.
    bool atTop = offset.y == minimumContentOffset().y;
    contentInset_ = insets;
    // Recorded so that the next layout pass doesn't treat this as a second inset change.
    lastAdjusted_ = adjustedContentInset();
    if (atTop) moveTo({offset.x, minimumContentOffset().y});
    setNeedsLayout();
}

void ScrollView::setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior b) {
    adjustment_ = b;
    // The offset isn't touched here; layoutSubviews notices the different adjusted insets and
    // moves the content.
    setNeedsLayout();
}

EdgeInsets ScrollView::adjustedContentInset() const {
    EdgeInsets e = contentInset_;
    if (adjustment_ == ContentInsetAdjustmentBehavior::Never) return e;
    EdgeInsets s = safeAreaInsets();
    return {e.top + s.top, e.left + s.left, e.bottom + s.bottom, e.right + s.right};
}

bool ScrollView::isScrollEnabled() const {
    return pan_->isEnabled();
}

void ScrollView::setScrollEnabled(bool e) {
    pan_->setEnabled(e);
}

Point ScrollView::minimumContentOffset() const {
    EdgeInsets a = adjustedContentInset();
    // Insets open space before the content, so the resting offset is negative: a top inset of 47
    // gives y = -47.
    return {-a.left, -a.top};
}

Point ScrollView::maximumContentOffset() const {
    EdgeInsets a = adjustedContentInset();
    Point min = minimumContentOffset();
    Rect b = bounds();
    // Content 2000 high with a bottom inset of 34 in an 844 high view scrolls to 1190. For short
    // content the maximum equals the minimum, which also keeps the limits in clampedOffset in the
    // order std::clamp needs.
    return {std::max(min.x, contentSize_.width + a.right - b.width()),
            std::max(min.y, contentSize_.height + a.bottom - b.height())};
}

Point ScrollView::clampedOffset(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::scrollsHorizontally() const {
    EdgeInsets a = adjustedContentInset();
    return alwaysBounceHorizontal_ || contentSize_.width + a.left + a.right > bounds().width();
}

bool ScrollView::scrollsVertically() const {
    EdgeInsets a = adjustedContentInset();
    return alwaysBounceVertical_ || contentSize_.height + a.top + a.bottom > bounds().height();
}

// The axis with the larger movement decides; an exact diagonal, or no movement, is accepted.
bool ScrollView::followsDrag(Point t) const {
    if (std::abs(t.x) > std::abs(t.y)) return scrollsHorizontally();
    if (std::abs(t.y) > std::abs(t.x)) return scrollsVertically();
    return true;
}

void ScrollView::moveTo(Point offset) {
    Rect b = bounds();
    // An unchanged offset sends no callback. Otherwise the bounds change first, so the delegate
    // already reads the new offset.
    if (b.origin == offset) return;
    setBounds({offset, b.size});
    contentOffsetDidChange();
    setNeedsLayout();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // Stopped even for a plain jump, or the next step of a running animation would overwrite the
    // new offset.
    stopAnimation();
    if (!animated) {
        moveTo(offset);
        return;
    }
    animateTo(offset, 0.3, [this] {
        if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
    });
}

void ScrollView::stopAnimation() {
    timer_.reset();
}

void ScrollView::animateTo(Point target, double duration, std::function<void()> done) {
    stopAnimation();
    Point start = contentOffset();
    // With nothing to animate the content jumps straight to the target.
    if (Animator::shared().isInstant() || duration <= 0 || start == target) {
        moveTo(target);
        // The end is still reported in a later turn, as after a real animation.
        std::weak_ptr<View> weak = weak_from_this();
        timer_ = os::Timer::once(0, [weak, done](os::Timer&) {
            if (weak.lock() && done) done();
        });
        return;
    }
    // Progress comes from the clock and not from counted steps, so late timer calls skip ahead and
    // the duration holds.
    double begin = os::Clock::shared().now();
    std::weak_ptr<View> weak = weak_from_this();
    timer_ =
        os::Timer::repeating(kFrame, [weak, start, target, begin, duration, done](os::Timer& t) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) {
                t.invalidate();
                return;
            }
            double p = std::clamp((os::Clock::shared().now() - begin) / duration, 0.0, 1.0);
            // Fast at first, then slowing: at half the time, e is 0.75, so a 100 point move has
            // covered 75.
            double e = 1 - (1 - p) * (1 - p);  // ease out
            self->moveTo({start.x + (target.x - start.x) * e, start.y + (target.y - start.y) * e});
            if (p >= 1) {
                t.invalidate();
                // The slot is emptied before done runs, so an animation started by done is not
                // thrown away.
                self->timer_.reset();
                if (done) done();
            }
        });
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    // The far edges are handled first and the near edges last, so the near edge wins for a
    // rectangle larger than the view. With a 100 high view at 0, a rectangle from 150 to 300 first
    // gives 200, then 150.
    if (rect.maxX() > b.maxX()) o.x += rect.maxX() - b.maxX();
    if (rect.minX() < o.x) o.x = rect.minX();
    if (rect.maxY() > b.maxY()) o.y += rect.maxY() - b.maxY();
    if (rect.minY() < o.y) o.y = rect.minY();
    setContentOffset(clampedOffset(o), animated);
}

void ScrollView::layoutSubviews() {
    // When the safe area changes the insets, content resting at the top stays at the top.
    EdgeInsets now = adjustedContentInset();
    if (!(now == lastAdjusted_)) {
        Point offset = contentOffset();
        // Compared with the old insets, so this must come before lastAdjusted_ is updated. During
        // a drag or deceleration the new insets are recorded but the content is not moved.
        bool atTop = offset.y == -lastAdjusted_.top;
        bool atLeft = offset.x == -lastAdjusted_.left;
        lastAdjusted_ = now;
        if (!dragging_ && !decelerating_ && (atTop || atLeft))
            moveTo({atLeft ? -now.left : offset.x, atTop ? -now.top : offset.y});
    }
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    // Keeps the view alive to the end of the call, since a delegate callback may release the last
    // other reference.
    auto keep = weak_from_this().lock();
    auto d = delegate();
    switch (pan.state()) {
        case GestureRecognizer::State::Began: {
            // Touching moving content halts it where it is, and the drag starts from that offset.
            // The fall-through then applies the movement made before the drag was recognised.
            stopAnimation();
            decelerating_ = false;
            tracking_ = dragging_ = true;
            dragStart_ = contentOffset();
            if (d) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case GestureRecognizer::State::Changed: {
            Point t = pan.translationInView(this);
            // Worked out from the drag's start and not from the last event, so the half-speed pull
            // past an edge doesn't build up. An axis that can't scroll keeps its starting offset.
            Point raw{scrollsHorizontally() ? dragStart_.x - t.x : dragStart_.x,
                      scrollsVertically() ? dragStart_.y - t.y : dragStart_.y};
            Point c = clampedOffset(raw);
            // Past an edge the content follows at half speed: a raw offset of -60 with a minimum
            // of 0 shows as -30.
            Point p = bounces_ ? Point{c.x + (raw.x - c.x) * 0.5, c.y + (raw.y - c.y) * 0.5} : c;
            moveTo(p);
            break;
        }
        case GestureRecognizer::State::Ended:
        case GestureRecognizer::State::Cancelled: {
            tracking_ = dragging_ = false;
            // A cancelled drag counts as released at rest, so it gets no momentum and pages settle
            // on the nearest one.
            Point v =
                pan.state() == GestureRecognizer::State::Ended ? pan.velocityInView(this) : Point{};
            // The sign flips because the offset grows as the finger moves towards the start.
            Point velocity{scrollsHorizontally() ? -v.x : 0, scrollsVertically() ? -v.y : 0};
            Point offset = contentOffset();
            Point target;
            if (paging_) {
                Rect b = bounds();
                auto page = [&](double off, double min, double size, double vel) {
                    if (size <= 0) return off;
                    // With 390 wide pages, offset 500 is index 1.28: a slow release goes to page 1
                    // (390), a forward flick to page 2 (780) and a backward flick to page 1.
                    double index = std::round((off - min) / size);
                    if (vel > kPageFlick) index = std::floor((off - min) / size) + 1;
                    if (vel < -kPageFlick) index = std::ceil((off - min) / size) - 1;
                    return min + index * size;
                };
                Point min = minimumContentOffset();
                target = clampedOffset({page(offset.x, min.x, b.width(), velocity.x),
                                        page(offset.y, min.y, b.height(), velocity.y)});
            } else {
                // A release at 1000 points per second aims 350 points further on. Clamping also
                // brings back content pulled past an edge, so the spring back is an ordinary
                // deceleration.
                target = clampedOffset(
                    {offset.x + velocity.x * kMomentum, offset.y + velocity.y * kMomentum});
            }
            if (d)
                d->scrollViewWillEndDragging_withVelocity_targetContentOffset(*this, velocity,
                                                                              target);
            // Measured after the delegate call above, with target as it then stands. Within half a
            // point on both axes the content is put in place directly, without deceleration
            // callbacks.
            bool decelerate =
                std::abs(target.x - offset.x) > 0.5 || std::abs(target.y - offset.y) > 0.5;
            if (d) d->scrollViewDidEndDragging_willDecelerate(*this, decelerate);
            if (!decelerate) {
                moveTo(target);
                break;
            }
            decelerating_ = true;
            if (d) d->scrollViewWillBeginDecelerating(*this);
            // Capturing this is enough, as animateTo checks that the view still exists before
            // calling back.
            animateTo(target, paging_ ? 0.3 : 0.5, [this] {
                decelerating_ = false;
                if (auto del = delegate()) del->scrollViewDidEndDecelerating(*this);
            });
            break;
        }
        default:
            break;
    }
}

}  // namespace ui
