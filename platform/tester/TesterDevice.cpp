// The Tester's hands on the device itself: its buttons and switch, its sensors, its charger.
#include <optional>

#include "buttons/Buttons.h"
#include "camera/CameraSystem.h"
#include "hw/Accelerometer.h"
#include "hw/AudioRoute.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "hw/Proximity.h"
#include "hw/Telephony.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "tester/Tester.h"
#include "ui/Application.h"

namespace ui {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
// How much a hand that holds the phone trembles, in g.
constexpr double kHandTremor = 0.008;

// The phone is in the person's hand from the first time they move it.
void holdInHand(hw::Device& device) {
    // The motion methods below call this before they drive a sensor, holdDeviceStill included, so
    // a phone held still still counts as one in a hand.
    device.service<hw::Accelerometer>().setHandTremor(kHandTremor);
}

buttons::Buttons& deviceButtons() {
    return hw::Device::current().service<buttons::Buttons>();
}

// What the system does with a press, as the phone's own software would.
void carryOutButtonAction(buttons::SystemAction action) {
    // The buttons service decides what a press means, and this only carries out its answer. Volume
    // and None ask nothing of the application. There is no default case, so a compiler can warn
    // when a new action is left out.
    switch (action) {
        case buttons::SystemAction::Home:
            Application::shared().enterBackground();
            break;
        case buttons::SystemAction::Lock:
            Application::shared().lockDevice();
            break;
        case buttons::SystemAction::Screenshot:
            Application::shared().userTookScreenshot();
            break;
        case buttons::SystemAction::Volume:
        case buttons::SystemAction::None:
            break;
    }
}

}  // namespace

void Tester::pressHomeButton() {
    acted();
    // The action that comes back, not the button itself, decides what the application does, so a
    // press that yields None leaves the application alone.
    carryOutButtonAction(deviceButtons().press(buttons::Button::Home));
}

void Tester::pressScreenshotButtons() {
    acted();
    // Both buttons go down in one call to the service, because two separate press calls would each
    // be answered on their own.
    carryOutButtonAction(deviceButtons().pressScreenshotButtons());
}

void Tester::pressSideButton() {
    acted();
    carryOutButtonAction(deviceButtons().press(buttons::Button::Side));
}

void Tester::pressVolumeUp() {
    acted();
    carryOutButtonAction(deviceButtons().press(buttons::Button::VolumeUp));
}

void Tester::pressVolumeDown() {
    acted();
    carryOutButtonAction(deviceButtons().press(buttons::Button::VolumeDown));
}

void Tester::toggleSilentSwitch() {
    acted();
    // Unlike the presses, the switch hands no action to carryOutButtonAction.
    deviceButtons().toggleSilentSwitch();
}

void Tester::coverProximitySensor(bool covered) {
    acted();
    hw::Device::current().proximity().setNear(covered);
}

void Tester::turnDevice(double degrees, double seconds) {
    acted();
    hw::Device& device = hw::Device::current();
    holdInHand(device);
    // The magnetometer takes the whole turn in degrees, while the gyroscope takes a rate in
    // radians per second. A turn of 90 degrees in 0.5 s gives -90 / 0.5 * 0.01745, about -3.14
    // about z, held for 0.5 s. With seconds at zero the turn has no rate, so the check below skips
    // the gyroscope and also avoids the division by zero.
    device.service<hw::Magnetometer>().turn(degrees, seconds);
    // Clockwise seen from above is a negative rotation about z while it lasts.
    if (seconds > 0)
        device.service<hw::Gyroscope>().rotate({0, 0, -degrees / seconds * kRadiansPerDegree},
                                               seconds);
}

void Tester::tiltDevice(const hw::Vector3& gravity, double seconds) {
    acted();
    holdInHand(hw::Device::current());
    // The vector becomes the accelerometer's new rest reading, with seconds passed along. Neither
    // the gyroscope nor the magnetometer is told of the tilt.
    hw::Device::current().service<hw::Accelerometer>().setRest(gravity, seconds);
}

void Tester::twistDevice(double peak, double seconds) {
    acted();
    holdInHand(hw::Device::current());
    // The peak is passed on without conversion, so unlike the degrees of turnDevice it must
    // already be in the gyroscope's own unit.
    hw::Device::current().service<hw::Gyroscope>().twist(peak, seconds);
}

void Tester::plugChargingCable(bool plugged) {
    acted();
    hw::Device::current().battery().plugCable(plugged);
}

void Tester::placeOnWirelessCharger(bool placed) {
    acted();
    hw::Device::current().battery().placeOnPad(placed);
}

void Tester::connectCharger(hw::Charger charger) {
    acted();
    hw::Device::current().battery().connectCharger(charger);
}

void Tester::plugHeadphones(bool plugged) {
    acted();
    hw::Device::current().audio().setHeadphonesPlugged(plugged);
}

void Tester::removeSIMCard() {
    acted();
    hw::Device::current().telephony().removeSIMCard();
}

void Tester::insertSIMCard() {
    acted();
    hw::Device::current().telephony().insertSIMCard();
}

void Tester::switchWiFi(bool on) {
    acted();
    // Switching Wi-Fi off does not take the device offline: reachability falls back to the
    // cellular network.
    net::Reachability::shared().setStatus(on ? net::NetworkStatus::ReachableViaWiFi
                                             : net::NetworkStatus::ReachableViaWWAN);
}

void Tester::holdDeviceStill() {
    acted();
    hw::Device& device = hw::Device::current();
    holdInHand(device);
    device.service<hw::Accelerometer>().holdStill();
    // Stillness has to be set on both sensors, since a rate left on the gyroscope would contradict
    // an accelerometer at rest.
    device.service<hw::Gyroscope>().setRate({});
}

void Tester::shakeDevice(double seconds, double amplitude) {
    acted();
    holdInHand(hw::Device::current());
    // The shake is given its start time from the shared clock, the same clock that times the rest
    // of the UI, as well as its length.
    hw::Device::current().service<hw::Accelerometer>().shake(os::Clock::shared().now(), seconds,
                                                             amplitude);
}

void Tester::faceFrontCamera(bool facing) {
    acted();
    // A face held at arm's length fills the middle of the picture.
    std::optional<hw::Profile::CameraFace> face;
    // The numbers are shares of the picture: starting at 0.3 and 0.4 wide, the face ends at 0.7
    // and leaves 0.3 on either side. When facing is false the optional stays empty and is still
    // passed on, which takes away a face set earlier.
    if (facing) face = hw::Profile::CameraFace{0.3, 0.3, 0.4, 0.4};
    camera::CameraSystem::shared().setFace(camera::Position::Front, face);
}

void Tester::pointBackCameraAtFace(bool facing) {
    acted();
    // Someone a metre away: a smaller face, a little off centre.
    std::optional<hw::Profile::CameraFace> face;
    // The middle of this face lies at 0.4 + 0.25 / 2 = 0.525 across and 0.35 + 0.3 / 2 = 0.5 down.
    if (facing) face = hw::Profile::CameraFace{0.4, 0.35, 0.25, 0.3};
    camera::CameraSystem::shared().setFace(camera::Position::Back, face);
}

}  // namespace ui
