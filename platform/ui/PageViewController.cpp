/*
 * Keeps one child controller's view filling a clipping container and swaps it for another, sliding
 * if asked. A swipe goes through turnPage, which asks the data source for the neighbour; that path
 * and setViewControllers both end in show, which makes the containment and appearance calls in
 * pairs. While turning_ is set, setViewControllers queues its call in pending_ and turnPage
 * refuses. The finish step of show clears the flag and then runs what was queued.
 */
#include "ui/PageViewController.h"

#include <cmath>

#include "ui/Screen.h"

namespace ui {

namespace {
class PageContainerView : public View {
  public:
    using View::View;
    void layoutSubviews() override {
        // The cast gives null when the owner is gone or is another kind of controller, and the
        // pass then does nothing.
        if (auto p = std::dynamic_pointer_cast<PageViewController>(owner())) p->layoutPage();
    }
};
}  // namespace

PageViewController::PageViewController(PageTransitionStyle style,
                                       PageNavigationOrientation orientation,
                                       double interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(interPageSpacing) {}

void PageViewController::loadView() {
    auto v = std::make_shared<PageContainerView>(Screen::main().bounds());
    v->setClipsToBounds(true);
    setView(v);
    // pan_ belongs to this controller, so a strong reference in its action would form a cycle and
    // keep the controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<PageViewController>(weak.lock()))
            self->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    v->addGestureRecognizer(pan_);
    // Pages given before the view existed were just stored, and their completion has already run,
    // so they appear here unanimated with an empty one. setView has to come first, as show gives
    // up without a loaded view.
    if (!pages_.empty()) show(pages_.front(), PageNavigationDirection::Forward, false, {});
}

void PageViewController::layoutPage() {
    auto v = viewIfLoaded();
    // During a turn the slide owns the frames; a layout pass would otherwise snap the incoming
    // page to its end position. The superview test leaves alone a page view that now sits
    // elsewhere.
    if (!turning_ && v && shown_ && shown_->isViewLoaded() &&
        shown_->view()->superview() == v.get())
        shown_->view()->setFrame(v->bounds());
}

void PageViewController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, PageNavigationDirection direction,
    bool animated, std::function<void(bool)> completion) {
    // With nulls dropped, the front of a non-empty pages_ can be handed to show as it is.
    std::erase(controllers, nullptr);
    if (turning_) {
        // The queued call keeps the new controllers alive but not this one; if this one goes
        // first, the call and its completion are dropped.
        std::weak_ptr<ViewController> weak = weak_from_this();
        pending_.push_back([weak, controllers, direction, animated, completion] {
            if (auto s = std::static_pointer_cast<PageViewController>(weak.lock()))
                s->setViewControllers(controllers, direction, animated, completion);
        });
        return;
    }
    pages_ = std::move(controllers);
    if (pages_.empty()) {
        if (completion) completion(true);
        return;
    }
    // Without a view the pages are just kept for loadView to show, and the completion runs at
    // once.
    if (!isViewLoaded()) {
        if (completion) completion(true);
        return;
    }
    show(pages_.front(), direction, animated, std::move(completion));
}

void PageViewController::show(std::shared_ptr<ViewController> to, PageNavigationDirection direction,
                              bool animated, std::function<void(bool)> done) {
    auto v = viewIfLoaded();
    if (!v || !to) return;
    auto from = shown_;
    if (to == from) {
        if (done) done(true);
        return;
    }
    // finish holds this strong reference, so the controller outlives the slide even if its owner
    // lets go. It requires that a shared_ptr owns the controller.
    auto self = std::static_pointer_cast<PageViewController>(shared_from_this());
    // Read once and captured by finish, so that begin and end appearance calls stay paired even if
    // the view enters or leaves a window during the turn.
    bool onScreen = v->window() != nullptr;
    if (!onScreen) animated = false;
    if (to->parentViewController() != this) addChildViewController(to);
    to->loadViewIfNeeded();
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    Rect b = v->bounds();
    double sign = direction == PageNavigationDirection::Forward ? 1 : -1;
    bool horizontal = orientation_ == PageNavigationOrientation::Horizontal;
    // With a width of 390 and spacing of 20, forward gives x = 410: the new page starts at 410 and
    // the old one ends at -410, which leaves a 20 point gap between them.
    Point shift = horizontal ? Point{sign * (b.width() + spacing_), 0}
                             : Point{0, sign * (b.height() + spacing_)};
    auto tv = to->view();
    tv->setAutoresizingMask(Autoresizing::None);
    tv->setFrame(animated ? b.offsetBy(shift.x, shift.y) : b);
    v->addSubview(tv);
    shown_ = to;
    turning_ = true;
    auto finish = [self, from, to, onScreen, done](bool finished) {
        if (from) {
            if (from->isViewLoaded()) from->view()->removeFromSuperview();
            if (onScreen) from->endAppearanceTransition();
            if (from->parentViewController() == self.get()) {
                from->willMoveToParentViewController(nullptr);
                from->removeFromParentViewController();
            }
        }
        if (onScreen) to->endAppearanceTransition();
        to->didMoveToParentViewController(self.get());
        // Cleared before done, which may start another turn; the loop then stops and that turn's
        // own finish takes up the queue. Each entry is erased before it runs, because an
        // unanimated one gets back here and drains the same queue.
        self->turning_ = false;
        if (done) done(finished);
        while (!self->turning_ && !self->pending_.empty()) {
            auto op = std::move(self->pending_.front());
            self->pending_.erase(self->pending_.begin());
            op();
        }
    };
    if (animated) {
        View::animate(
            0.3,
            [&] {
                tv->setFrame(b);
                if (from && from->isViewLoaded())
                    from->view()->setFrame(b.offsetBy(-shift.x, -shift.y));
            },
            finish);
    } else {
        finish(true);
    }
}

bool PageViewController::turnPage(PageNavigationDirection direction, bool animated) {
    auto source = dataSource();
    if (!source || !shown_ || turning_) return false;
    auto next = direction == PageNavigationDirection::Forward
                    ? source->pageViewController_viewControllerAfterViewController(*this, *shown_)
                    : source->pageViewController_viewControllerBeforeViewController(*this, *shown_);
    if (!next) return false;
    // Copied before pages_ changes, so the delegate can be given the old list at the end. It hears
    // of the coming page while viewControllers() still returns the old ones.
    auto previous = pages_;
    std::vector<std::shared_ptr<ViewController>> pending{next};
    if (auto d = delegate()) d->pageViewController_willTransitionToViewControllers(*this, pending);
    pages_ = pending;
    std::weak_ptr<ViewController> weak = weak_from_this();
    show(next, direction, animated, [weak, previous](bool finished) {
        auto self = std::static_pointer_cast<PageViewController>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate())
            d->pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
                *self, finished, previous, true);
    });
    return true;
}

void PageViewController::handlePan(PanGestureRecognizer& pan) {
    // The page does not follow the finger; the turn is decided once, at the end of the swipe.
    if (pan.state() != GestureRecognizer::State::Ended) return;
    auto v = viewIfLoaded();
    if (!v) return;
    bool horizontal = orientation_ == PageNavigationOrientation::Horizontal;
    Point t = pan.translationInView(v.get());
    Point vel = pan.velocityInView(v.get());
    double d = horizontal ? t.x : t.y;
    double speed = horizontal ? vel.x : vel.y;
    // At a width of 390 a swipe must cover more than 97.5 points or end faster than 300 points per
    // second. Forward is tested first, so -100 points released at +400 still goes forward.
    double extent = horizontal ? v->bounds().width() : v->bounds().height();
    // Moving the content towards the start shows the next page.
    if (d < -extent / 4 || speed < -300)
        turnPage(PageNavigationDirection::Forward);
    else if (d > extent / 4 || speed > 300)
        turnPage(PageNavigationDirection::Reverse);
}

}  // namespace ui
