/*
 * Turns a capture error code into a sentence with the number at its end. A code without a text of
 * its own keeps the general one set before the switch, so -1 reads "An unknown capture error
 * occurred (code -1)".
 */
#include "camera/CameraTypes.h"

#include "os/Format.h"

namespace camera {

std::string errorDescription(int code) {
    const char* text = "An unknown capture error occurred";
    switch (code) {
        case kErrorDeviceNotConnected:
            text = "The capture device is not connected";
            break;
        case kErrorApplicationIsNotAuthorizedToUseDevice:
            text = "The app is not allowed to use the camera";
            break;
        case kErrorDeviceIsNotAvailable:
            text = "The capture device is not available";
            break;
        case kErrorInvalidArgument:
            text = "A value given to the capture device is out of range";
            break;
        case kErrorDeviceNotLocked:
            text = "The capture device is not locked for configuration";
            break;
        default:
            break;
    }
    return os::format("%@ (code %d)", text, code);
}

}  // namespace camera
