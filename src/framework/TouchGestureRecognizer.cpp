/*
 * A press recognises at once, without waiting for the release; the Possible checks keep a press or
 * release from ending a gesture that has already ended or failed.
 */
#include "framework/TouchGestureRecognizer.h"

TouchGestureRecognizer::TouchGestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

void TouchGestureRecognizer::touchesBegan(const ui::Touches&, const ui::Event&) {
    if (state() == State::Possible) setState(State::Ended);
}

void TouchGestureRecognizer::touchesMoved(const ui::Touches&, const ui::Event&) {
    setState(State::Failed);
}

void TouchGestureRecognizer::touchesEnded(const ui::Touches&, const ui::Event&) {
    if (state() == State::Possible) setState(State::Ended);
}
