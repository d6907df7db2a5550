#pragma once
// The base of views that report user actions: state (enabled, selected, highlighted), touch
// tracking and target-action for control events. Targets are held weakly: an action whose target
// has gone is dropped.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/View.h"

namespace ui {

namespace ControlEvent {
enum : uint32_t {
    TouchDown = 1 << 0,
    TouchDownRepeat = 1 << 1,
    TouchDragInside = 1 << 2,
    TouchDragOutside = 1 << 3,
    TouchDragEnter = 1 << 4,
    TouchDragExit = 1 << 5,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    PrimaryActionTriggered = 1 << 13,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
    AllTouchEvents = 0x00000FFF,
    AllEditingEvents = 0x000F0000,
    AllEvents = 0xFFFFFFFF,
};
}

namespace ControlState {
enum : uint32_t {
    Normal = 0,
    Highlighted = 1 << 0,
    Disabled = 1 << 1,
    Selected = 1 << 2,
    Focused = 1 << 3
};
}

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
  public:
    using Action = std::function<void(Control& sender, const Event* event)>;

    Control() = default;
    explicit Control(const Rect& frame) : View(frame) {}

    // An action without a target; each call adds one.
    void addAction(Action action, uint32_t events);
    // `method` of `target`, taking the sender (Control&) or nothing. The same target and method
    // for the same events are added once.
    template <typename T, typename M>
    void addTarget(const std::shared_ptr<T>& target, M method, uint32_t events) {
        std::weak_ptr<T> weak = target;
        Action action = [weak, method](Control& sender, const Event*) {
            auto t = weak.lock();
            if (!t) return;
            if constexpr (std::is_invocable_v<M, T&, Control&>)
                std::invoke(method, *t, sender);
            else
                std::invoke(method, *t);
        };
        addTargetAction(target.get(), methodKey(method), std::weak_ptr<const void>(target),
                        std::move(action), events);
    }
    template <typename T, typename M>
    void removeTarget(const T* target, M method, uint32_t events) {
        removeTargetAction(target, methodKey(method), events);
    }
    // Every action of `target` for `events` (null: every action).
    void removeTarget(const void* target, uint32_t events = ControlEvent::AllEvents);
    std::vector<const void*> allTargets() const;
    size_t actionCount(uint32_t events = ControlEvent::AllEvents) const;
    // Runs the actions registered for any of `events`, in the order they were added.
    void sendActionsForControlEvents(uint32_t events, const Event* event = nullptr);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    uint32_t state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

  protected:
    // After enabled, selected or highlighted changed.
    virtual void stateDidChange() { setNeedsLayout(); }
    // Tracking hooks; return false from begin/continue to stop tracking.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch& touch, const Event& event);
    virtual void cancelTracking(const Event& event);
    // How far outside its bounds a moving touch still counts as inside.
    virtual double touchSlop() const { return 70; }

  private:
    template <typename M>
    static std::string methodKey(M method) {
        std::string key(sizeof(M), '\0');
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }
    void addTargetAction(const void* target, std::string key, std::weak_ptr<const void> alive,
                         Action action, uint32_t events);
    void removeTargetAction(const void* target, const std::string& key, uint32_t events);

    struct Entry {
        const void* target = nullptr;
        std::string key;
        std::weak_ptr<const void> alive;
        bool hasTarget = false;
        Action action;
        uint32_t events = 0;
    };
    std::vector<Entry> entries_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
