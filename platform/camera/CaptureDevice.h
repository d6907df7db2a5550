#pragma once
// A camera of the device and the input that feeds it to a session. Settings change only between
// lockForConfiguration and unlockForConfiguration; a setter outside a lock, or with a mode the
// camera does not support, changes nothing and answers false. The figures (ISO, exposure) follow
// the scene while exposure is automatic and stay where they were when it is locked.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraTypes.h"
#include "hw/Profile.h"

namespace camera {

struct Format {
    int width = 0, height = 0;
    uint32_t mediaSubType = kPixelFormat420YpCbCr8BiPlanarVideoRange;
    double minFrameDuration = 1.0 / 60;  // seconds
    double maxFrameDuration = 1.0;
    std::vector<Format> supportedDepthDataFormats;
    bool operator==(const Format&) const = default;
};

class CaptureDevice : public std::enable_shared_from_this<CaptureDevice> {
  public:
    CaptureDevice(hw::Profile::CameraSpec spec, std::string uniqueID);

    // Finding cameras (video only; none for other media).
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(MediaType type);
    static std::shared_ptr<CaptureDevice> defaultDeviceWithDeviceType_mediaType_position(
        DeviceType deviceType, MediaType type, Position position);
    static std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(MediaType type);
    // The cameras of these kinds on that side (any side for Unspecified), as a discovery finds
    // them.
    static std::vector<std::shared_ptr<CaptureDevice>> discoverDevices(
        const std::vector<DeviceType>& types, MediaType type, Position position);

    // Permission.
    static AuthorizationStatus authorizationStatusForMediaType(MediaType type);
    static void requestAccessForMediaType_completionHandler(MediaType type,
                                                            std::function<void(bool)> handler);

    const std::string& uniqueID() const { return uniqueID_; }
    std::string localizedName() const;
    DeviceType deviceType() const { return type_; }
    Position position() const { return position_; }
    bool hasMediaType(MediaType type) const { return type == MediaType::Video; }
    // The fault part its picture comes from ("backCamera", "frontCamera", ...).
    const std::string& part() const { return part_; }
    bool isConnected() const;

    // Configuration lock.
    bool lockForConfiguration(int* error = nullptr);
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

    bool isExposureModeSupported(ExposureMode mode) const;
    ExposureMode exposureMode() const;
    bool setExposureMode(ExposureMode mode);
    bool isFocusModeSupported(FocusMode mode) const;
    FocusMode focusMode() const;
    bool setFocusMode(FocusMode mode);
    bool isWhiteBalanceModeSupported(WhiteBalanceMode mode) const;
    WhiteBalanceMode whiteBalanceMode() const;
    bool setWhiteBalanceMode(WhiteBalanceMode mode);
    bool isLowLightBoostSupported() const;
    bool automaticallyEnablesLowLightBoostWhenAvailable() const;
    bool setAutomaticallyEnablesLowLightBoostWhenAvailable(bool enabled);
    // Boost is on now: asked for, supported, and the scene is dark.
    bool isLowLightBoostEnabled() const;

    float ISO() const;
    float lensAperture() const;
    double exposureDuration() const;  // seconds

    // Formats: one per picture size the camera offers; the active one follows the session preset.
    std::vector<Format> formats() const;
    Format activeFormat() const;
    bool setActiveFormat(const Format& format);
    double activeVideoMinFrameDuration() const;
    double activeVideoMaxFrameDuration() const;
    bool setActiveVideoMinFrameDuration(double seconds);
    bool setActiveVideoMaxFrameDuration(double seconds);
    std::optional<Format> activeDepthDataFormat() const;
    bool setActiveDepthDataFormat(const Format& format);

    // Torch (the back cameras share the device's one torch).
    bool hasTorch() const;
    bool isTorchAvailable() const { return hasTorch(); }
    bool isTorchModeSupported(TorchMode mode) const;
    TorchMode torchMode() const;
    bool setTorchMode(TorchMode mode);
    // Level in (0, kMaxAvailableTorchLevel]; false (with kErrorInvalidArgument) outside it.
    bool setTorchModeOnWithLevel(float level, int* error = nullptr);
    float torchLevel() const;
    bool isTorchActive() const;

    // Internal: the session fits the camera's active format to its preset.
    void adoptFormatFor(int width, int height);
    const hw::Profile::CameraSpec& spec() const { return spec_; }
    // The frame interval the session paces frames at.
    double frameInterval() const;

  private:
    bool lockedLocked() const;
    std::pair<float, double> autoExposure() const;  // ISO and duration for the scene now

    hw::Profile::CameraSpec spec_;
    std::string uniqueID_;
    DeviceType type_;
    Position position_;
    std::string part_;
    mutable std::mutex mutex_;
    int locks_ = 0;
    ExposureMode exposure_ = ExposureMode::ContinuousAutoExposure;
    FocusMode focus_ = FocusMode::ContinuousAutoFocus;
    WhiteBalanceMode whiteBalance_ = WhiteBalanceMode::ContinuousAutoWhiteBalance;
    bool lowLightBoost_ = false;
    float lockedISO_ = 0;
    double lockedDuration_ = 0;
    Format active_;
    double minFrameDuration_ = 1.0 / 30;
    double maxFrameDuration_ = 1.0 / 30;
    std::optional<Format> activeDepth_;
};

class DeviceInput {
  public:
    // Fails (null, with the error) without camera permission or for a camera no longer fitted.
    static std::shared_ptr<DeviceInput> deviceInputWithDevice(std::shared_ptr<CaptureDevice> device,
                                                              int* error = nullptr);
    explicit DeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<CaptureDevice>& device() const { return device_; }

  private:
    std::shared_ptr<CaptureDevice> device_;
};

}  // namespace camera
