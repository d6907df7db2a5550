#pragma once
// The base of gesture recognisers. Attached to a view, a recogniser sees the touches of that view
// and of its subviews before the hit view does; once it recognises with cancelsTouchesInView,
// the hit view gets touchesCancelled and no further touches of that sequence. Concrete
// recognisers (tap, pan, long press, ...) derive from it and move `state`.
#include <functional>
#include <memory>
#include <vector>

#include "ui/Responder.h"

namespace ui {

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;

    // The actions run on every change to Began, Changed, Ended or Cancelled.
    void addAction(Action action) { actions_.push_back(std::move(action)); }
    void removeAllActions() { actions_.clear(); }

    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    View* view() const { return view_; }

    // Touches of the attached view's hierarchy, before the hit view sees them.
    virtual void touchesBegan(const Touches&, const Event&) {}
    virtual void touchesMoved(const Touches&, const Event&) {}
    virtual void touchesEnded(const Touches&, const Event&) {}
    virtual void touchesCancelled(const Touches&, const Event&) {}
    // Back to Possible after a sequence ends (all touches up) or the recogniser failed.
    virtual void reset() {}

    // Recognised far enough that the hit view should lose the touches.
    bool hasRecognized() const {
        return state_ == State::Began || state_ == State::Changed || state_ == State::Ended;
    }
    // Internal: the window resets recognisers when a touch sequence is over.
    void resetIfFinished();

  protected:
    // Moves the state and runs the actions where they apply.
    void setState(State s);

  private:
    friend class View;
    View* view_ = nullptr;  // cleared by the view when it lets go
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::vector<Action> actions_;
};

}  // namespace ui
