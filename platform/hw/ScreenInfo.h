#pragma once
// The main screen's facts (bounds, scale, native size, safe area, status bar) and its brightness.
#include <mutex>

#include "hw/Profile.h"

namespace hw {

class Device;

inline constexpr const char* kScreenBrightnessDidChangeNotification =
    "UIScreenBrightnessDidChangeNotification";

class ScreenInfo {
  public:
    explicit ScreenInfo(Device& device);
    void load(const Profile& profile);

    Size bounds() const;  // points
    double scale() const;
    Size nativeBounds() const;  // pixels
    double nativeScale() const;
    Insets safeAreaInsets() const;
    double statusBarHeight() const;

    float brightness() const;
    // Clamped to 0 ... 1; a change is posted on main.
    void setBrightness(double brightness);
    // The light the panel gives out, 0 ... 1, as a person sees it: the brightness setting; the
    // brightness it had when the device loaded when its backlight is stuck ("display":
    // {"stuck": true}, it does not dim or brighten); none from a dead display.
    double emittedLight() const;

    void setBounds(Size bounds, double scale);
    void setSafeAreaInsets(Insets insets, double statusBarHeight);

  private:
    Device& device_;
    mutable std::mutex mutex_;
    Profile::Screen facts_;
    double loadedBrightness_ = 0.5;
};

}  // namespace hw
