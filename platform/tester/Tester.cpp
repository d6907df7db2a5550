#include "tester/Tester.h"

#include <algorithm>

#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/TouchPanel.h"

namespace ui {

Tester::Tester(std::shared_ptr<Window> window) : window_(std::move(window)) {}

Window* Tester::window() const {
    return window_ ? window_.get() : Screen::main().keyWindow();
}

// ---- finding ------------------------------------------------------------------------------------

Tester::Glance::Glance(Tester& tester) : tester_(tester) {
    ++tester_.glances_;
}

Tester::Glance::~Glance() {
    if (--tester_.glances_ == 0) tester_.look_.reset();
}

const Tester::Look* Tester::glancedLook() const {
    if (glances_ == 0) return nullptr;
    const uint64_t entries = os::RunLoop::main().entriesRun();
    const double now = os::Clock::shared().now();
    if (look_ && look_->actions == actions_ && look_->loopEntries == entries && look_->now == now)
        return &*look_;
    look_.reset();
    Look look{actions_, entries, now, {}, {}};
    look.views = walkViews(true);
    look.texts.reserve(look.views.size());
    for (const auto& v : look.views) look.texts.push_back(v->displayedText());
    look_ = std::move(look);
    return &*look_;
}

std::vector<std::shared_ptr<View>> Tester::allViews(bool visibleOnly) const {
    if (visibleOnly) {
        if (const Look* look = glancedLook()) return look->views;
        return walkViews(true);
    }
    return walkViews(false);
}

std::vector<std::shared_ptr<View>> Tester::walkViews(bool visibleOnly) const {
    std::vector<std::shared_ptr<View>> out;
    Window* w = window();
    if (!w) return out;
    w->layoutIfNeeded();
    // Reverse painting order: front-most first. Each view's place in the window and the clip of
    // its ancestors are carried down the walk, so a look at the screen costs one pass (the
    // simulated user looks several times a second).
    std::function<void(const std::shared_ptr<View>&, const gfx::AffineTransform&, const Rect&)>
        walk = [&](const std::shared_ptr<View>& v, const gfx::AffineTransform& toWindow,
                   const Rect& clip) {
            if (visibleOnly && (v->isHidden() || v->alpha() < 0.01)) return;
            const Rect inWindow = toWindow.apply(v->bounds());
            const Rect inner =
                v->clipsToBounds() || v.get() == w ? clip.intersection(inWindow) : clip;
            const auto& subs = v->subviews();
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                walk(*it, (*it)->layer().transformToSuperlayer().concat(toWindow), inner);
            if (!visibleOnly || !inWindow.intersection(inner).isEmpty()) out.push_back(v);
        };
    walk(w->shared_from_this(), gfx::AffineTransform{}, w->bounds());
    return out;
}

std::vector<std::shared_ptr<View>> Tester::findText(const std::string& text, bool exact,
                                                    bool firstOnly) const {
    std::vector<std::shared_ptr<View>> out;
    const Look* look = glancedLook();
    const std::vector<std::shared_ptr<View>> views =
        look ? std::vector<std::shared_ptr<View>>{} : walkViews(true);
    const auto& seen = look ? look->views : views;
    std::string walked;  // a view's text when there is no look to read it from
    for (size_t i = 0; i < seen.size(); ++i) {
        const auto& v = seen[i];
        if (!look) walked = v->displayedText();
        const std::string& shown = look ? look->texts[i] : walked;
        const std::string& label = v->accessibilityLabel();
        if (shown.empty() && label.empty()) continue;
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
    for (auto& v : allViews(true))
        if (v->tag() == tag) return v;
    return nullptr;
}

std::shared_ptr<View> Tester::findByIdentifier(const std::string& identifier) const {
    for (auto& v : allViews(true))
        if (v->accessibilityIdentifier() == identifier) return v;
    return nullptr;
}

// ---- seeing -------------------------------------------------------------------------------------

bool Tester::isVisible(const View& view) const {
    Window* w = window();
    if (!w || view.window() != w || w->isHidden()) return false;
    Rect visible = view.bounds();
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01) return false;
        if (v->clipsToBounds() || v == w) {
            Rect clip = view.convertRectFrom(v->bounds(), v);
            visible = visible.intersection(clip);
            if (visible.isEmpty()) return false;
        }
    }
    return !visible.isEmpty();
}

std::vector<std::string> Tester::visibleTexts() const {
    struct Item {
        Rect r;
        std::string text;
    };
    std::vector<Item> items;
    Window* w = window();
    for (auto& v : allViews(true)) {
        std::string t = v->displayedText();
        if (t.empty()) continue;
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
    w->layoutIfNeeded();
    return w->hitTest(p, nullptr);
}

Point Tester::visibleCenter(const View& view) const {
    Window* w = window();
    Rect r = view.convertRect(view.bounds(), w);
    if (w) {
        Rect clipped = r.intersection(w->bounds());
        for (const View* v = view.superview(); v && v != w; v = v->superview())
            if (v->clipsToBounds()) clipped = clipped.intersection(v->convertRect(v->bounds(), w));
        if (!clipped.isEmpty()) r = clipped;
    }
    return r.center();
}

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
    e.touches.push_back(touchOf(id, it->second, phase, p, force));
    // The other fingers down are in the event too, unchanged.
    for (const auto& [other, a] : active_)
        if (other != id && a.felt)
            e.touches.push_back(touchOf(other, a, TouchPhase::Stationary, a.lastFelt, a.force));
    w->sendEvent(e);
}

// Whether the panel feels a window point.
static bool testerPanelFeels(const Window* w, Point p) {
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
        a.view = hitAt(p);
        active_[id] = a;
        send(id, TouchPhase::Began, p, force);
        active_[id].felt = true;
        active_[id].lastFelt = p;
    } else {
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
    it->second.last = p;
    it->second.force = force;
}

void Tester::touchUp(uint64_t id) {
    acted();
    auto it = active_.find(id);
    if (it == active_.end()) return;
    if (it->second.felt) send(id, TouchPhase::Ended, it->second.lastFelt, 0);
    ended_[id] = it->second.view;
    active_.erase(id);
}

void Tester::touchCancel(uint64_t id) {
    acted();
    auto it = active_.find(id);
    if (it == active_.end()) return;
    if (it->second.felt) send(id, TouchPhase::Cancelled, it->second.lastFelt, 0);
    ended_[id] = it->second.view;
    active_.erase(id);
}

std::shared_ptr<View> Tester::touchedView(uint64_t id) const {
    if (auto it = active_.find(id); it != active_.end()) return it->second.view;
    if (auto it = ended_.find(id); it != ended_.end()) return it->second;
    return nullptr;
}

std::shared_ptr<View> Tester::tapAt(Point p) {
    acted();
    uint64_t id = touchDown(p);
    touchUp(id);
    return touchedView(id);
}

std::shared_ptr<View> Tester::tap(const View& view) {
    acted();
    if (Window* w = window()) w->layoutIfNeeded();
    return tapAt(visibleCenter(view));
}

std::shared_ptr<View> Tester::tap(const std::string& text, bool exact) {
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
    acted();
    if (Window* w = window()) w->layoutIfNeeded();
    uint64_t id = touchDown(visibleCenter(view));
    wait(seconds);
    touchUp(id);
    return touchedView(id);
}

std::shared_ptr<View> Tester::drag(Point from, Point to, double seconds, int steps) {
    acted();
    steps = std::max(1, steps);
    uint64_t id = touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        double t = double(i) / steps;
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

}  // namespace ui
