/*
 * Models one camera: its formats, its exposure, focus and white balance modes, its frame timing
 * and the input made from it. Settings live in the object under its own mutex, while permission,
 * the torch and the light in the scene are asked from CameraSystem at each call. The app's setters
 * succeed only between lockForConfiguration() and unlockForConfiguration() and otherwise return
 * false; adoptFormatFor() works without that lock. Values that depend on the scene are fetched
 * while the object's mutex is free, so the two classes' locks are not nested.
 */
#include "camera/CaptureDevice.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraSystem.h"
#include "os/Queue.h"

namespace camera {

namespace {

DeviceType deviceTypeOf(const std::string& type) {
    if (type == "telephoto") return DeviceType::Telephoto;
    if (type == "ultraWide") return DeviceType::UltraWide;
    if (type == "depth") return DeviceType::FrontDepth;
    // An unknown type string counts as a wide camera.
    return DeviceType::WideAngle;
}

// The name is the key under which view() looks up this camera's faults. The front depth camera
// shares "frontCamera" with the wide one, so a fault there hits both; the depth sensor's own fault
// is read in depthHoles().
std::string partOf(DeviceType type, Position position) {
    switch (type) {
        case DeviceType::Telephoto:
            return "telephotoCamera";
        case DeviceType::UltraWide:
            return "ultraWideCamera";
        case DeviceType::FrontDepth:
            return "frontCamera";
        case DeviceType::WideAngle:
            break;
    }
    return position == Position::Front ? "frontCamera" : "backCamera";
}

// The depth formats of a camera with a depth sensor: disparity and depth, small then large.
std::vector<Format> depthFormats() {
    std::vector<Format> out;
    for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
        // The order matters: the first entry, 320 x 240 disparity in 16 bits, becomes the active
        // depth format when a video format with depth is chosen.
        for (uint32_t type : {kPixelFormatDisparityFloat16, kPixelFormatDisparityFloat32,
                              kPixelFormatDepthFloat16, kPixelFormatDepthFloat32}) {
            Format f;
            f.width = w;
            f.height = h;
            f.mediaSubType = type;
            f.minFrameDuration = 1.0 / 30;
            out.push_back(f);
        }
    }
    return out;
}

}  // namespace

// Type and position are read from `spec_`, since the parameter has been moved from by then;
// `spec_` therefore has to be initialized before them.
CaptureDevice::CaptureDevice(hw::Profile::CameraSpec spec, std::string uniqueID)
    : spec_(std::move(spec)),
      uniqueID_(std::move(uniqueID)),
      type_(deviceTypeOf(spec_.type)),
      position_(spec_.position == "front" ? Position::Front : Position::Back),
      part_(partOf(type_, position_)) {
    lowLightBoost_ = false;
    // The smallest format is only a starting value: 1920 x 1080 is in the list and replaces it.
    active_ = formats().front();
    for (const Format& f : formats())
        if (f.width == 1920 && f.height == 1080) active_ = f;
    // On the depth camera 1920 x 1080 carries no depth formats, so no depth format is active until
    // a video format at most 1280 wide is set.
    if (!active_.supportedDepthDataFormats.empty())
        activeDepth_ = active_.supportedDepthDataFormats.front();
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(MediaType type) {
    if (type != MediaType::Video) return nullptr;
    auto all = CameraSystem::shared().devices();
    for (auto& d : all)
        if (d->type_ == DeviceType::WideAngle && d->position_ == Position::Back) return d;
    // Without a back wide camera the first one listed stands in; null means the device has no
    // cameras.
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithDeviceType_mediaType_position(
    DeviceType deviceType, MediaType type, Position position) {
    // When several cameras match, the first in the profile's order is taken.
    auto found = discoverDevices({deviceType}, type, position);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devicesWithMediaType(MediaType type) {
    if (type != MediaType::Video) return {};
    return CameraSystem::shared().devices();
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::discoverDevices(
    const std::vector<DeviceType>& types, MediaType type, Position position) {
    std::vector<std::shared_ptr<CaptureDevice>> out;
    if (type != MediaType::Video) return out;
    for (auto& d : CameraSystem::shared().devices()) {
        const bool kind = std::find(types.begin(), types.end(), d->type_) != types.end();
        // The result follows the order of the device's list, not that of `types`. Unspecified
        // matches either side.
        if (kind && (position == Position::Unspecified || d->position_ == position))
            out.push_back(d);
    }
    return out;
}

AuthorizationStatus CaptureDevice::authorizationStatusForMediaType(MediaType type) {
    // Only the camera asks; the microphone's permission belongs to the audio session.
    if (type != MediaType::Video) return AuthorizationStatus::Authorized;
    return CameraSystem::shared().authorizationStatus();
}

void CaptureDevice::requestAccessForMediaType_completionHandler(MediaType type,
                                                                std::function<void(bool)> handler) {
    if (type != MediaType::Video) {
        // Answered through a queue as the camera's own requests are, so the handler is called the
        // same way for every media type.
        if (handler) os::Queue::global().async([handler] { handler(true); });
        return;
    }
    CameraSystem::shared().requestAccess(std::move(handler));
}

std::string CaptureDevice::localizedName() const {
    if (!spec_.name.empty()) return spec_.name;
    const std::string side = position_ == Position::Front ? "Front" : "Back";
    switch (type_) {
        case DeviceType::Telephoto:
            return side + " Telephoto Camera";
        case DeviceType::UltraWide:
            return side + " Ultra Wide Camera";
        case DeviceType::FrontDepth:
            return side + " Depth Camera";
        case DeviceType::WideAngle:
            break;
    }
    return side + " Camera";
}

bool CaptureDevice::isConnected() const {
    // Compared by identity: after a new profile is loaded, an object from before is not found even
    // if the new camera has the same ID.
    for (auto& d : CameraSystem::shared().devices())
        if (d.get() == this) return true;
    return false;
}

bool CaptureDevice::lockForConfiguration(int* error) {
    if (!isConnected()) {
        if (error) *error = kErrorDeviceNotConnected;
        return false;
    }
    std::lock_guard lock(mutex_);
    // Set, not counted up: locking twice changes nothing, and one unlock ends the configuration.
    locks_ = 1;
    if (error) *error = 0;
    return true;
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locks_ = 0;
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locks_ > 0;
}

// For methods that already hold `mutex_`, which isLockedForConfiguration() would take again.
bool CaptureDevice::lockedLocked() const {
    return locks_ > 0;
}

bool CaptureDevice::isExposureModeSupported(ExposureMode) const {
    return true;
}

ExposureMode CaptureDevice::exposureMode() const {
    std::lock_guard lock(mutex_);
    return exposure_;
}

bool CaptureDevice::setExposureMode(ExposureMode mode) {
    // Asked before `mutex_` is taken, because it goes through the camera system.
    auto [iso, duration] = autoExposure();
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    // The values are frozen only on the way into Locked. Setting Locked again keeps them and does
    // not take new ones from the present light.
    if (mode == ExposureMode::Locked && exposure_ != ExposureMode::Locked) {
        lockedISO_ = iso;
        lockedDuration_ = duration;
    }
    exposure_ = mode;
    return true;
}

bool CaptureDevice::isFocusModeSupported(FocusMode mode) const {
    // The front cameras have a fixed focus.
    return position_ == Position::Back || mode == FocusMode::Locked;
}

FocusMode CaptureDevice::focusMode() const {
    std::lock_guard lock(mutex_);
    return position_ == Position::Back ? focus_ : FocusMode::Locked;
}

bool CaptureDevice::setFocusMode(FocusMode mode) {
    if (!isFocusModeSupported(mode)) return false;
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    focus_ = mode;
    return true;
}

bool CaptureDevice::isWhiteBalanceModeSupported(WhiteBalanceMode) const {
    return true;
}

WhiteBalanceMode CaptureDevice::whiteBalanceMode() const {
    std::lock_guard lock(mutex_);
    return whiteBalance_;
}

bool CaptureDevice::setWhiteBalanceMode(WhiteBalanceMode mode) {
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    whiteBalance_ = mode;
    return true;
}

bool CaptureDevice::isLowLightBoostSupported() const {
    return spec_.lowLightBoost;
}

bool CaptureDevice::automaticallyEnablesLowLightBoostWhenAvailable() const {
    std::lock_guard lock(mutex_);
    return lowLightBoost_;
}

bool CaptureDevice::setAutomaticallyEnablesLowLightBoostWhenAvailable(bool enabled) {
    // Without support even switching the boost off returns false.
    if (!spec_.lowLightBoost) return false;
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    lowLightBoost_ = enabled;
    return true;
}

bool CaptureDevice::isLowLightBoostEnabled() const {
    if (!automaticallyEnablesLowLightBoostWhenAvailable()) return false;
    // This brightness includes the torch, so lighting a dark scene can end the boost.
    return CameraSystem::shared().view(position_, part_).brightness < 0.1;
}

std::pair<float, double> CaptureDevice::autoExposure() const {
    // Auto exposure aims at a mid-grey of 0.25: darker scenes take more gain, then more time.
    const double light = std::max(CameraSystem::shared().view(position_, part_).brightness, 0.01);
    // The floor of 0.01 keeps the division finite in a black scene, so `need` lies between 0.25 at
    // full brightness and 25.
    const double need = 0.25 / light;
    // With a base ISO of 50, brightness 0.25 gives 50 and 0.05 gives 250; full brightness would
    // give 12.5 and is held at 25, half the base.
    const double iso = std::clamp(spec_.iso * need, spec_.iso / 2, spec_.iso * 64);
    // The time grows only once `need` passes 8, below a brightness of 0.03125. At 0.01 it is 25 /
    // 8 = 3.125 times the base, limited to 1/15 s or to the base where that is longer. That choice
    // also keeps the upper limit from falling under the lower one, which std::clamp requires.
    const double duration =
        std::clamp(spec_.exposureDuration * std::max(1.0, need / 8), spec_.exposureDuration / 2,
                   std::max(spec_.exposureDuration, 1.0 / 15));
    return {static_cast<float>(iso), duration};
}

float CaptureDevice::ISO() const {
    {
        std::lock_guard lock(mutex_);
        // A locked exposure returns the frozen value whatever the scene does since.
        if (exposure_ == ExposureMode::Locked) return lockedISO_;
    }
    return autoExposure().first;
}

float CaptureDevice::lensAperture() const {
    return static_cast<float>(spec_.aperture);
}

double CaptureDevice::exposureDuration() const {
    {
        std::lock_guard lock(mutex_);
        if (exposure_ == ExposureMode::Locked) return lockedDuration_;
    }
    return autoExposure().second;
}

// Built anew from the spec at each call, so formats are matched by value, never by address.
std::vector<Format> CaptureDevice::formats() const {
    std::vector<Format> out;
    for (auto [w, h] :
         {std::pair{192, 144}, std::pair{352, 288}, std::pair{480, 360}, std::pair{640, 480},
          std::pair{1280, 720}, std::pair{1440, 1080}, std::pair{1920, 1080}}) {
        Format f;
        f.width = w;
        f.height = h;
        // A top rate of 60 frames a second gives 1/60 s, which the depth camera then stretches to
        // 1/30 s.
        f.minFrameDuration = 1.0 / spec_.maxFrameRate;
        if (type_ == DeviceType::FrontDepth) {
            // Depth comes with the pictures up to 1280 x 720 at up to 30 frames a second.
            f.minFrameDuration = std::max(f.minFrameDuration, 1.0 / 30);
            if (w <= 1280) f.supportedDepthDataFormats = depthFormats();
        }
        out.push_back(f);
    }
    return out;
}

Format CaptureDevice::activeFormat() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool CaptureDevice::setActiveFormat(const Format& format) {
    auto all = formats();
    // Only a format equal to one of this camera's own is accepted.
    if (std::find(all.begin(), all.end(), format) == all.end()) return false;
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    active_ = format;
    // Depth formats belong to a video format, so the old choice is dropped; the new format's first
    // one follows, or none if it has no depth.
    activeDepth_.reset();
    if (!active_.supportedDepthDataFormats.empty())
        activeDepth_ = active_.supportedDepthDataFormats.front();
    return true;
}

void CaptureDevice::adoptFormatFor(int width, int height) {
    Format chosen;
    for (const Format& f : formats())
        if (f.width == width && f.height == height) chosen = f;
    // A size that is not in the list leaves the camera as it was.
    if (chosen.width == 0) return;
    std::lock_guard lock(mutex_);
    // Returning here keeps a depth format that was chosen for this same video format.
    if (chosen == active_) return;
    active_ = chosen;
    activeDepth_.reset();
    if (!active_.supportedDepthDataFormats.empty())
        activeDepth_ = active_.supportedDepthDataFormats.front();
}

double CaptureDevice::activeVideoMinFrameDuration() const {
    std::lock_guard lock(mutex_);
    return minFrameDuration_;
}

double CaptureDevice::activeVideoMaxFrameDuration() const {
    std::lock_guard lock(mutex_);
    return maxFrameDuration_;
}

bool CaptureDevice::setActiveVideoMinFrameDuration(double seconds) {
    std::lock_guard lock(mutex_);
    // Written as negated comparisons so that NaN is refused too. The slack of 1e-9 lets through a
    // limit such as 1/30 that was rounded differently on its way here.
    if (!lockedLocked() || !(seconds >= active_.minFrameDuration - 1e-9) ||
        !(seconds <= active_.maxFrameDuration + 1e-9))
        return false;
    minFrameDuration_ = seconds;
    // Keeps the minimum from passing the maximum: with both at 1/30, a new minimum of 1/15 raises
    // the maximum to 1/15.
    maxFrameDuration_ = std::max(maxFrameDuration_, seconds);
    return true;
}

bool CaptureDevice::setActiveVideoMaxFrameDuration(double seconds) {
    std::lock_guard lock(mutex_);
    if (!lockedLocked() || !(seconds >= active_.minFrameDuration - 1e-9) ||
        !(seconds <= active_.maxFrameDuration + 1e-9))
        return false;
    maxFrameDuration_ = seconds;
    // The reverse case: with both at 1/30, a new maximum of 1/60 pulls the minimum down to 1/60.
    minFrameDuration_ = std::min(minFrameDuration_, seconds);
    return true;
}

double CaptureDevice::frameInterval() const {
    std::lock_guard lock(mutex_);
    // Frames go at the fastest rate allowed, so the maximum matters here only when setting it
    // lowers the minimum.
    return minFrameDuration_;
}

std::optional<Format> CaptureDevice::activeDepthDataFormat() const {
    std::lock_guard lock(mutex_);
    return activeDepth_;
}

bool CaptureDevice::setActiveDepthDataFormat(const Format& format) {
    std::lock_guard lock(mutex_);
    if (!lockedLocked()) return false;
    // Only the active video format's depth formats qualify, so on a format without any this
    // returns false.
    const auto& all = active_.supportedDepthDataFormats;
    if (std::find(all.begin(), all.end(), format) == all.end()) return false;
    activeDepth_ = format;
    return true;
}

bool CaptureDevice::hasTorch() const {
    // The torch is one per device and its state lives in CameraSystem: what one back camera sets,
    // the other back cameras report.
    return position_ == Position::Back && CameraSystem::shared().hasTorch();
}

bool CaptureDevice::isTorchModeSupported(TorchMode) const {
    return hasTorch();
}

TorchMode CaptureDevice::torchMode() const {
    return hasTorch() ? CameraSystem::shared().torchMode() : TorchMode::Off;
}

bool CaptureDevice::setTorchMode(TorchMode mode) {
    if (!hasTorch() || !isLockedForConfiguration()) return false;
    // On and Auto start from the full level here, replacing one set through
    // setTorchModeOnWithLevel().
    CameraSystem::shared().setTorch(mode, mode == TorchMode::Off ? 0.0f : kMaxAvailableTorchLevel);
    return true;
}

bool CaptureDevice::setTorchModeOnWithLevel(float level, int* error) {
    if (!hasTorch()) {
        if (error) *error = kErrorDeviceIsNotAvailable;
        return false;
    }
    if (!isLockedForConfiguration()) {
        if (error) *error = kErrorDeviceNotLocked;
        return false;
    }
    // Refuses 0, negative levels and NaN; the torch is turned off through setTorchMode().
    if (!(level > 0) || level > kMaxAvailableTorchLevel) {
        if (error) *error = kErrorInvalidArgument;
        return false;
    }
    CameraSystem::shared().setTorch(TorchMode::On, level);
    if (error) *error = 0;
    return true;
}

float CaptureDevice::torchLevel() const {
    return hasTorch() ? CameraSystem::shared().torchLevel() : 0.0f;
}

bool CaptureDevice::isTorchActive() const {
    // Tells what is set, not what light comes out: Auto counts as active in a bright scene too,
    // where torchOutput() is 0.
    return hasTorch() && CameraSystem::shared().torchMode() != TorchMode::Off &&
           CameraSystem::shared().torchLevel() > 0;
}

std::shared_ptr<DeviceInput> DeviceInput::deviceInputWithDevice(
    std::shared_ptr<CaptureDevice> device, int* error) {
    auto fail = [&](int code) -> std::shared_ptr<DeviceInput> {
        if (error) *error = code;
        return nullptr;
    };
    if (!device) return fail(kErrorInvalidArgument);
    // Permission is checked before the connection, so an app without it gets that error for a
    // disconnected camera as well.
    if (CameraSystem::shared().authorizationStatus() != AuthorizationStatus::Authorized)
        return fail(kErrorApplicationIsNotAuthorizedToUseDevice);
    if (!device->isConnected()) return fail(kErrorDeviceNotConnected);
    if (error) *error = 0;
    // The permission is tested at creation only; an input made earlier is not affected by a later
    // change of status here.
    return std::make_shared<DeviceInput>(std::move(device));
}

}  // namespace camera
