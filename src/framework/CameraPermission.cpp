/*
 * Tells the caller whether the camera may be used now. True means go on at once, and granted is
 * not called; false means the answer comes through a callback on the main queue.
 */
#include "framework/CameraPermission.h"

#include <utility>

#include "camera/CaptureDevice.h"
#include "os/Queue.h"

namespace cameraaccess {

bool checkCameraPermission(std::function<void()> granted, std::function<void()> denied,
                           std::function<void()> refused) {
    using camera::AuthorizationStatus;
    switch (camera::CaptureDevice::authorizationStatusForMediaType(camera::MediaType::Video)) {
        case AuthorizationStatus::Authorized:
            return true;
        case AuthorizationStatus::Restricted:
        case AuthorizationStatus::Denied:
            os::Queue::main().async(std::move(denied));
            return false;
        case AuthorizationStatus::NotDetermined:
            break;
    }
    // Without a refused callback, a fresh refusal goes to denied. This must precede the request,
    // which moves refused into its handler.
    if (!refused) refused = std::move(denied);
    camera::CaptureDevice::requestAccessForMediaType_completionHandler(
        camera::MediaType::Video,
        [granted = std::move(granted), refused = std::move(refused)](bool allowed) {
            os::Queue::main().async(allowed ? granted : refused);
        });
    return false;
}

}  // namespace cameraaccess
