#pragma once
// The measurement around the torch, shared by the one-tap flashlight check and the flashlight
// screens: the back camera that films the scene, switching the torch, and the brightness of a
// frame. Each user keeps its own timing and verdict.
#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/CameraTypes.h"

namespace camera {
class CaptureDevice;
class CaptureSession;
class PixelBuffer;
class VideoDataOutputSampleBufferDelegate;
}  // namespace camera

namespace torchcamera {

// The first camera on the back of the phone, else the default video camera.
std::shared_ptr<camera::CaptureDevice> backCamera();
// The capture the camera screens and the torch sampler share: input on `device`, a 32-bit BGRA
// video output delivering frames to `delegate` at exactly 30 per second on the serial queue
// "com.kestrelvale.camera". Null when the input cannot be made or added.
std::shared_ptr<camera::CaptureSession> makeVideoCapture(
    const std::shared_ptr<camera::CaptureDevice>& device, camera::SessionPreset preset,
    const std::weak_ptr<camera::VideoDataOutputSampleBufferDelegate>& delegate);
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

}  // namespace torchcamera
