/*
 * Keeps the shared screen's metrics and its list of windows behind one mutex, with getters that
 * return copies. Windows report themselves through the private methods; the pointers are not
 * owned, so windowGone must run before a window is destroyed.
 */
#include "ui/Screen.h"

#include <algorithm>

#include "os/EnvironmentSlot.h"

namespace ui {

Screen& Screen::main() {
    return os::shared<Screen>();
}

Screen::Screen() {
    reset();
}

// Resets the metrics alone; the window list and key window stay.
void Screen::reset() {
    std::lock_guard lock(mutex_);
    size_ = {390, 844};
    scale_ = nativeScale_ = 3;
    safeArea_ = {47, 0, 34, 0};
    statusBar_ = 47;
}

void Screen::configure(Size size, double scale, const EdgeInsets& safeArea, double statusBarHeight,
                       double nativeScale) {
    std::lock_guard lock(mutex_);
    size_ = size;
    scale_ = scale > 0 ? scale : 1;
    // Falls back to scale_ as just corrected, so this must follow the line above: scale 2 with
    // native scale 0 gives 2 for both.
    nativeScale_ = nativeScale > 0 ? nativeScale : scale_;
    safeArea_ = safeArea;
    statusBar_ = std::max(0.0, statusBarHeight);
}

Rect Screen::bounds() const {
    std::lock_guard lock(mutex_);
    return {{0, 0}, size_};
}
double Screen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}
double Screen::nativeScale() const {
    std::lock_guard lock(mutex_);
    return nativeScale_;
}
EdgeInsets Screen::safeAreaInsets() const {
    std::lock_guard lock(mutex_);
    return safeArea_;
}
double Screen::statusBarHeight() const {
    std::lock_guard lock(mutex_);
    return statusBar_;
}

std::vector<Window*> Screen::windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

Window* Screen::keyWindow() const {
    std::lock_guard lock(mutex_);
    return key_;
}

void Screen::windowBecameVisible(Window* w) {
    std::lock_guard lock(mutex_);
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

void Screen::windowBecameKey(Window* w) {
    std::lock_guard lock(mutex_);
    // A key window not yet listed is added, and one already listed keeps its place.
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
    key_ = w;
}

void Screen::windowGone(Window* w) {
    std::lock_guard lock(mutex_);
    std::erase(windows_, w);
    // The key role passes to the last window in the list, or to none.
    if (key_ == w) key_ = windows_.empty() ? nullptr : windows_.back();
}

}  // namespace ui
