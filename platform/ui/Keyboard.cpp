/*
 * Tracks the text input that owns the on-screen keyboard and turns changes of owner into
 * notifications. The keyboard shows when an owner arrives where there was none and hides when the
 * owner ends with no successor; a show or hide posts its will notifications at once and its did
 * notifications from a timer 0.25 s later. View::endEditing, which ends the edit inside a view's
 * subtree, is here too.
 */
#include "ui/Keyboard.h"

#include "os/EnvironmentSlot.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {
os::Value rectValue(const Rect& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}
}  // namespace

Keyboard& Keyboard::shared() {
    return os::shared<Keyboard>();
}

double Keyboard::height() const {
    Rect s = Screen::main().bounds();
    // A screen 390 points wide with a bottom inset of 34 gives 260 + 34 = 294.
    return (s.width() >= 700 ? 320.0 : 260.0) + Screen::main().safeAreaInsets().bottom;
}

Rect Keyboard::shownFrame() const {
    Rect s = Screen::main().bounds();
    return {0, s.height() - height(), s.width(), height()};
}

Rect Keyboard::hiddenFrame() const {
    Rect s = Screen::main().bounds();
    return {0, s.height(), s.width(), height()};
}

Rect Keyboard::frame() const {
    return isVisible() ? shownFrame() : hiddenFrame();
}

void Keyboard::post(const char* name, const Rect& from, const Rect& to) {
    os::Value info = {{kKeyboardFrameBeginUserInfoKey, rectValue(from)},
                      {kKeyboardFrameEndUserInfoKey, rectValue(to)},
                      {kKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
                      {kKeyboardAnimationCurveUserInfoKey, 7}};
    os::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::inputBegan(const void* input) {
    if (handingTo_ == input) handingTo_ = nullptr;
    if (owner_) {
        owner_ = input;  // focus moved between inputs: the keyboard stays
        return;
    }
    owner_ = input;
    // A hide within 0.25 s of a show raises this number again, so the show's timer finds a
    // different one and posts no did notifications.
    uint64_t gen = ++generation_;
    Rect from = hiddenFrame(), to = shownFrame();
    post(kKeyboardWillChangeFrameNotification, from, to);
    post(kKeyboardWillShowNotification, from, to);
    animationEnd_ = os::Timer::once(kAnimationDuration, [this, gen, from, to](os::Timer&) {
        if (gen != generation_) return;
        post(kKeyboardDidChangeFrameNotification, from, to);
        post(kKeyboardDidShowNotification, from, to);
    });
}

void Keyboard::inputEnded(const void* input) {
    // An input that has already lost the keyboard to another must not hide it.
    if (owner_ != input) return;
    // Ownership passes on before the successor calls inputBegan, which then finds an owner and
    // posts nothing, so moving between inputs causes no hide and show.
    if (handingTo_ && handingTo_ != input) {
        owner_ = handingTo_;
        return;
    }
    owner_ = nullptr;
    uint64_t gen = ++generation_;
    Rect from = shownFrame(), to = hiddenFrame();
    post(kKeyboardWillChangeFrameNotification, from, to);
    post(kKeyboardWillHideNotification, from, to);
    animationEnd_ = os::Timer::once(kAnimationDuration, [this, gen, from, to](os::Timer&) {
        if (gen != generation_) return;
        post(kKeyboardDidChangeFrameNotification, from, to);
        post(kKeyboardDidHideNotification, from, to);
    });
}

// ---- View::endEditing ---------------------------------------------------------------------------

bool View::endEditing(bool force) {
    Window* w = window();
    if (!w) return true;
    auto* responder = dynamic_cast<View*>(w->firstResponder());
    if (!responder || !responder->isDescendantOf(this)) return true;
    if (responder->resignFirstResponder()) return true;
    // A refusal stands unless forced; a text input then ends through finishEditing, which does not
    // ask its delegate.
    if (!force) return false;
    if (auto* input = dynamic_cast<TextInput*>(responder))
        input->finishEditing();
    else
        w->setFirstResponder(nullptr);
    return true;
}

}  // namespace ui
