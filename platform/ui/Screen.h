#pragma once
// The device's screen: its size in points, scale, safe-area insets and status-bar height, set from
// the device profile; and the windows shown on it, one of them the key window.
#include <mutex>
#include <vector>

#include "ui/Types.h"

namespace ui {

class Window;

class Screen {
  public:
    static Screen& main();
    Screen();  // made by the environment

    Rect bounds() const;
    double scale() const;
    double nativeScale() const;
    EdgeInsets safeAreaInsets() const;
    double statusBarHeight() const;

    // Puts in the device's metrics (the simulated device does this from its profile).
    void configure(Size size, double scale, const EdgeInsets& safeArea, double statusBarHeight,
                   double nativeScale = 0);
    // A 390 x 844 point screen at scale 3 with a notch's insets (47 top, 34 bottom).
    void reset();

    // Windows in the order they were made visible; the key window takes the keyboard and
    // is where the app adds its floating controls.
    std::vector<Window*> windows() const;
    Window* keyWindow() const;

  private:
    friend class Window;
    void windowBecameVisible(Window* w);
    void windowBecameKey(Window* w);
    void windowGone(Window* w);

    mutable std::mutex mutex_;
    Size size_;
    double scale_ = 3, nativeScale_ = 3;
    EdgeInsets safeArea_;
    double statusBar_ = 0;
    std::vector<Window*> windows_;
    Window* key_ = nullptr;
};

}  // namespace ui
