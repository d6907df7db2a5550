/*
 * Copies the screen metrics of the current device profile into the main screen through a device
 * service.
 */
#include "ui/DeviceScreen.h"

#include "hw/Device.h"
#include "ui/Screen.h"

namespace ui {

namespace {
class DeviceScreenLink : public hw::DeviceService {
  public:
    explicit DeviceScreenLink(hw::Device&) {}
    void load(const hw::Profile& profile) override {
        const auto& s = profile.screen;
        // A profile without a positive screen size leaves the main screen's present metrics alone.
        if (s.bounds.width <= 0 || s.bounds.height <= 0) return;
        Screen::main().configure({s.bounds.width, s.bounds.height}, s.scale,
                                 {s.safeAreaInsets.top, s.safeAreaInsets.left,
                                  s.safeAreaInsets.bottom, s.safeAreaInsets.right},
                                 s.statusBarHeight, s.nativeScale);
    }
};
}  // namespace

void followDeviceScreen() {
    auto& device = hw::Device::current();
    // The direct call applies the profile that is already current.
    device.service<DeviceScreenLink>().load(device.profile());
}

}  // namespace ui
