#pragma once
// The values the capture classes share: media types, positions, device kinds, permission and the
// modes a camera can be set to, with the numbers the app compares against.
#include <cstdint>
#include <string>

namespace camera {

enum class MediaType { Video, Audio, DepthData, Metadata };

enum class Position { Unspecified = 0, Back = 1, Front = 2 };

enum class DeviceType {
    WideAngle,  // the main camera of either side
    Telephoto,
    UltraWide,
    FrontDepth,  // the front camera with its depth sensor
};

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

enum class ExposureMode { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class FocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class WhiteBalanceMode { Locked = 0, AutoWhiteBalance = 1, ContinuousAutoWhiteBalance = 2 };
enum class TorchMode { Off = 0, On = 1, Auto = 2 };

enum class SessionPreset {
    Photo,
    High,
    Medium,
    Low,
    Preset352x288,
    Preset640x480,
    Preset1280x720,
    Preset1920x1080
};

// Four-character codes of pixel formats.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
inline constexpr uint32_t kPixelFormat32BGRA = fourCC("BGRA");
inline constexpr uint32_t kPixelFormat420YpCbCr8BiPlanarVideoRange = fourCC("420v");
inline constexpr uint32_t kPixelFormat422YpCbCr8 = fourCC("2vuy");
inline constexpr uint32_t kPixelFormatDepthFloat16 = fourCC("hdep");
inline constexpr uint32_t kPixelFormatDepthFloat32 = fourCC("fdep");
inline constexpr uint32_t kPixelFormatDisparityFloat16 = fourCC("hdis");
inline constexpr uint32_t kPixelFormatDisparityFloat32 = fourCC("fdis");

// The torch's brightest level.
inline constexpr float kMaxAvailableTorchLevel = 1.0f;

// Errors a capture call reports.
inline constexpr int kErrorDeviceNotConnected = -11814;
inline constexpr int kErrorApplicationIsNotAuthorizedToUseDevice = -11852;
inline constexpr int kErrorDeviceIsNotAvailable = -11800;
inline constexpr int kErrorInvalidArgument = -11801;
inline constexpr int kErrorDeviceNotLocked = -11802;

// What a capture error means, with its code: "The capture device is not locked for configuration
// (code -11802)".
std::string errorDescription(int code);

}  // namespace camera
