/*
 * Plays a person at a window: works out which views can be seen and reached, reads their texts and
 * sends touches to them. The finders share one walk of the view tree, walkShown, whose result is a
 * Look; while a Glance is open that Look is reused until an action, run loop work or the clock
 * makes it stale. Touches go from touchDown, touchMove and touchUp through send to the window as
 * events, and taps and drags are built from those. Every method that acts must call acted(), or an
 * open glance would go on answering from the old state.
 */
#include "tester/Tester.h"

#include <algorithm>

#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/TouchPanel.h"
#include "ui/ViewController.h"

namespace ui {

Tester::Tester(std::shared_ptr<Window> window) : window_(std::move(window)) {}

Window* Tester::window() const {
    // Without a window of its own, the key window is looked up on each call, so a tester follows
    // it when it changes.
    return window_ ? window_.get() : Screen::main().keyWindow();
}

// ---- finding ------------------------------------------------------------------------------------

Tester::Glance::Glance(Tester& tester) : tester_(tester) {
    // Glances are counted, so nested ones share one look.
    ++tester_.glances_;
}

Tester::Glance::~Glance() {
    // The last one to close drops the look, and with it the look's hold on the views.
    if (--tester_.glances_ == 0) tester_.look_.reset();
}

// The look is stamped with the action count, the run loop's entry count and the clock, and reused
// only while all three are unchanged.
const Tester::Look* Tester::glancedLook() const {
    if (glances_ == 0) return nullptr;
    // Read before the walk: if laying out the window moves either on, the stamp is already old and
    // the next question walks again.
    const uint64_t entries = os::RunLoop::main().entriesRun();
    const double now = os::Clock::shared().now();
    if (look_ && look_->actions == actions_ && look_->loopEntries == entries && look_->now == now)
        return look_.get();
    look_.reset();
    auto look = std::make_shared<Look>(walkShown());
    look->actions = actions_;
    look->loopEntries = entries;
    look->now = now;
    look_ = std::move(look);
    return look_.get();
}

std::shared_ptr<const Tester::Look> Tester::currentLook() const {
    // Called for its effect of bringing look_ up to date; the shared pointer returned then keeps
    // that look alive even if look_ is replaced.
    if (glancedLook()) return look_;
    return std::make_shared<const Look>(walkShown());
}

// The result refers either to the glance's look or to `scratch`, so it holds only while `scratch`
// lives and nothing acts. Callers that run outside code over the views use currentLook instead.
const Tester::Look& Tester::look(Look& scratch) const {
    if (const Look* glanced = glancedLook()) return *glanced;
    scratch = walkShown();
    return scratch;
}

std::vector<std::shared_ptr<View>> Tester::allViews(bool visibleOnly) const {
    if (!visibleOnly) return walkAll();
    if (const Look* glanced = glancedLook()) return glanced->views;
    return walkShown().views;
}

// Takes subviews last to first and each view after its subviews, the reverse of painting. A root
// with subviews B and then C gives C, B, root. Hidden views are included.
std::vector<std::shared_ptr<View>> Tester::walkAll() const {
    std::vector<std::shared_ptr<View>> out;
    Window* w = window();
    if (!w) return out;
    // Pending layout is done first, as it can move views or change the tree.
    w->layoutIfNeeded();
    std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
        const auto& subs = v->subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) walk(*it);
        out.push_back(v);
    };
    walk(w->shared_from_this());
    return out;
}

namespace {

// Whether `a` is drawn over `b`: later in painting order, as a descendant is over its ancestors.
bool drawnOver(const View& a, const View& b) {
    // With the root first, the two paths agree up to the nearest common ancestor, and `i` stops at
    // the first place where they part.
    std::vector<const View*> fromA, fromB;  // each one's ancestors, the root first
    for (const View* v = &a; v; v = v->superview()) fromA.push_back(v);
    for (const View* v = &b; v; v = v->superview()) fromB.push_back(v);
    std::reverse(fromA.begin(), fromA.end());
    std::reverse(fromB.begin(), fromB.end());
    size_t i = 0;
    while (i < fromA.size() && i < fromB.size() && fromA[i] == fromB[i]) ++i;
    if (i == 0 || i == fromA.size()) return false;  // other trees, or `a` holds `b`
    if (i == fromB.size()) return true;             // `a` lies on `b`
    // Siblings are painted in order, so the later branch is on top. For root-X-a and root-Y-b, `i`
    // is 1 and the places of X and Y among the root's subviews decide.
    const auto& subs = fromA[i - 1]->subviews();
    const auto at = [&](const View* v) {
        return std::find_if(subs.begin(), subs.end(), [v](const auto& s) { return s.get() == v; });
    };
    return at(fromA[i]) > at(fromB[i]);
}

// Whether what lies between `front` and `back` draws anything there: `front` or one of its
// ancestors that is not also one of `back`'s has a colour. A clear control laid over a row to take
// its touches hides nothing.
bool drawsOver(const View& front, const View& back) {
    // Climbs from `front` and stops at the first view that also holds `back`, since that one is
    // painted behind both. Only background colours count, and one with an alpha below 0.01 counts
    // as clear.
    for (const View* v = &front; v && !back.isDescendantOf(v); v = v->superview())
        if (const auto bg = v->backgroundColor(); bg && bg->a >= 0.01) return true;
    return false;
}

// Whether `view` is a controller's view that is still appearing or already leaving: its
// presentation, push or container's transition is under way.
bool inScreenTransition(const View& view) {
    // True only for the controller's own view; the walk passes the answer down to the views inside
    // it.
    const auto controller = std::dynamic_pointer_cast<ViewController>(view.owner());
    if (!controller) return false;
    const auto appearance = controller->appearance();
    return appearance == ViewController::Appearance::Appearing ||
           appearance == ViewController::Appearance::Disappearing;
}

// A view drawn opaque over an area of the window.
struct OpaqueArea {
    const View* view;
    Rect area;
};

// Where on `view`'s visible part a finger reaches it: its centre, else the middle of a quarter.
std::optional<Point> uncoveredSpot(Window& window, const View& view, const Rect& visible,
                                   const std::vector<OpaqueArea>& inFront) {
    // For a visible part of 100 by 40 at the origin these are (50,20), (25,10), (75,10), (25,30)
    // and (75,30). The first that can be reached wins, so the centre is preferred.
    const Point spots[] = {
        visible.center(),
        {visible.x() + 0.25 * visible.width(), visible.y() + 0.25 * visible.height()},
        {visible.x() + 0.75 * visible.width(), visible.y() + 0.25 * visible.height()},
        {visible.x() + 0.25 * visible.width(), visible.y() + 0.75 * visible.height()},
        {visible.x() + 0.75 * visible.width(), visible.y() + 0.75 * visible.height()}};
    for (const Point& p : spots) {
        // An opaque view inside `view` does not hide it: a button's own coloured label is part of
        // the button.
        const bool hidden = std::any_of(inFront.begin(), inFront.end(), [&](const OpaqueArea& o) {
            return o.area.contains(p) && !o.view->isDescendantOf(&view);
        });
        if (hidden) continue;
        // A touch there reaches the view, what lies on it or what it lies on, or a clear view in
        // front that takes touches for it; not one drawn in front, such as an alert's backdrop.
        const auto hit = window.hitTest(p, nullptr);
        if (!hit || hit->isDescendantOf(&view) || !drawnOver(*hit, view) || !drawsOver(*hit, view))
            return p;
    }
    // None of the five spots can be reached, so the view counts as covered even if some sliver of
    // it shows.
    return std::nullopt;
}

}  // namespace

Tester::Look Tester::walkShown() const {
    Look look;
    Window* w = window();
    if (!w || w->isHidden()) return look;
    w->layoutIfNeeded();
    // Reverse painting order: front-most first. Each view's place in the window, the clip of its
    // ancestors, their opacity (as set, and as drawn while a fade runs) and whether one is in a
    // screen's transition are carried down the walk, so a look at the screen costs one pass (the
    // simulated user looks several times a second).
    std::vector<OpaqueArea> opaque;  // what the walk has passed, so in front of what comes next
    std::function<void(const std::shared_ptr<View>&, const gfx::AffineTransform&, const Rect&,
                       double, double, bool)>
        walk = [&](const std::shared_ptr<View>& v, const gfx::AffineTransform& toWindow,
                   const Rect& clip, double alpha, double drawn, bool unsettled) {
            // Skips the whole subtree, as nothing inside a hidden or transparent view is drawn.
            if (v->isHidden() || v->alpha() < 0.01) return;
            // The parameters are copies, so these products reach this view's subtree but not its
            // siblings. A view at 0.5 inside one at 0.5 is carried on as 0.25.
            alpha *= v->alpha();
            drawn *= v->layer().presentationOpacity();
            const bool changing = inScreenTransition(*v);
            look.changing = look.changing || changing;
            // Once set, it holds for everything below. The walk still goes on, because views that
            // are not offered yet can cover others.
            unsettled = unsettled || drawn < 0.01 || changing;
            const Rect inWindow = toWindow.apply(v->bounds());
            // The window clips whether or not it is set to. A view that does not clip passes its
            // own clip on, so its subviews may show outside it.
            const Rect inner =
                v->clipsToBounds() || v.get() == w ? clip.intersection(inWindow) : clip;
            const auto& subs = v->subviews();
            // Each subview's transform leads to its parent and is joined with the parent's, giving
            // its place in the window without climbing the tree again.
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                walk(*it, (*it)->layer().transformToSuperlayer().concat(toWindow), inner, alpha,
                     drawn, unsettled);
            const Rect visible = inWindow.intersection(inner);
            // Tested only after the subviews, which may show even when this view lies wholly
            // outside the clip.
            if (visible.isEmpty()) return;
            if (!unsettled) {
                if (const auto aim = uncoveredSpot(*w, *v, visible, opaque)) {
                    // The three lists grow together: index i in each is about the same view.
                    look.views.push_back(v);
                    look.aims.push_back(*aim);
                    look.texts.push_back(v->displayedText());
                }
            }
            // Recorded for unsettled views too, so an opaque screen sliding in already hides what
            // is behind it. An opaque colour in a view at 0.5 comes to 0.5 and hides nothing.
            if (const auto bg = v->backgroundColor(); bg && bg->a * alpha >= 0.99)
                opaque.push_back({v.get(), visible});
        };
    walk(w->shared_from_this(), gfx::AffineTransform{}, w->bounds(), 1.0, 1.0, false);
    return look;
}

std::vector<std::shared_ptr<View>> Tester::findText(const std::string& text, bool exact,
                                                    bool firstOnly) const {
    std::vector<std::shared_ptr<View>> out;
    Look scratch;
    const Look& seen = look(scratch);
    for (size_t i = 0; i < seen.views.size(); ++i) {
        const auto& v = seen.views[i];
        const std::string& shown = seen.texts[i];
        const std::string& label = v->accessibilityLabel();
        if (shown.empty() && label.empty()) continue;
        // An exact search also accepts the accessibility label, so "Save" finds a button that
        // shows only an icon. A partial search looks in the displayed text alone.
        bool match = exact ? (shown == text || (!label.empty() && label == text))
                           : (shown.find(text) != std::string::npos);
        if (!match) continue;
        out.push_back(v);
        if (firstOnly) break;
    }
    return out;
}

std::vector<std::shared_ptr<View>> Tester::findAllByText(const std::string& text,
                                                         bool exact) const {
    return findText(text, exact, false);
}

std::shared_ptr<View> Tester::findByText(const std::string& text, bool exact) const {
    auto first = findText(text, exact, true);
    return first.empty() ? nullptr : first.front();
}

std::shared_ptr<View> Tester::findByTag(int tag) const {
    const auto seen = currentLook();
    for (const auto& v : seen->views)
        if (v->tag() == tag) return v;
    return nullptr;
}

std::shared_ptr<View> Tester::findByIdentifier(const std::string& identifier) const {
    const auto seen = currentLook();
    for (const auto& v : seen->views)
        if (v->accessibilityIdentifier() == identifier) return v;
    return nullptr;
}

// ---- seeing -------------------------------------------------------------------------------------

std::optional<Point> Tester::aimAt(const View& view) const {
    Window* w = window();
    // A view of another window, or of none, is never aimed at.
    if (!w || view.window() != w) return std::nullopt;
    Look scratch;
    const Look& seen = look(scratch);
    for (size_t i = 0; i < seen.views.size(); ++i)
        if (seen.views[i].get() == &view) return seen.aims[i];
    return std::nullopt;
}

bool Tester::isVisible(const View& view) const {
    return aimAt(view).has_value();
}

bool Tester::isScreenChanging() const {
    Look scratch;
    return look(scratch).changing;
}

// Texts with the same top and left edges keep the look's order, front-most first, because the sort
// is stable.
std::vector<std::string> Tester::visibleTexts() const {
    struct Item {
        Rect r;
        std::string text;
    };
    std::vector<Item> items;
    Window* w = window();
    const auto seen = currentLook();
    for (const auto& v : seen->views) {
        std::string t = v->displayedText();
        if (t.empty()) continue;
        // Frames are taken in window coordinates, as views with different parents could not be
        // compared otherwise.
        items.push_back({v->convertRect(v->bounds(), w), t});
    }
    // Rows by their top edge (2 points of slack), then left to right.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (std::abs(a.r.minY() - b.r.minY()) > 2) return a.r.minY() < b.r.minY();
        return a.r.minX() < b.r.minX();
    });
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i.text);
    return out;
}

std::string Tester::screenText() const {
    std::string out;
    for (auto& t : visibleTexts()) {
        if (!out.empty()) out += '\n';
        out += t;
    }
    return out;
}

Image Tester::screenshot(double scale) const {
    Window* w = window();
    return w ? w->snapshot(scale) : Image();
}

double Tester::screenLight() const {
    return hw::Device::current().screen().emittedLight();
}

bool Tester::writeScreenshot(const std::filesystem::path& path, double scale) const {
    return screenshot(scale).writePNG(path);
}

// ---- touching -----------------------------------------------------------------------------------

std::shared_ptr<View> Tester::hitAt(Point p) const {
    Window* w = window();
    if (!w) return nullptr;
    // A hit test before pending layout would answer for the old positions.
    w->layoutIfNeeded();
    return w->hitTest(p, nullptr);
}

// Expects `id` in active_ with `felt` and `lastFelt` as they were before this event; callers
// update both afterwards and erase the finger only after its last event.
void Tester::send(uint64_t id, TouchPhase phase, Point p, double force) {
    acted();
    Window* w = window();
    if (!w) return;
    const double now = os::Clock::shared().now();
    auto touchOf = [&](uint64_t tid, const Active& a, TouchPhase ph, Point at, double f) {
        Touch t;
        t.identifier = tid;
        t.phase = ph;
        t.locationInWindow = at;
        // A finger not yet felt has no earlier place, so its first event shows no movement. One
        // last felt at (10,10) and now at (10,30) reports (10,10).
        t.previousLocationInWindow = a.felt ? a.lastFelt : at;
        t.timestamp = now;
        t.force = TouchPanel::reportedForce(f);
        t.maximumPossibleForce = TouchPanel::maximumPossibleForce();
        return t;
    };
    Event e;
    e.timestamp = now;
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // The finger that changed comes first. With fingers 1 and 2 down and 2 moving, the event holds
    // 2 as Moved and then 1 as Stationary.
    e.touches.push_back(touchOf(id, it->second, phase, p, force));
    // The other fingers down are in the event too, unchanged.
    for (const auto& [other, a] : active_)
        if (other != id && a.felt)
            e.touches.push_back(touchOf(other, a, TouchPhase::Stationary, a.lastFelt, a.force));
    w->sendEvent(e);
}

// Whether the panel feels a window point.
static bool testerPanelFeels(const Window* w, Point p) {
    // Dead zones belong to the screen, so the window's origin is added: (5,10) in a window at
    // (0,20) is (5,30) on the screen.
    Point screen = w ? Point{p.x + w->frame().minX(), p.y + w->frame().minY()} : p;
    return TouchPanel::feels(screen);
}

uint64_t Tester::touchDown(Point p, double force) {
    acted();
    uint64_t id = nextId_++;
    Active a;
    a.last = p;
    a.force = force;
    if (testerPanelFeels(window(), p)) {
        // Looked up before the event is sent, since handling it may change what lies at the point.
        a.view = hitAt(p);
        // Stored before sending, because send ignores an id that is not in active_.
        active_[id] = a;
        send(id, TouchPhase::Began, p, force);
        // Set only after Began has gone out, so that event is built as the finger's first.
        active_[id].felt = true;
        active_[id].lastFelt = p;
    } else {
        // In a dead zone the finger is tracked but not reported, with no view until it slides out.
        active_[id] = a;
    }
    return id;
}

void Tester::touchMove(uint64_t id, Point p, double force) {
    acted();
    auto it = active_.find(id);
    if (it == active_.end()) return;
    if (testerPanelFeels(window(), p)) {
        if (!it->second.felt) {
            // First felt here: to the app the finger comes down now.
            it->second.view = hitAt(p);
            send(id, TouchPhase::Began, p, force);
        } else {
            send(id, TouchPhase::Moved, p, force);
        }
        it = active_.find(id);
        it->second.felt = true;
        it->second.lastFelt = p;
    }
    // Updated even when the panel did not feel the move; lastFelt then stays at the last point the
    // app knows of.
    it->second.last = p;
    it->second.force = force;
}

void Tester::touchUp(uint64_t id) {
    acted();
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // Lifts where the panel last felt the finger, even if it has since slid into a dead zone. A
    // finger never felt ends without an event.
    if (it->second.felt) send(id, TouchPhase::Ended, it->second.lastFelt, 0);
    // Kept so that touchedView can still answer after the finger is up, as tapAt and drag need.
    ended_[id] = it->second.view;
    active_.erase(id);
}

void Tester::touchCancel(uint64_t id) {
    acted();
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // Differs from touchUp only in the phase, which tells the app to drop the touch rather than
    // complete it.
    if (it->second.felt) send(id, TouchPhase::Cancelled, it->second.lastFelt, 0);
    ended_[id] = it->second.view;
    active_.erase(id);
}

// Null for an unknown id and for a finger the panel never felt.
std::shared_ptr<View> Tester::touchedView(uint64_t id) const {
    if (auto it = active_.find(id); it != active_.end()) return it->second.view;
    if (auto it = ended_.find(id); it != ended_.end()) return it->second;
    return nullptr;
}

// Down and up follow each other with no wait in between; pressAndHold is the one that lets time
// pass.
std::shared_ptr<View> Tester::tapAt(Point p) {
    acted();
    uint64_t id = touchDown(p);
    touchUp(id);
    return touchedView(id);
}

std::shared_ptr<View> Tester::tap(const View& view) {
    // Aimed before acted(), so within a glance the look that found the view serves here too
    // instead of a second walk.
    const auto aim = aimAt(view);
    acted();
    return aim ? tapAt(*aim) : nullptr;
}

std::shared_ptr<View> Tester::tap(const std::string& text, bool exact) {
    // Counted first, so the search sees the present state; within a glance the tap below then aims
    // from that same look.
    acted();
    auto v = findByText(text, exact);
    return v ? tap(*v) : nullptr;
}

std::shared_ptr<View> Tester::tapTag(int tag) {
    acted();
    auto v = findByTag(tag);
    return v ? tap(*v) : nullptr;
}

std::shared_ptr<View> Tester::pressAndHold(const View& view, double seconds) {
    const auto aim = aimAt(view);
    acted();
    if (!aim) return nullptr;
    // The aim is fixed when the finger goes down; it does not follow the view if that moves during
    // the hold.
    uint64_t id = touchDown(*aim);
    wait(seconds);
    touchUp(id);
    return touchedView(id);
}

std::shared_ptr<View> Tester::drag(Point from, Point to, double seconds, int steps) {
    acted();
    // At least one step, which also keeps the divisions below from dividing by zero.
    steps = std::max(1, steps);
    uint64_t id = touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        // Waiting before each move gives the moves different times. By default 0.3 s in 6 steps is
        // 0.05 s each.
        wait(seconds / steps);
        double t = double(i) / steps;
        // From x 0 to 60 in 6 steps the finger passes 10, 20 and so on; at the last step t is
        // exactly 1, so it ends on `to`.
        touchMove(id, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(id);
    return touchedView(id);
}

// ---- time ---------------------------------------------------------------------------------------

void Tester::wait(double seconds) {
    acted();
    os::RunLoop::main().runFor(seconds);
}

void Tester::settle(double limitSeconds) {
    acted();
    os::RunLoop::main().runUntilIdle(limitSeconds);
}

bool Tester::waitUntil(const std::function<bool()>& shown, double limitSeconds) {
    acted();
    // Asked once before the run loop turns, so no time passes when the condition already holds.
    return shown() || os::RunLoop::main().runUntil(shown, limitSeconds);
}

std::shared_ptr<View> Tester::waitForText(const std::string& text, bool exact,
                                          double limitSeconds) {
    std::shared_ptr<View> found;
    // The condition stores what it found, so the view returned is the one that ended the wait.
    // Each failed try stores null, which is what remains after a timeout.
    waitUntil([&] { return (found = findByText(text, exact)) != nullptr; }, limitSeconds);
    return found;
}

std::shared_ptr<View> Tester::waitForIdentifier(const std::string& identifier,
                                                double limitSeconds) {
    std::shared_ptr<View> found;
    waitUntil([&] { return (found = findByIdentifier(identifier)) != nullptr; }, limitSeconds);
    return found;
}

}  // namespace ui
