/*
 * Backs a top-level view that hosts a root controller's view, routes touches to views and gesture
 * recognisers, and renders itself into an image. Touches enter through sendEvent, which brings
 * layout up to date and hands changed ones to deliver; a record made when a finger goes down fixes
 * which view and recognisers get the rest of that touch. Layout requests are merged into one run
 * loop pass, while snapshot lays out at once before drawing. The shared Screen supplies geometry
 * and scale, and tracks which window is key.
 */
#include "ui/Window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gfx/Context.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/StatusBarItems.h"
#include "ui/TouchPanel.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

// A window starts hidden; makeKeyAndVisible shows it.
Window::Window(const Rect& frame) : View(frame) {
    setHidden(true);
}

Window::~Window() {
    // The screen deals in plain Window pointers, so it has to be told before this one dangles.
    Screen::main().windowGone(this);
}

namespace {

// Nothing runs after the launch to end an animation, and a completion that holds its own view
// would keep it, its layer and the animation alive for good.
void stopAnimationsIn(const View& view) {
    view.layer().removeAllAnimations();
    for (const auto& sub : view.subviews()) stopAnimationsIn(*sub);
}

}  // namespace

void Window::emptyAll() {
    if (!os::EnvironmentSlot<Screen>::exists()) return;
    for (Window* window : Screen::main().windows()) {
        // The root's view, and what is presented over it beside it.
        const std::vector<std::shared_ptr<View>> views = window->subviews();
        // The copied list holds a reference to each view, so they outlive their removal and can
        // still have their animations stopped below. It also keeps the loop steady while the
        // window's own subviews change.
        for (const auto& view : views) view->removeFromSuperview();
        // A screen's disappearance may have started one.
        for (const auto& view : views) stopAnimationsIn(*view);
    }
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    Screen::main().windowBecameKey(this);
}

bool Window::isKeyWindow() const {
    return Screen::main().keyWindow() == this;
}

void Window::setRoot(std::shared_ptr<ViewController> controller, std::shared_ptr<ViewOwner> owner) {
    // The owner alone decides whether the root changes: with the same owner, a different
    // controller is ignored.
    if (owner == rootOwner_) return;
    if (rootView_) {
        // The member is cleared before the removal, so code run by the removal no longer finds the
        // old view as root; the local keeps the view alive until it is out. A null owner then
        // leaves the window without a root.
        auto old = rootView_;
        rootView_.reset();
        old->removeFromSuperview();
    }
    rootController_ = std::move(controller);
    rootOwner_ = std::move(owner);
    if (!rootOwner_) return;
    rootView_ = rootOwner_->ownedView();
    if (!rootView_) return;
    rootView_->setFrame(bounds());
    rootView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Index 0 puts the root beneath views already in the window, such as presented ones.
    insertSubview(rootView_, 0);
}

// Each screen inset is reduced by the gap between the window's edge and the screen's, and never
// drops below zero. With a top inset of 40, a window at y = 10 gets 30, and one at y = 60 gets 0.
EdgeInsets Window::windowSafeAreaInsets() const {
    Rect screen = Screen::main().bounds();
    EdgeInsets si = Screen::main().safeAreaInsets();
    Rect f = frame();
    auto clamp = [](double v) { return std::max(0.0, v); };
    return {clamp(si.top - (f.minY() - screen.minY())), clamp(si.left - (f.minX() - screen.minX())),
            clamp(si.bottom - (screen.maxY() - f.maxY())),
            clamp(si.right - (screen.maxX() - f.maxX()))};
}

double Window::statusBarHeight() const {
    return statusBar_.hidden ? 0 : Screen::main().statusBarHeight();
}

void Window::scheduleLayout() {
    if (layoutScheduled_) return;
    // Further requests before the posted pass runs are absorbed by this flag.
    layoutScheduled_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    if (weak.expired()) {
        layoutScheduled_ = false;  // not shared yet: laid out when drawn or touched
        return;
    }
    // The weak pointer lets the window go away while the pass is queued. The flag is cleared
    // before laying out, so a request made during layout posts a new pass instead of being lost.
    os::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<Window>(weak.lock())) {
            self->layoutScheduled_ = false;
            self->layoutIfNeeded();
        }
    });
}

// ---- touches ------------------------------------------------------------------------------------

void Window::sendEvent(const Event& event) {
    if (event.type != Event::Type::Touches) return;
    layoutIfNeeded();
    // An event lists every finger down; only those that changed are delivered.
    for (const Touch& t : event.touches)
        if (t.phase != TouchPhase::Stationary) deliver(t, event);
}

void Window::deliver(const Touch& incoming, const Event& event) {
    // Handlers called below may drop the last outside reference to this window.
    auto keepSelf = shared_from_this();
    Touch touch = incoming;
    touch.window = this;
    if (touch.phase == TouchPhase::Began) {
        auto hit = hitTest(touch.locationInWindow, &event);
        if (!hit) return;
        TouchRecord rec;
        rec.view = hit;
        // Recognisers are gathered from the hit view up through its ancestors, so those on the
        // deepest view come first and are called first.
        for (View* v = hit.get(); v; v = v->superview())
            for (auto& r : v->gestureRecognizers())
                if (r->shouldReceiveTouch(touch)) rec.recognizers.push_back(r);
        // Recognisers that see the same touch compete for it.
        for (auto& r : rec.recognizers)
            for (auto& other : rec.recognizers)
                if (other != r && std::none_of(r->competitors_.begin(), r->competitors_.end(),
                                               [&](const auto& w) { return w.lock() == other; }))
                    r->competitors_.push_back(other);
        touches_[touch.identifier] = std::move(rec);
    }
    auto it = touches_.find(touch.identifier);
    // A touch that began where nothing was hit has no record, so its later phases are dropped
    // here.
    if (it == touches_.end()) return;
    TouchRecord& rec = it->second;
    touch.view = rec.view;
    Touches one{touch};

    // This copy is still needed after the touch's record is erased at the end.
    auto recognizers = rec.recognizers;
    // Every recogniser's positions are updated before any handler runs. A lifted finger is already
    // gone from touchPoints_ when touchesEnded is called; its final position is in lastLocation_.
    for (auto& r : recognizers) {
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled)
            r->touchPoints_.erase(touch.identifier);
        else
            r->touchPoints_[touch.identifier] = touch.locationInWindow;
        r->lastLocation_ = touch.locationInWindow;
    }
    for (auto& r : recognizers) {
        if (!r->view() || !r->isEnabled()) continue;
        if (r->state() == GestureRecognizer::State::Failed ||
            r->state() == GestureRecognizer::State::Cancelled)
            continue;
        switch (touch.phase) {
            case TouchPhase::Began:
                r->touchesBegan(one, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                r->touchesMoved(one, event);
                break;
            case TouchPhase::Ended:
                r->touchesEnded(one, event);
                break;
            case TouchPhase::Cancelled:
                r->touchesCancelled(one, event);
                break;
        }
    }
    auto view = rec.view;
    // Checked after the recognisers have run, so the event that completes a gesture is already
    // withheld from the view: a tap recognised on lift gives it touchesCancelled, not
    // touchesEnded.
    bool claimed = std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
        return r->view() && r->hasRecognized() && r->cancelsTouchesInView();
    });
    if (claimed && !rec.viewCancelled) {
        rec.viewCancelled = true;
        // On Began the view has not yet heard of this touch, so there is nothing to cancel.
        if (touch.phase != TouchPhase::Began) {
            Touch cancelled = touch;
            cancelled.phase = TouchPhase::Cancelled;
            view->touchesCancelled({cancelled}, event);
        }
    } else if (!rec.viewCancelled) {
        switch (touch.phase) {
            case TouchPhase::Began:
                view->touchesBegan(one, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                view->touchesMoved(one, event);
                break;
            case TouchPhase::Ended:
                view->touchesEnded(one, event);
                break;
            case TouchPhase::Cancelled:
                view->touchesCancelled(one, event);
                break;
        }
    }
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
        // Erased before the search below, or the finished touch would count as still using its
        // recognisers. With two fingers on one recogniser, lifting the first leaves the second's
        // record, so the reset waits for the second.
        touches_.erase(touch.identifier);
        // A recogniser's sequence is over when none of the touches still down reaches it.
        for (auto& r : recognizers) {
            bool stillUsed = std::any_of(touches_.begin(), touches_.end(), [&](const auto& e) {
                return std::find(e.second.recognizers.begin(), e.second.recognizers.end(), r) !=
                       e.second.recognizers.end();
            });
            if (!stillUsed) r->resetIfFinished();
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------

Image Window::snapshot(double scale) {
    layoutIfNeeded();
    Rect b = bounds();
    double s = scale > 0 ? scale : Screen::main().scale();
    // The screen is black where nothing covers it; an opaque window background covers it all.
    auto bg = backgroundColor();
    // A translucent colour, a faded or hidden window, or rounded corners would each let the black
    // show.
    bool coversAll = bg && bg->a >= 1 && alpha() >= 1 && !isHidden() && layer().cornerRadius() == 0;
    // Snapshots come at one or two scales over and over (the screen's own, and one point a pixel).
    constexpr size_t kScalesKept = 2;
    auto last = std::find_if(lastSnapshots_.begin(), lastSnapshots_.end(),
                             [s](const Image& shot) { return shot.scale() == s; });
    Image spent;
    if (last != lastSnapshots_.end()) {
        // The previous picture at this scale leaves the cache and is handed to the new context.
        spent = std::move(*last);
        lastSnapshots_.erase(last);
    }
    gfx::Context ctx(b.size, s, !coversAll, std::move(spent));
    // Puts the bounds' origin at the picture's corner; undone before the status bar, which is
    // drawn from zero.
    ctx.translate(-b.x(), -b.y());
    layer().renderContent(ctx);
    ctx.translate(b.x(), b.y());
    if (!statusBar_.hidden && frame().minY() <= 0) drawStatusBar(ctx);
    // The screen's own bad pixels are in every picture of it, whatever the app draws.
    ctx.save();
    // Faults belong to the screen, so drawing shifts to screen coordinates: for a window at y =
    // 100, screen row 100 lands on the picture's top.
    ctx.translate(-frame().minX(), -frame().minY());
    TouchPanel::drawDisplayFaults(ctx, frame());
    ctx.restore();
    Image shot = ctx.takeImage();
    // Pictures are ordered from least to most recently taken. Holding scales 3 and 1, a shot at 2
    // drops 3, while a shot at 3 only moves it to the end.
    if (lastSnapshots_.size() >= kScalesKept) lastSnapshots_.erase(lastSnapshots_.begin());
    lastSnapshots_.push_back(shot);
    return shot;
}

void Window::drawStatusBar(gfx::Context& ctx) const {
    double h = Screen::main().statusBarHeight();
    if (h <= 0) return;
    Color ink =
        statusBar_.style == StatusBar::Style::LightContent ? Color::white() : Color::black();
    StatusBarItems::current().draw(ctx, bounds().width(), h, ink);
}

}  // namespace ui
