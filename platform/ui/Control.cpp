/*
 * Keeps a control's registered actions in one ordered list and turns touches into state changes
 * and event bits. A touch handler updates the inside and tracking flags, calls the tracking hook,
 * sets the highlight and only then sends events, so actions see the new state. State setters call
 * stateDidChange only on a real change, which is where subclasses refresh their look.
 */
#include "ui/Control.h"

#include <algorithm>

namespace ui {

void Control::addAction(Action action, uint32_t events) {
    if (!action || events == 0) return;
    // With hasTarget false this entry never expires or merges; removeTarget with a null target is
    // what takes it out.
    entries_.push_back({nullptr, {}, {}, false, std::move(action), events});
}

void Control::addTargetAction(const void* target, std::string key, std::weak_ptr<const void> alive,
                              Action action, uint32_t events) {
    if (!action || events == 0) return;
    for (auto& e : entries_) {
        if (e.hasTarget && e.target == target && e.key == key) {
            // Widens the existing entry, which keeps its place in the order. TouchDown (1)
            // followed by TouchUpInside (64) leaves one entry with events 65.
            e.events |= events;
            return;
        }
    }
    entries_.push_back({target, std::move(key), std::move(alive), true, std::move(action), events});
}

// Clears only the given bits; an entry goes once no events remain.
void Control::removeTargetAction(const void* target, const std::string& key, uint32_t events) {
    for (auto& e : entries_)
        if (e.hasTarget && e.target == target && e.key == key) e.events &= ~events;
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
}

void Control::removeTarget(const void* target, uint32_t events) {
    // A null target matches entries without a target too.
    for (auto& e : entries_)
        if (!target || (e.hasTarget && e.target == target)) e.events &= ~events;
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
}

std::vector<const void*> Control::allTargets() const {
    std::vector<const void*> out;
    for (const auto& e : entries_)
        if (e.hasTarget && !e.alive.expired() &&
            std::find(out.begin(), out.end(), e.target) == out.end())
            out.push_back(e.target);
    return out;
}

size_t Control::actionCount(uint32_t events) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return (e.events & events) && (!e.hasTarget || !e.alive.expired());
    }));
}

void Control::sendActionsForControlEvents(uint32_t events, const Event* event) {
    // Dead targets are purged here, before the copy; the query methods merely skip them.
    std::erase_if(entries_, [](const Entry& e) { return e.hasTarget && e.alive.expired(); });
    auto keep = weak_from_this().lock();  // an action may remove this control
    // Actions are copied out first because one may add or remove entries, which would invalidate
    // the loop. An action removed during the run still runs this time, and one added waits for the
    // next send.
    std::vector<Action> run;
    for (const auto& e : entries_)
        if (e.events & events) run.push_back(e.action);
    for (auto& a : run) a(*this, event);
}

void Control::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    // Cleared before the notification, so one stateDidChange covers both changes.
    if (!e) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (s == selected_) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    stateDidChange();
}

// Flags combine: highlighted and selected give 1 | 4 = 5, the exact key Button looks up first.
uint32_t Control::state() const {
    uint32_t s = ControlState::Normal;
    if (highlighted_) s |= ControlState::Highlighted;
    if (!enabled_) s |= ControlState::Disabled;
    if (selected_) s |= ControlState::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    vAlign_ = a;
    setNeedsLayout();
}

bool Control::beginTracking(const Touch&, const Event&) {
    return true;
}
bool Control::continueTracking(const Touch&, const Event&) {
    return true;
}
void Control::endTracking(const Touch&, const Event&) {}
void Control::cancelTracking(const Event&) {}

void Control::touchesBegan(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;  // a disabled control still takes the touch
    const Touch& t = touches.front();
    touchInside_ = true;
    // A false result stops only the later tracking hooks; highlighting and events go on.
    tracking_ = beginTracking(t, event);
    setHighlighted(true);
    sendActionsForControlEvents(t.tapCount > 1
                                    ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                                    : ControlEvent::TouchDown,
                                &event);
}

void Control::touchesMoved(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& t = touches.front();
    Point p = t.location(this);
    // The negative inset grows the bounds. With a slop of 70, a 100 wide control accepts x from
    // about -70 to 170.
    bool inside = bounds().insetBy(-touchSlop(), -touchSlop()).contains(p);
    // Saved before the overwrite, to detect a crossing. Leaving sends TouchDragOutside and
    // TouchDragExit in one call, so an action registered for both runs once.
    bool was = touchInside_;
    touchInside_ = inside;
    if (tracking_) tracking_ = continueTracking(t, event);
    setHighlighted(inside);
    uint32_t events = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    if (inside != was)
        events |= inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& t = touches.front();
    Point p = t.location(this);
    bool inside = bounds().insetBy(-touchSlop(), -touchSlop()).contains(p);
    touchInside_ = inside;
    if (tracking_) endTracking(t, event);
    // Cleared after endTracking, so the hook still sees isTracking() as true.
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(
        inside ? (ControlEvent::TouchUpInside | ControlEvent::PrimaryActionTriggered)
               : ControlEvent::TouchUpOutside,
        &event);
}

void Control::touchesCancelled(const Touches& touches, const Event& event) {
    if (touches.empty()) return;
    // Runs even when disabled, so a control disabled mid-touch still ends its tracking; only the
    // event is withheld.
    if (tracking_) cancelTracking(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    if (enabled_) sendActionsForControlEvents(ControlEvent::TouchCancel, &event);
}

}  // namespace ui
