#include "flows/onetap/OneTapFlashlightCheck.h"

#include "camera/CaptureDevice.h"
#include "camera/PixelBuffer.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/TorchCamera.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/View.h"

namespace {

void flashLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

}  // namespace

OneTapFlashlightCheck::OneTapFlashlightCheck(OneTapCheckHost& host) : host_(host) {}

OneTapFlashlightCheck::~OneTapFlashlightCheck() {
    stop();
}

void OneTapFlashlightCheck::start(CheckType) {
    testFlashlight();
}

void OneTapFlashlightCheck::testFlashlight() {
    flashOnCnt_ = 0;
    isFlashOn_ = false;
    flashPassCnt_ = 0;
    flashTimer_.reset();
    if (localView_) localView_->removeFromSuperview();
    localView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, 100, 100));
    if (auto panel = host_.checkPanel()) panel->addSubview(localView_);
    if (!hasTorch()) {
        // A model without a torch has nothing to test: not a fault.
        flashLog("No torch on this device");
        localView_->removeFromSuperview();
        localView_.reset();
        host_.completeStage(CheckScoreNotTested,
                            CustomUtil::langStr("LOCALIZE_ONETAP_NO_FLASHLIGHT"));
        return;
    }
    if (!host_.hasCameraPermission()) {
        flashLog("No Camera Permission");
        return;
    }
    startCaptureWithTick(kTorchTick);
}

void OneTapFlashlightCheck::startCaptureWithTick(double tick) {
    if (!startVideoCapture()) {
        stopCapture();
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CAMERA_START"));
        return;
    }
    std::weak_ptr<OneTapFlashlightCheck> weak = weak_from_this();
    flashTimer_ = os::Timer::repeating(tick, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->setTorchOnOff();
    });
}

bool OneTapFlashlightCheck::hasTorch() {
    return torchcamera::hasTorch();
}

std::shared_ptr<camera::CaptureDevice> OneTapFlashlightCheck::getCamera() {
    return torchcamera::backCamera();
}

bool OneTapFlashlightCheck::startVideoCapture() {
    if (avCaptureDevice_ || avCaptureSession_) return false;
    flashLog("Starting Video stream");
    auto device = getCamera();
    if (!device) return false;
    if (device->lockForConfiguration()) {
        using camera::FocusMode;
        device->setWhiteBalanceMode(camera::WhiteBalanceMode::Locked);
        device->setExposureMode(camera::ExposureMode::Locked);
        if (device->isFocusModeSupported(FocusMode::ContinuousAutoFocus))
            device->setFocusMode(FocusMode::ContinuousAutoFocus);
        else if (device->isFocusModeSupported(FocusMode::AutoFocus))
            device->setFocusMode(FocusMode::AutoFocus);
        else
            device->setFocusMode(FocusMode::Locked);
        device->unlockForConfiguration();
    }
    auto input = camera::DeviceInput::deviceInputWithDevice(device);
    if (!input) return false;
    auto session = camera::CaptureSession::create();
    session->setSessionPreset(camera::SessionPreset::Medium);
    if (!session->canAddInput(input)) return false;
    session->addInput(input);
    auto output = camera::VideoDataOutput::create();
    output->setVideoPixelFormat(camera::kPixelFormat32BGRA);
    if (session->canAddOutput(output)) session->addOutput(output);
    if (device->lockForConfiguration()) {
        device->setActiveVideoMinFrameDuration(1.0 / 30);
        device->setActiveVideoMaxFrameDuration(1.0 / 30);
        device->unlockForConfiguration();
    }
    output->setSampleBufferDelegate_queue(
        std::static_pointer_cast<camera::VideoDataOutputSampleBufferDelegate>(shared_from_this()),
        os::Queue::serial("com.kestrelvale.camera"));
    previewLayer_ = camera::VideoPreviewLayer::layerWithSession(session);
    previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    if (localView_) {
        previewLayer_->setFrame(localView_->bounds());
        localView_->layer().addSublayer(previewLayer_);
    }
    avCaptureDevice_ = device;
    avCaptureSession_ = session;
    brightValue_ = 0;
    firstFrame_ = true;
    session->startRunning();
    return true;
}

void OneTapFlashlightCheck::setTorchOnOff() {
    const int32_t n = flashOnCnt_++;
    if (flashPassCnt_ >= kNeededPasses || n >= kTicks) {
        flashTimer_.reset();
        setTorchOff();
        stopCapture();
        if (host_.stage() != CheckTypeFlashlight) return;
        if (flashPassCnt_ >= kNeededPasses)
            host_.completeStage(CheckScorePassed, std::nullopt);
        else
            host_.completeStage(CheckScoreFailed,
                                CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_FLASH_NO_CHANGE"));
        return;
    }
    if (n % 2 == 1) {
        isNeedCapture_ = true;
        return;
    }
    const bool on = !isFlashOn_;
    isFlashOn_ = on;
    flashLog(os::format("%s: %@", "setTorchOnOff", std::string(on ? "ON" : "OFF")));
    if (torchcamera::switchTorch(on)) return;
    // The torch went away while measuring: nothing more to measure, so the camera stops with the
    // stage.
    flashTimer_.reset();
    stopCapture();
    host_.completeStage(CheckScoreFailed,
                        CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_FLASH_NO_CHANGE"));
}

void OneTapFlashlightCheck::setTorchOff() {
    torchcamera::setTorchOff();
}

void OneTapFlashlightCheck::stopCapture() {
    if (avCaptureSession_) avCaptureSession_->stopRunning();
    avCaptureSession_.reset();
    avCaptureDevice_.reset();
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    if (localView_) localView_->removeFromSuperview();
    localView_.reset();
}

void OneTapFlashlightCheck::stop() {
    flashTimer_.reset();
    if (avCaptureSession_) setTorchOff();
    stopCapture();
}

int32_t OneTapFlashlightCheck::calculateBrightness(const camera::PixelBuffer& buffer) {
    return torchcamera::frameBrightness(buffer);
}

void OneTapFlashlightCheck::captureOutput_didOutputSampleBuffer_fromConnection(
    camera::VideoDataOutput&, const camera::SampleBuffer& sampleBuffer,
    const camera::CaptureConnection&) {
    if (!isNeedCapture_.exchange(false)) return;
    const auto& pixels = sampleBuffer.imageBuffer();
    if (!pixels || pixels->lockBaseAddress() != 0) return;
    const int32_t bright = calculateBrightness(*pixels);
    const int32_t old = brightValue_.load();
    const bool on = isFlashOn_.load();
    flashLog(os::format("Flash:%@\tOld Bright:%d\tNew Bright:%d\tPass:%d",
                        std::string(on ? "ON" : "OFF"), old, bright, flashPassCnt_.load()));
    if (torchcamera::brightnessFollowsTorch(on, old, bright)) ++flashPassCnt_;
    brightValue_ = bright;
    if (firstFrame_.exchange(false)) {
        const uint32_t format = pixels->pixelFormatType();
        flashLog(format == camera::kPixelFormat420YpCbCr8BiPlanarVideoRange
                     ? "Capture pixel format=NV12"
                 : format == camera::kPixelFormat422YpCbCr8 ? "Capture pixel format=UYUY422"
                                                            : "Capture pixel format=RGB32");
    }
    pixels->unlockBaseAddress();
}
