#pragma once
// The measurement around the torch, shared by the one-tap flashlight check and the flashlight
// screens: the back camera that films the scene, switching the torch, and the brightness of a
// frame. Each user keeps its own timing and verdict.
#include <atomic>
#include <cstdint>
#include <memory>

namespace camera {
class CaptureDevice;
class PixelBuffer;
}  // namespace camera

namespace torchcamera {

// The first camera on the back of the phone, else the default video camera.
std::shared_ptr<camera::CaptureDevice> backCamera();
// Whether any camera of the device has a torch; a model without one has nothing to test.
bool hasTorch();
// Switches the default video device's torch; false when that device cannot switch it both ways.
bool switchTorch(bool on);
// Switches the torch of `device` (the default video device when null) off, where it can.
void setTorchOff(const std::shared_ptr<camera::CaptureDevice>& device = nullptr);
// Mean luma of every 5th pixel of every 5th row of a BGRA buffer, in whole numbers.
int32_t frameBrightness(const camera::PixelBuffer& buffer);
// Whether the administrator's preview of the torch's camera shows: switched by a double tap, kept
// for the rest of the process (the environment's).
struct PreviewSetting {
    std::atomic<bool> shown{false};
};
bool previewShown();
void setPreviewShown(bool shown);

// Whether a measurement followed the torch: brighter after it went on, darker after it went off.
// Without a previous measurement (negative) nothing is compared.
constexpr bool brightnessFollowsTorch(bool torchOn, int32_t previous, int32_t now) {
    return previous >= 0 && ((torchOn && now > previous) || (!torchOn && now < previous));
}

}  // namespace torchcamera
