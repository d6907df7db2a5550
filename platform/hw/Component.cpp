/*
 * Ties each hardware part to the name profiles use, in both directions, from one table. Both
 * lookups walk that table and stop at the first match, and the list of parts is taken from it too,
 * so a part added to the enum needs a row here to be named, parsed or listed.
 */
#include "hw/Component.h"

#include <array>
#include <utility>

namespace hw {

namespace {

// The size is written by hand: too small a number does not compile, while too large a one leaves
// spare rows holding Display with an empty name, and an empty string would then be found as
// Display.
constexpr std::array<std::pair<Component, std::string_view>, 38> kNames{{
    {Component::Display, "display"},
    {Component::Touch, "touch"},
    {Component::ForceTouch, "forceTouch"},
    {Component::HomeButton, "homeButton"},
    {Component::VolumeButtons, "volumeButtons"},
    {Component::SleepButton, "sleepButton"},
    {Component::MuteSwitch, "muteSwitch"},
    {Component::Vibrator, "vibrator"},
    {Component::Accelerometer, "accelerometer"},
    {Component::Gyroscope, "gyroscope"},
    {Component::Magnetometer, "magnetometer"},
    {Component::Barometer, "barometer"},
    {Component::Proximity, "proximity"},
    {Component::TouchID, "touchID"},
    {Component::FaceID, "faceID"},
    {Component::Lidar, "lidar"},
    {Component::FrontCamera, "frontCamera"},
    {Component::BackCamera, "backCamera"},
    {Component::TelephotoCamera, "telephotoCamera"},
    {Component::UltraWideCamera, "ultraWideCamera"},
    {Component::Torch, "torch"},
    {Component::Speaker, "speaker"},
    {Component::Receiver, "receiver"},
    {Component::BottomMicrophone, "bottomMicrophone"},
    {Component::FrontMicrophone, "frontMicrophone"},
    {Component::BackMicrophone, "backMicrophone"},
    {Component::TopMicrophone, "topMicrophone"},
    {Component::HeadphoneJack, "headphoneJack"},
    {Component::Connector, "connector"},
    {Component::WirelessCharging, "wirelessCharging"},
    {Component::Battery, "battery"},
    {Component::WiFi, "wifi"},
    {Component::Cellular, "cellular"},
    {Component::Bluetooth, "bluetooth"},
    {Component::NFC, "nfc"},
    {Component::GPS, "gps"},
    {Component::DynamicIsland, "dynamicIsland"},
    {Component::Notch, "notch"},
}};

}  // namespace

std::string_view componentName(Component component) {
    for (const auto& [c, name] : kNames) {
        if (c == component) return name;
    }
    return "unknown";
}

std::optional<Component> componentFromName(std::string_view name) {
    for (const auto& [c, n] : kNames) {
        if (n == name) return c;
    }
    // The match is exact, case included: "touchID" gives TouchID, "touchid" gives nothing.
    return std::nullopt;
}

const std::vector<Component>& allComponents() {
    // Built on the first call and kept, so the reference stays valid; the order is the table's.
    static const std::vector<Component> all = [] {
        std::vector<Component> out;
        for (const auto& [c, name] : kNames) out.push_back(c);
        return out;
    }();
    return all;
}

}  // namespace hw
