#pragma once
// Touches and the responder chain: a view passes what it does not handle to its next responder
// (its owning view controller, else its superview; a window's is set by the application).
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Types.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    uint64_t identifier = 0;
    TouchPhase phase = TouchPhase::Began;
    Point locationInWindow;
    Point previousLocationInWindow;
    int tapCount = 1;
    double timestamp = 0;
    double force = 0;
    // The device's panel's maximum, also for a touch the app makes itself (0 without pressure
    // sensing).
    double maximumPossibleForce = deviceMaximumPossibleForce();
    std::weak_ptr<View> view;  // the view hit when the touch began
    Window* window = nullptr;

    // In `view`'s coordinates (window coordinates when null).
    Point location(const View* in) const;
    static double deviceMaximumPossibleForce();
    Point previousLocation(const View* in) const;
};

struct Event {
    enum class Type { Touches, Motion, Presses };
    Type type = Type::Touches;
    double timestamp = 0;
    std::vector<Touch> touches;  // every touch of the event
};

using Touches = std::vector<Touch>;

class Responder {
  public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    // Unhandled touches go up the chain.
    virtual void touchesBegan(const Touches& touches, const Event& event);
    virtual void touchesMoved(const Touches& touches, const Event& event);
    virtual void touchesEnded(const Touches& touches, const Event& event);
    virtual void touchesCancelled(const Touches& touches, const Event& event);

    // First responder (keyboard focus). The window that holds the responder tracks it.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }
};

}  // namespace ui
