#pragma once
// The base of gesture recognisers. Attached to a view, a recogniser sees the touches of that view
// and of its subviews before the hit view does; once it recognises with cancelsTouchesInView,
// the hit view gets touchesCancelled and no further touches of that sequence. Concrete
// recognisers (tap, pan, long press, ...) derive from it and move `state`.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/Responder.h"

namespace ui {

class GestureRecognizer;

// Optional say over a recogniser: whether it may begin, which touches it sees and which other
// recognisers may recognise at the same time. Held weakly.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer,
                                                      const Touch& touch) {
        (void)recognizer, (void)touch;
        return true;
    }
    virtual bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer, (void)other;
        return false;
    }
};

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
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // Where the touches it follows are (their centroid; the last place while none is down), in
    // `in`'s coordinates (the window's when null).
    virtual Point locationInView(const View* in) const;
    // Touches of its sequence still down.
    virtual size_t numberOfTouches() const { return touchPoints_.size(); }
    // Whether the two may recognise at the same time (either delegate says so).
    bool canRecognizeSimultaneouslyWith(GestureRecognizer& other);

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
    // Internal: whether the window hands it this touch (enabled, and the delegate agrees).
    bool shouldReceiveTouch(const Touch& touch);

  protected:
    // Moves the state and runs the actions where they apply.
    void setState(State s);
    // The recogniser's own say as it is about to begin, asked before the delegate's.
    virtual bool shouldBegin() { return true; }

  private:
    friend class View;
    friend class Window;
    // Whether nothing stops it from recognising now (delegate, competitors that already did).
    bool mayBegin();
    // Competitors still possible that may not recognise alongside it fail.
    void excludeCompetitors();

    View* view_ = nullptr;  // cleared by the view when it lets go
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    // The other recognisers that see the same touches (set by the window as touches begin).
    std::vector<std::weak_ptr<GestureRecognizer>> competitors_;
    std::map<uint64_t, Point> touchPoints_;  // window coordinates of its touches still down
    Point lastLocation_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::vector<Action> actions_;
};

}  // namespace ui
