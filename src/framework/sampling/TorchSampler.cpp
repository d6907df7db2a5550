/*
 * Films with the back camera and measures single frames on request. start() sets up the camera and
 * the capture session. measureNextFrame() then raises two flags: measuring_, which the main side
 * reads, and the atomic wanted_, which the frame callback takes. The callback works out the
 * brightness and queues it to main, where handOver() updates the counts and calls the user's
 * callback. stop() closes an open request and drops the session.
 */
#include "framework/sampling/TorchSampler.h"

#include <vector>

#include "camera/CaptureDevice.h"
#include "camera/PixelBuffer.h"
#include "framework/sampling/TorchCamera.h"
#include "os/Queue.h"

TorchSampler::~TorchSampler() {
    stop();
}

bool TorchSampler::start(Setup setup, Measured measured) {
    stop();
    auto device = torchcamera::backCamera();
    if (!device) return false;
    // When the lock is refused, the camera keeps its current modes and filming still goes ahead.
    if (device->lockForConfiguration()) {
        using camera::ExposureMode;
        using camera::FocusMode;
        using camera::WhiteBalanceMode;
        if (device->isExposureModeSupported(ExposureMode::Locked))
            device->setExposureMode(ExposureMode::Locked);
        const std::vector<FocusMode> focusModes =
            setup.lockFocus ? std::vector<FocusMode>{FocusMode::Locked}
                            : std::vector<FocusMode>{FocusMode::ContinuousAutoFocus,
                                                     FocusMode::AutoFocus, FocusMode::Locked};
        // The first supported mode in the list wins. With lockFocus false, a camera without
        // continuous focus gets AutoFocus, and Locked is the last resort.
        for (FocusMode mode : focusModes)
            if (device->isFocusModeSupported(mode)) {
                device->setFocusMode(mode);
                break;
            }
        const std::vector<WhiteBalanceMode> balanceModes =
            setup.lockWhiteBalance
                ? std::vector<WhiteBalanceMode>{WhiteBalanceMode::Locked}
                : std::vector<WhiteBalanceMode>{WhiteBalanceMode::ContinuousAutoWhiteBalance,
                                                WhiteBalanceMode::AutoWhiteBalance,
                                                WhiteBalanceMode::Locked};
        for (WhiteBalanceMode mode : balanceModes)
            if (device->isWhiteBalanceModeSupported(mode)) {
                device->setWhiteBalanceMode(mode);
                break;
            }
        device->unlockForConfiguration();
    }
    // shared_from_this() needs the sampler to be owned by a shared_ptr already. The delegate is
    // taken as a weak_ptr, so this argument does not keep the sampler alive.
    auto session = torchcamera::makeVideoCapture(
        device, camera::SessionPreset::Medium,
        std::static_pointer_cast<camera::VideoDataOutputSampleBufferDelegate>(shared_from_this()));
    if (!session) return false;
    measured_ = std::move(measured);
    measuring_ = asked_ = sawLight_ = false;
    measurements_ = 0;
    wanted_ = false;
    device_ = device;
    session_ = session;
    // Runs last, so the first frame finds the flags and counts already reset.
    session->startRunning();
    return true;
}

void TorchSampler::measureNextFrame() {
    if (!session_ || measuring_) return;
    measuring_ = asked_ = true;
    wanted_ = true;
}

// asked_, sawLight_ and measurements_ are left standing, so cameraBlind() still answers for the
// run that ended.
void TorchSampler::stop() {
    wanted_ = false;
    measuring_ = false;
    if (session_) session_->stopRunning();
    session_.reset();
    device_.reset();
    measured_ = nullptr;
}

void TorchSampler::captureOutput_didOutputSampleBuffer_fromConnection(
    camera::VideoDataOutput&, const camera::SampleBuffer& sampleBuffer,
    const camera::CaptureConnection&) {
    // Main asks for one frame at a time; the exchange takes it once.
    if (!wanted_.exchange(false)) return;
    const auto& pixels = sampleBuffer.imageBuffer();
    if (!pixels || pixels->lockBaseAddress() != 0) {
        wanted_ = true;  // the next frame then
        return;
    }
    const int32_t brightness = torchcamera::frameBrightness(*pixels);
    pixels->unlockBaseAddress();
    std::weak_ptr<TorchSampler> weak = weak_from_this();
    os::Queue::main().async([weak, brightness] {
        if (auto self = weak.lock()) self->handOver(brightness);
    });
}

void TorchSampler::handOver(int32_t brightness) {
    // A result still queued when stop() ran finds no session and is dropped.
    if (!session_ || !measuring_) return;
    // Cleared before the callback runs, so the callback can ask for the next frame itself.
    measuring_ = false;
    ++measurements_;
    if (brightness > 0) sawLight_ = true;
    // The user may stop the sampler from its callback.
    if (Measured measured = measured_) measured(brightness);
}
