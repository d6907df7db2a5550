#pragma once
// The hardware parts a device may have; a profile lists the ones it has and the ones that are
// broken.
#include <optional>
#include <string_view>
#include <vector>

namespace hw {

enum class Component {
    Display,
    Touch,
    ForceTouch,
    HomeButton,
    VolumeButtons,
    SleepButton,
    MuteSwitch,
    Vibrator,
    Accelerometer,
    Gyroscope,
    Magnetometer,
    Barometer,
    Proximity,
    TouchID,
    FaceID,
    Lidar,
    FrontCamera,
    BackCamera,
    TelephotoCamera,
    UltraWideCamera,
    Torch,
    Speaker,
    Receiver,
    BottomMicrophone,
    FrontMicrophone,
    BackMicrophone,
    TopMicrophone,
    HeadphoneJack,
    Connector,
    WirelessCharging,
    Battery,
    WiFi,
    Cellular,
    Bluetooth,
    NFC,
    GPS,
    DynamicIsland,
    Notch,
};

// The name used in profiles ("touchID", "backCamera", ...).
std::string_view componentName(Component component);
std::optional<Component> componentFromName(std::string_view name);
const std::vector<Component>& allComponents();

}  // namespace hw
