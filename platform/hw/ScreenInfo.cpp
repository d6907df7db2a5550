/*
 * Holds the screen's current facts, starting from the profile and changed later by the setters,
 * with one mutex around them. Changes to brightness or bounds also tell the battery that the power
 * draw may differ, after the lock is released so that the screen can be read back. The brightness
 * setting is kept apart from the light really emitted, which depends on the display's fault.
 */
#include "hw/ScreenInfo.h"

#include <algorithm>
#include <cmath>

#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace hw {

ScreenInfo::ScreenInfo(Device& device) : device_(device) {}

void ScreenInfo::load(const Profile& profile) {
    {
        std::lock_guard lock(mutex_);
        facts_ = profile.screen;
        loadedBrightness_ = facts_.brightness;
    }
    // The lit panel is most of what the device draws.
    device_.battery().powerDrawChanged();
}

Size ScreenInfo::bounds() const {
    std::lock_guard lock(mutex_);
    return facts_.bounds;
}
double ScreenInfo::scale() const {
    std::lock_guard lock(mutex_);
    return facts_.scale;
}
Size ScreenInfo::nativeBounds() const {
    std::lock_guard lock(mutex_);
    return facts_.nativeBounds;
}
double ScreenInfo::nativeScale() const {
    std::lock_guard lock(mutex_);
    return facts_.nativeScale;
}
Insets ScreenInfo::safeAreaInsets() const {
    std::lock_guard lock(mutex_);
    return facts_.safeAreaInsets;
}
double ScreenInfo::statusBarHeight() const {
    std::lock_guard lock(mutex_);
    return facts_.statusBarHeight;
}

float ScreenInfo::brightness() const {
    std::lock_guard lock(mutex_);
    // Narrowing can change the value slightly: 0.5 survives exactly, 0.1 does not.
    return static_cast<float>(facts_.brightness);
}

void ScreenInfo::setBrightness(double brightness) {
    // NaN would pass through std::clamp unchanged, so it is dropped here; infinities are ignored
    // too, not clamped.
    if (!std::isfinite(brightness)) return;
    brightness = std::clamp(brightness, 0.0, 1.0);
    {
        std::lock_guard lock(mutex_);
        // Compares after clamping: 1.7 on a screen already at 1 does nothing and posts nothing.
        if (facts_.brightness == brightness) return;
        facts_.brightness = brightness;
    }
    device_.battery().powerDrawChanged();
    const void* sender = this;
    os::runOnMain([sender] {
        os::NotificationCenter::defaultCenter().post(kScreenBrightnessDidChangeNotification,
                                                     sender);
    });
}

double ScreenInfo::emittedLight() const {
    const Fault fault = device_.fault("display");
    if (fault.dead) return 0;
    std::lock_guard lock(mutex_);
    // Loaded at 0.5 and then set to 0.9, a stuck display still emits 0.5 while brightness()
    // returns 0.9.
    return fault.stuck ? loadedBrightness_ : facts_.brightness;
}

// Size and scale change under one lock, but each getter locks separately, so two calls may
// straddle a change. nativeBounds and nativeScale stay as they were.
void ScreenInfo::setBounds(Size bounds, double scale) {
    {
        std::lock_guard lock(mutex_);
        facts_.bounds = bounds;
        facts_.scale = scale;
    }
    device_.battery().powerDrawChanged();
}

void ScreenInfo::setSafeAreaInsets(Insets insets, double statusBarHeight) {
    std::lock_guard lock(mutex_);
    facts_.safeAreaInsets = insets;
    facts_.statusBarHeight = statusBarHeight;
}

}  // namespace hw
