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
#include "framework/CameraPermission.h"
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

// The camera permission request (framework/CameraPermission.h).
using cameraaccess::checkCameraPermission;

// The camera permission request of a test screen: `granted` once the camera is allowed (at once
// or at the prompt), `denied` when it was refused before; a refusal at the prompt counts the
// camera as refused and closes the screen. Nothing runs once the screen has ended.
template <typename Screen>
bool checkCameraPermissionOf(const std::shared_ptr<Screen>& screen, void (Screen::*granted)(),
                             void (Screen::*denied)()) {
    std::weak_ptr<Screen> weak = screen;
    const auto waiting = [weak]() -> std::shared_ptr<Screen> {
        auto self = weak.lock();
        return self && !self->hasEnded() ? self : nullptr;
    };
    return checkCameraPermission(
        [waiting, granted] {
            if (auto self = waiting()) ((*self).*granted)();
        },
        [waiting, denied] {
            if (auto self = waiting()) ((*self).*denied)();
        },
        [waiting] {
            if (auto self = waiting()) {
                self->permissionRefused(Screen::Permission::Camera);
                self->closePressed();
            }
        });
}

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
