#pragma once
// What the camera screens (camera, face detection, flashlight) share: finding the one camera a
// test asks for, the camera permission check with its settings alert, the capture set-up they
// have in common and the mean brightness of a frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/CameraTypes.h"
#include "core/CheckTypes.h"
#include "framework/sampling/TorchCamera.h"

namespace camera {
class CaptureDevice;
class CaptureSession;
class PixelBuffer;
class VideoDataOutputSampleBufferDelegate;
}  // namespace camera
namespace ui {
class ViewController;
}

namespace camerascreens {

// The camera of exactly this kind on this side; null when the device has none (no other camera
// stands in for it).
std::shared_ptr<camera::CaptureDevice> cameraOf(camera::DeviceType type, camera::Position position);
// The kind and side a camera type asks for; nullopt for a type that names no camera.
struct CameraChoice {
    camera::DeviceType type;
    camera::Position position;
    const char* nameKey;  // the text naming the camera
};
std::optional<CameraChoice> choiceForCameraType(CameraType cameraType);

// Camera permission for video: true when authorised. Denied or restricted: `denied` runs on the
// main queue. Undecided: the system asks; a grant runs `granted`, a refusal `denied`, both on main.
bool checkCameraPermission(std::function<void()> granted, std::function<void()> denied);

// The settings alert of a refused camera: Reject closes the screen, Go to Settings opens the
// app's settings page and then closes it.
void showCameraPermissionAlert(const std::shared_ptr<ui::ViewController>& presenter,
                               std::function<void()> close);

// The capture the screens share (with the torch sampler).
using torchcamera::makeVideoCapture;

// Sets each mode to the first the camera supports of continuous auto, auto, locked.
void setAutomaticModes(camera::CaptureDevice& device);

// Mean luma of every 5th pixel of every 5th row of a BGRA frame, in whole numbers.
int32_t frameBrightness(const camera::PixelBuffer& buffer);

// The pixel format a frame reports, as the first frame logs it.
std::string pixelFormatName(uint32_t format);

}  // namespace camerascreens
