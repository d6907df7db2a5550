/*
 * Finds the camera a screen asks for and prepares it, so that the camera screens behave alike. A
 * screen turns its camera type into a kind and side with choiceForCameraType, passes these to
 * cameraOf, and applies setAutomaticModes to the device it gets. The alert, brightness and format
 * helpers are independent of that path and keep no state.
 */
#include "hwtests/camera/CameraScreenSupport.h"

#include <cstdlib>

#include "camera/CaptureDevice.h"
#include "camera/CaptureSession.h"
#include "camera/PixelBuffer.h"
#include "framework/sampling/TorchCamera.h"
#include "hw/Device.h"
#include "hwtests/SettingsAlert.h"
#include "ui/ViewController.h"

namespace camerascreens {

std::shared_ptr<camera::CaptureDevice> cameraOf(camera::DeviceType type,
                                                camera::Position position) {
    auto device = camera::CaptureDevice::defaultDeviceWithDeviceType_mediaType_position(
        type, camera::MediaType::Video, position);
    // Kept only when it is what was asked for.
    if (!device || device->position() != position || device->deviceType() != type) return nullptr;
    return device;
}

// The name key travels with the kind and side so that a screen's title cannot drift from the
// camera it opens. The caller sees no difference between an unknown type and a system too old for
// the camera: both give nullopt.
std::optional<CameraChoice> choiceForCameraType(CameraType cameraType) {
    using camera::DeviceType;
    using camera::Position;
    switch (cameraType) {
        case CameraTypeFrontWide:
            return CameraChoice{DeviceType::WideAngle, Position::Front,
                                "LOCALIZE_CHECKLIST_CAMERA_FRONT_TITLE"};
        case CameraTypeBackWide:
            return CameraChoice{DeviceType::WideAngle, Position::Back,
                                "LOCALIZE_CHECKLIST_CAMERA_BACK_TITLE"};
        case CameraTypeBackTelephoto:
            return CameraChoice{DeviceType::Telephoto, Position::Back,
                                "LOCALIZE_CHECKLIST_CAMERA_BACK_TELEPHOTO_TITLE"};
        case CameraTypeBackUltraWide: {
            // The system offers the ultra-wide camera from version 13 on.
            const int major = std::atoi(hw::Device::current().systemVersion().c_str());
            if (major < 13) return std::nullopt;
            return CameraChoice{DeviceType::UltraWide, Position::Back,
                                "LOCALIZE_CHECKLIST_CAMERA_BACK_ULTRA_WIDE_TITLE"};
        }
        default:
            return std::nullopt;
    }
}

void showCameraPermissionAlert(const std::shared_ptr<ui::ViewController>& presenter,
                               std::function<void()> close) {
    hwtests::showSettingsAlert(presenter, "LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE",
                               "LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_CONTENT",
                               std::move(close));
}

// The order of each list is the preference, and the break keeps a later, less automatic mode from
// replacing the one chosen. A device that supports none of a list keeps its current mode. The
// caller must hold the device's configuration lock, as startVideoCapture does.
void setAutomaticModes(camera::CaptureDevice& device) {
    using camera::ExposureMode;
    using camera::FocusMode;
    using camera::WhiteBalanceMode;
    for (auto mode :
         {ExposureMode::ContinuousAutoExposure, ExposureMode::AutoExpose, ExposureMode::Locked})
        if (device.isExposureModeSupported(mode)) {
            device.setExposureMode(mode);
            break;
        }
    for (auto mode : {FocusMode::ContinuousAutoFocus, FocusMode::AutoFocus, FocusMode::Locked})
        if (device.isFocusModeSupported(mode)) {
            device.setFocusMode(mode);
            break;
        }
    for (auto mode : {WhiteBalanceMode::ContinuousAutoWhiteBalance,
                      WhiteBalanceMode::AutoWhiteBalance, WhiteBalanceMode::Locked})
        if (device.isWhiteBalanceModeSupported(mode)) {
            device.setWhiteBalanceMode(mode);
            break;
        }
}

int32_t frameBrightness(const camera::PixelBuffer& buffer) {
    // Handed to the torch sampler so that the screens and the sampler measure brightness in the
    // same way and their values can be compared.
    return torchcamera::frameBrightness(buffer);
}

std::string pixelFormatName(uint32_t format) {
    if (format == camera::kPixelFormat420YpCbCr8BiPlanarVideoRange) return "NV12";
    if (format == camera::kPixelFormat422YpCbCr8) return "UYUY422";
    // Stands for every format other than the two above, so this name in the log does not prove a
    // particular layout.
    return "RGB32";
}

}  // namespace camerascreens
