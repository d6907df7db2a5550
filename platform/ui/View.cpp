/*
 * Runs the view tree, from touch forwarding and gesture states to subview order, layout, hit
 * testing and coordinate conversion. Geometry and appearance are held by the layer, so the order
 * of sublayers has to follow the order of subviews; adding and moving views goes through adopt,
 * which sees to that. A change of bounds size autoresizes the subviews at once and marks the view
 * for layout, which the window schedules and layoutIfNeeded carries out from the top down.
 * Conversions go by way of the root layer, and a null view stands for the window.
 */
#include "ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "gfx/Context.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace ui {

namespace {
// Touches are kept in window coordinates, so a null view gets the point back unchanged.
Point windowPoint(const View* in, Point p) {
    return in ? in->convertPointFrom(p, nullptr) : p;
}
}  // namespace

// ---- responder and touches ----------------------------------------------------------------------

Point Touch::location(const View* in) const {
    return windowPoint(in, locationInWindow);
}
Point Touch::previousLocation(const View* in) const {
    return windowPoint(in, previousLocationInWindow);
}

// By default a touch climbs the responder chain until an override takes it, and is dropped where
// the chain ends. An override that doesn't call this version stops it there. The three methods
// below work the same way.
void Responder::touchesBegan(const Touches& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const Touches& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const Touches& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const Touches& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesCancelled(t, e);
}

// Switching off in the middle of a gesture sends Cancelled to the actions first, so they can undo
// what they began, and then returns to Possible. An ended or failed gesture is only reset.
void GestureRecognizer::setEnabled(bool e) {
    enabled_ = e;
    if (!e && state_ != State::Possible) {
        if (state_ == State::Began || state_ == State::Changed) setState(State::Cancelled);
        resetIfFinished();
    }
}

void GestureRecognizer::setState(State s) {
    // Only the step out of Possible needs permission. Going straight to Ended counts too, as for a
    // gesture that is recognised in one step; later changes of a running gesture aren't asked
    // about again.
    bool starting = state_ == State::Possible && (s == State::Began || s == State::Ended);
    if (starting && !mayBegin()) {
        // A refused gesture fails silently: no action hears of it.
        state_ = State::Failed;
        return;
    }
    state_ = s;
    // Competitors are failed before the actions run, so an action already sees the others settled.
    if (starting) excludeCompetitors();
    if (s == State::Began || s == State::Changed || s == State::Ended || s == State::Cancelled) {
        // An action may drop the last other reference to this recognizer or change its action
        // list, so both the object and a copy of the list are held through the loop.
        auto keep = shared_from_this();
        auto actions = actions_;
        for (auto& a : actions) a(*this);
    }
}

void GestureRecognizer::resetIfFinished() {
    // A gesture still under way keeps its state and its competitors.
    if (state_ == State::Began || state_ == State::Changed) return;
    state_ = State::Possible;
    competitors_.clear();
    reset();
}

bool GestureRecognizer::shouldReceiveTouch(const Touch& touch) {
    if (!enabled_) return false;
    auto d = delegate_.lock();
    return !d || d->gestureRecognizer_shouldReceiveTouch(*this, touch);
}

// One willing delegate is enough, whichever side it is on. With no delegates the answer is no, so
// two gestures exclude each other by default.
bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other) {
    auto mine = delegate_.lock();
    if (mine &&
        mine->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
        return true;
    auto theirs = other.delegate_.lock();
    return theirs && theirs->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
                         other, *this);
}

// Asks the recognizer itself, then its delegate, and last checks the competitors: one that has
// already recognised blocks this one unless the two may run together.
bool GestureRecognizer::mayBegin() {
    if (!shouldBegin()) return false;
    if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    // A copy, since the delegate calls in the loop could change the list.
    auto competitors = competitors_;
    for (auto& weak : competitors) {
        auto c = weak.lock();
        if (!c || c.get() == this || !c->hasRecognized()) continue;
        if (!canRecognizeSimultaneouslyWith(*c)) return false;
    }
    return true;
}

// The counterpart of the check in mayBegin: competitors still at Possible are failed now that this
// one has started. Their state is set directly, as Failed runs no actions.
void GestureRecognizer::excludeCompetitors() {
    auto competitors = competitors_;
    for (auto& weak : competitors) {
        auto c = weak.lock();
        if (!c || c.get() == this || c->state_ != State::Possible) continue;
        if (!canRecognizeSimultaneouslyWith(*c)) c->state_ = State::Failed;
    }
}

// The mean of the touches now down, so (0, 0) and (10, 20) give (5, 10). With none down it falls
// back to the last known location, which avoids dividing by zero.
Point GestureRecognizer::locationInView(const View* in) const {
    Point p = lastLocation_;
    if (!touchPoints_.empty()) {
        p = {};
        for (auto& [id, q] : touchPoints_) p = p + q;
        p = p * (1.0 / static_cast<double>(touchPoints_.size()));
    }
    return in ? in->convertPointFrom(p, nullptr) : p;
}

// ---- construction -------------------------------------------------------------------------------

View::View() : View(Layer::make()) {}

View::View(const Rect& frame) : View() {
    setFrame(frame);
}

View::View(std::shared_ptr<Layer> layer) : layer_(std::move(layer)) {
    // The other methods use layer_ without a check, so it must not stay null.
    if (!layer_) layer_ = Layer::make();
    layer_->setDelegate(this);
}

View::~View() {
    // The layer, subviews and recognizers are shared and may outlive this view, so their plain
    // pointers back to it are cleared.
    layer_->setDelegate(nullptr);
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& r : recognizers_) r->view_ = nullptr;
}

std::string View::className() const {
    // typeid on a polymorphic object gives the class of the actual object, so subclasses report
    // their own name without an override.
    const char* raw = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : raw;
    // The demangled buffer comes from malloc and belongs to the caller; freeing null after a
    // failure is harmless.
    std::free(demangled);
    return name;
}

// ---- geometry -----------------------------------------------------------------------------------

void View::setFrame(const Rect& frame) {
    // The size must be read before the layer changes. A move that leaves the size alone causes no
    // layout.
    Size old = bounds().size;
    layer_->setFrame(frame);
    if (!(bounds().size == old)) boundsSizeChanged(old);
}

void View::setBounds(const Rect& b) {
    Size old = bounds().size;
    layer_->setBounds(b);
    if (!(bounds().size == old)) boundsSizeChanged(old);
}

// Subviews are autoresized immediately, while layoutSubviews runs later and so can override the
// frames set here.
void View::boundsSizeChanged(Size old) {
    setNeedsLayout();
    if (!autoresizesSubviews_) return;
    Size now = bounds().size;
    for (auto& sub : subviews_) sub->autoresize(old, now);
}

// Shares out the superview's change in size, each axis on its own, among the margins and size that
// the mask marks as flexible.
void View::autoresize(Size oldSuper, Size newSuper) {
    uint32_t m = autoresizingMask_;
    if (m == Autoresizing::None) return;
    Rect f = frame();
    auto axis = [](double origin, double size, double superOld, double delta, bool fl, bool fs,
                   bool fr) {
        // Leading margin, size and trailing margin add up to the superview's old size.
        double parts[3] = {origin, size, superOld - origin - size};
        bool flex[3] = {fl, fs, fr};
        double total = 0;
        int n = 0;
        for (int i = 0; i < 3; ++i)
            if (flex[i]) total += std::max(0.0, parts[i]), ++n;
        // With nothing flexible, origin and size stay, so the trailing margin takes up the change.
        if (n == 0) return std::pair{origin, size};
        double give[3] = {0, 0, 0};
        // Shares are in proportion to the old lengths. With parts 20, 60, 20 and a growth of 50,
        // two flexible margins get 25 each, so the origin becomes 45. With size and trailing
        // margin flexible, the size gets 50 * 60 / 80 = 37.5. Negative parts count as zero, and if
        // all flexible parts are zero they share equally.
        for (int i = 0; i < 3; ++i)
            if (flex[i]) give[i] = total > 0 ? delta * std::max(0.0, parts[i]) / total : delta / n;
        return std::pair{origin + give[0], size + give[1]};
    };
    auto [x, w] = axis(f.x(), f.width(), oldSuper.width, newSuper.width - oldSuper.width,
                       m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
                       m & Autoresizing::FlexibleRightMargin);
    auto [y, h] = axis(f.y(), f.height(), oldSuper.height, newSuper.height - oldSuper.height,
                       m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
                       m & Autoresizing::FlexibleBottomMargin);
    // Shrinking can push a size below zero, hence the floor. If the size changed, setFrame carries
    // the resizing on to this view's own subviews.
    setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
}

// ---- appearance ---------------------------------------------------------------------------------

Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->tint_) return *v->tint_;
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> c) {
    // Setting the same colour again sends no notices.
    if (c == tint_) return;
    tint_ = c;
    notifyTintChanged();
}

// Goes down only through views that inherit their tint. One with its own colour shields its whole
// subtree, which looks no further up than that view.
void View::notifyTintChanged() {
    tintColorDidChange();
    for (auto& sub : subviews_)
        if (!sub->tint_) sub->notifyTintChanged();
}

// ---- tree ---------------------------------------------------------------------------------------

Window* View::window() const {
    // Nothing is cached: the answer follows the superview links as they are at the time of the
    // call. A tree whose root is not a Window gives null, and a window gives itself.
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(std::shared_ptr<View> view) {
    if (!view) return;
    size_t index = subviews_.size();
    if (view->superview_ == this) --index;  // moving to the front
    adopt(view, index);
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
    if (view) adopt(view, index);
}

// If the sibling is not a subview here, the view goes to the front instead.
void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    if (!view) return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == sibling; });
    if (it == subviews_.end()) return addSubview(std::move(view));
    size_t index = static_cast<size_t>(it - subviews_.begin());
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // adopt takes the view out before inserting it, which shifts later siblings down by one.
        // In [A, B, C], putting A below C starts from index 2 and uses 1, giving [B, A, C].
        if (static_cast<size_t>(own - subviews_.begin()) < index) --index;
    }
    adopt(view, index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    if (!view) return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == sibling; });
    if (it == subviews_.end()) return addSubview(std::move(view));
    // One past the sibling, corrected as above when the view leaves a lower slot: in [A, B, C], A
    // above B goes from 2 to 1, giving [B, A, C].
    size_t index = static_cast<size_t>(it - subviews_.begin()) + 1;
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (static_cast<size_t>(own - subviews_.begin()) < index) --index;
    }
    adopt(view, index);
}

// Shared by the methods that insert or move a subview. The index counts positions after the view
// has been taken out of its old place, and one that is too large means the front.
void View::adopt(std::shared_ptr<View> view, size_t index) {
    // Adding a view to itself or to its own descendant would form a loop, in which the walks along
    // superview_ would never end.
    if (view.get() == this || isDescendantOf(view.get())) return;
    if (view->superview_ == this) {
        // Re-ordering only: no window or superview changes.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        subviews_.erase(it);
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    } else {
        std::shared_ptr<View> keep = view;
        // Both windows are looked up before any link changes. A move within one window then sends
        // superview notices but no window notices.
        Window* oldWindow = view->window();
        Window* newWindow = window();
        // The "will" hooks run while the view is still in its old place, so they can still read
        // the old superview and window.
        view->willMoveToSuperview(this);
        if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
        if (view->superview_) {
            View* old = view->superview_;
            auto it = std::find(old->subviews_.begin(), old->subviews_.end(), view);
            old->willRemoveSubview(view.get());
            old->subviews_.erase(it);
            view->layer_->removeFromSuperlayer();
            view->superview_ = nullptr;
        }
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        // Must come before the "did" notices, since window() finds the new window through this
        // link.
        view->superview_ = this;
        if (oldWindow != newWindow) view->notifyDidMoveToWindow();
        view->didMoveToSuperview();
        didAddSubview(view.get());
        // A view without its own tint may now inherit a different colour.
        if (!view->tint_) view->notifyTintChanged();
        view->setNeedsLayout();
        setNeedsLayout();
    }
    // Keep the layer order in step with the subview order.
    size_t pos = static_cast<size_t>(std::find(subviews_.begin(), subviews_.end(), view) -
                                     subviews_.begin());
    // The next subview's layer serves as the anchor; the frontmost view has none, so its layer is
    // just added.
    if (pos + 1 < subviews_.size())
        layer_->insertSublayerBelow(view->layer_, subviews_[pos + 1]->layer_.get());
    else
        layer_->addSublayer(view->layer_);
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](const auto& v) { return v.get() == this; });
    if (it == parent->subviews_.end()) return;
    // The parent's list may hold the last reference, and erasing it would destroy this view in the
    // middle of the method.
    std::shared_ptr<View> keep = *it;
    // Read now, because once superview_ is cleared the window can't be reached for the check
    // further down.
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    parent->willRemoveSubview(this);
    // Searched for again, because the hooks above may have changed the list and made the first
    // iterator stale.
    parent->subviews_.erase(std::find(parent->subviews_.begin(), parent->subviews_.end(), keep));
    layer_->removeFromSuperlayer();
    superview_ = nullptr;
    if (oldWindow) notifyDidMoveToWindow();
    didMoveToSuperview();
    parent->setNeedsLayout();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    adopt(*it, subviews_.size());
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    adopt(*it, 0);
}

void View::exchangeSubviews(size_t a, size_t b) {
    // Equal or out-of-range indices are ignored. A swap changes only the order, so it sends no
    // tree notices and marks no layout.
    if (a >= subviews_.size() || b >= subviews_.size() || a == b) return;
    std::swap(subviews_[a], subviews_[b]);
    for (auto& v : subviews_) layer_->addSublayer(v->layer_);  // re-stack in the new order
}

bool View::isDescendantOf(const View* ancestor) const {
    // A view counts as its own descendant, which adopt relies on.
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor) return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Tags start at 0, so a search for 0 stops at the first view that was never given one.
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// The owner hears first on the way into a move and, in notifyDidMoveToWindow, last. Both go over a
// copy of the subviews, so a hook may add or remove some.
void View::notifyWillMoveToWindow(Window* newWindow) {
    if (auto o = owner_.lock()) o->ownedViewWillMoveToWindow(newWindow);
    willMoveToWindow(newWindow);
    auto subs = subviews_;
    for (auto& sub : subs) sub->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
    // A view marked while outside a window had nobody to schedule its layout, so that is made up
    // for here. New views start out marked.
    if (Window* w = window(); w && needsLayout_) w->scheduleLayout();
    didMoveToWindow();
    auto subs = subviews_;
    for (auto& sub : subs) sub->notifyDidMoveToWindow();
    if (auto o = owner_.lock()) o->ownedViewDidMoveToWindow(window());
}

// ---- layout -------------------------------------------------------------------------------------

void View::setNeedsLayout() {
    // The mark stays even without a window, until layoutIfNeeded is called or the view enters one.
    needsLayout_ = true;
    if (Window* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before the callbacks, so that a setNeedsLayout made during layout is kept for a
        // later pass.
        needsLayout_ = false;
        auto o = owner_.lock();
        if (o) o->ownedViewWillLayoutSubviews();
        layoutSubviews();
        if (o) o->ownedViewDidLayoutSubviews();
    }
    // Subviews come after their parent, as layoutSubviews may resize and so mark them. They are
    // visited even if this view was not marked, since a mark does not spread upwards.
    auto subs = subviews_;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({f.origin, s});
}

// Measures how far each window inset reaches into this view. With a top inset of 40, a view whose
// top is at 10 gets 30, and one starting at 60 gets -20, raised to 0. An inset never exceeds the
// view's own height or width.
EdgeInsets View::safeAreaInsets() const {
    Window* w = window();
    if (!w) return {};
    EdgeInsets wi = w->windowSafeAreaInsets();
    Rect wb = w->bounds();
    Rect r = convertRect(bounds(), w);
    // The upper limit is kept at zero or more because std::clamp needs its low bound not to exceed
    // its high one.
    auto clamp = [](double v, double limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    return {clamp(wb.minY() + wi.top - r.minY(), r.height()),
            clamp(wb.minX() + wi.left - r.minX(), r.width()),
            clamp(r.maxY() - (wb.maxY() - wi.bottom), r.height()),
            clamp(r.maxX() - (wb.maxX() - wi.right), r.width())};
}

// ---- drawing ------------------------------------------------------------------------------------

void View::draw(gfx::Context&) {}

void View::drawLayer(Layer&, gfx::Context& context) {
    draw(context);
}

Image View::snapshot(double scale) {
    // Pending layout is done first, so the picture shows the final frames.
    layoutIfNeeded();
    Rect b = bounds();
    double s = scale > 0 ? scale : Screen::main().scale();
    gfx::Context ctx(b.size, s);
    // Moves the bounds origin to the image's corner: with bounds starting at (0, 50), that point
    // is drawn at (0, 0).
    ctx.translate(-b.x(), -b.y());
    layer_->renderContent(ctx);
    return ctx.takeImage();
}

bool View::writeSnapshotPNG(const std::filesystem::path& path, double scale) {
    return snapshot(scale).writePNG(path);
}

// ---- touches ------------------------------------------------------------------------------------

bool View::pointInside(Point p, const Event*) const {
    return bounds().contains(p);
}

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
    // This also rules out the subviews, so a part of one that sticks out of this view gets no
    // touches through it.
    if (!pointInside(p, event)) return nullptr;
    // From last to first, because later subviews lie on top and the frontmost hit must win.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& sub = *it;
        // The layer's transform leads from the subview up to this view, so its inverse brings the
        // point down.
        Point local = sub->layer_->transformToSuperlayer().inverted().apply(p);
        if (auto hit = sub->hitTest(local, event)) return hit;
    }
    // Needs the view to be held by a shared_ptr.
    return shared_from_this();
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> r) {
    if (!r || std::find(recognizers_.begin(), recognizers_.end(), r) != recognizers_.end()) return;
    // A recognizer serves one view at a time. The parameter keeps it alive while its former view
    // lets go.
    if (r->view_ && r->view_ != this) r->view_->removeGestureRecognizer(r.get());
    r->view_ = this;
    recognizers_.push_back(std::move(r));
}

void View::removeGestureRecognizer(const GestureRecognizer* r) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& g) { return g.get() == r; });
    if (it == recognizers_.end()) return;
    (*it)->view_ = nullptr;
    recognizers_.erase(it);
}

// A live owner takes the superview's place as the next step, so the chain goes on upwards only if
// the owner leads there.
Responder* View::nextResponder() const {
    if (auto o = owner_.lock()) return o.get();  // the owner outlives the call: it owns this view
    return superview_;
}

// ---- coordinates --------------------------------------------------------------------------------

namespace {
const Layer* rootLayer(const Layer* l) {
    while (l->superlayer()) l = l->superlayer();
    return l;
}
}  // namespace

Point View::convertPoint(Point p, const View* to) const {
    // Goes up to the root layer and then down into the target by the inverse transform, which
    // works for any two views in a tree.
    const Layer* root = rootLayer(layer_.get());
    Point inRoot = layer_->transformToAncestor(root).apply(p);
    if (!to) {
        if (Window* w = window())
            return w->layer_->transformToAncestor(root).inverted().apply(inRoot);
        // Outside a window, a null target means the root layer's coordinates.
        return inRoot;
    }
    // The target's own root is used, so for views in separate trees the two root spaces are
    // treated as one.
    return to->layer_->transformToAncestor(rootLayer(to->layer_.get())).inverted().apply(inRoot);
}

Point View::convertPointFrom(Point p, const View* from) const {
    if (from) return from->convertPoint(p, this);
    const Layer* root = rootLayer(layer_.get());
    Point inRoot = p;
    // The mirror of convertPoint: without a window, the point is taken to be in the root layer's
    // coordinates already.
    if (Window* w = window()) inRoot = w->layer_->transformToAncestor(root).apply(p);
    return layer_->transformToAncestor(root).inverted().apply(inRoot);
}

Rect View::convertRect(const Rect& r, const View* to) const {
    // All four corners are needed because a transform may rotate the rectangle. The result is the
    // upright box around them: a 10x10 square turned by 45 degrees gives one of about 14.1x14.1.
    Point c[4] = {convertPoint({r.minX(), r.minY()}, to), convertPoint({r.maxX(), r.minY()}, to),
                  convertPoint({r.minX(), r.maxY()}, to), convertPoint({r.maxX(), r.maxY()}, to)};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& q : c)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
        y1 = std::max(y1, q.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    if (from) return from->convertRect(r, this);
    // convertRect can't be called on a null view, so the corners are converted one by one and
    // boxed in the same way.
    Point c[4] = {convertPointFrom({r.minX(), r.minY()}, nullptr),
                  convertPointFrom({r.maxX(), r.minY()}, nullptr),
                  convertPointFrom({r.minX(), r.maxY()}, nullptr),
                  convertPointFrom({r.maxX(), r.maxY()}, nullptr)};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& q : c)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
        y1 = std::max(y1, q.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- animation blocks ---------------------------------------------------------------------------

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptions::None, changes, std::move(completion));
}

void View::animate(double duration, double delay, uint32_t options,
                   const std::function<void()>& changes, std::function<void(bool)> completion) {
    // The spring settings keep their Block defaults here; animateWithSpring fills them in.
    Animator::Block b;
    b.duration = duration;
    b.delay = delay;
    b.options = options;
    Animator::shared().animate(b, changes, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double dampingRatio,
                             double initialVelocity, uint32_t options,
                             const std::function<void()>& changes,
                             std::function<void(bool)> completion) {
    Animator::Block b;
    b.duration = duration;
    b.delay = delay;
    b.options = options;
    b.spring = true;
    b.dampingRatio = dampingRatio;
    b.initialVelocity = initialVelocity;
    Animator::shared().animate(b, changes, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    Animator::shared().withoutAnimation(changes);
}

void View::setAnimationsEnabled(bool enabled) {
    // Acts on the shared Animator that the animate calls use, so the setting is not tied to one
    // view.
    Animator::shared().setEnabled(enabled);
}
bool View::areAnimationsEnabled() {
    return Animator::shared().isEnabled();
}

}  // namespace ui
