/*
 * Judges the torch by whether the camera sees the light change. testFlashlight prepares the
 * preview and checks for torch and permission, then startCaptureWithTick starts the sampler and a
 * repeating timer. Its ticks alternate between switching the torch and asking for a frame; the
 * sampler hands each brightness to brightnessMeasured, which compares it with the previous one and
 * counts the matches. When TorchVerdict says measuring is over, the tick turns everything off and
 * completes the stage from that count.
 */
#include "flows/onetap/OneTapFlashlightCheck.h"

#include "camera/PixelBuffer.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/TorchCamera.h"
#include "framework/sampling/TorchVerdict.h"
#include "os/Format.h"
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
    // Both start values matter to setTorchOnOff: count 0 makes the first tick a switching one, and
    // isFlashOn_ false makes that switch turn the torch on.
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
        host_.completeStageWithoutPart(CustomUtil::langStr("LOCALIZE_ONETAP_NO_FLASHLIGHT"));
        return;
    }
    // The view stays in place here, because cameraAccessGranted goes straight to
    // startCaptureWithTick and does not build it again.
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
    if (sampler_->isRunning()) return false;
    flashLog("Starting Video stream");
    std::weak_ptr<OneTapFlashlightCheck> weak = weak_from_this();
    const bool started =
        sampler_->start({.lockFocus = false, .lockWhiteBalance = true}, [weak](int32_t bright) {
            if (auto check = weak.lock()) check->brightnessMeasured(bright);
        });
    if (!started) return false;
    previewLayer_ = camera::VideoPreviewLayer::layerWithSession(sampler_->session());
    previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    if (localView_) {
        previewLayer_->setFrame(localView_->bounds());
        localView_->layer().addSublayer(previewLayer_);
    }
    // Stands in as the old brightness for the first measured frame, which has no earlier one to
    // compare with.
    brightValue_ = torchverdict::firstReference(SampleUse::OneTap);
    return true;
}

void OneTapFlashlightCheck::setTorchOnOff() {
    const int32_t n = flashOnCnt_++;
    if (torchverdict::measuringEnds(flashPassCnt_, n)) {
        // Asked before stopCapture, while the sampler has not yet been stopped.
        const bool blind = sampler_->cameraBlind();
        flashTimer_.reset();
        setTorchOff();
        stopCapture();
        // Torch and camera are already off at this point, so a late tick cleans up but leaves
        // another stage's result alone.
        if (host_.stage() != CheckTypeFlashlight) return;
        const auto verdict = torchverdict::judge(flashPassCnt_, blind, SampleUse::OneTap);
        host_.completeStage(verdict.passed ? CheckScorePassed : CheckScoreFailed,
                            verdict.reason
                                ? std::optional<std::string>(CustomUtil::langStr(verdict.reason))
                                : std::nullopt);
        return;
    }
    // Ticks 0, 2, 4 switch the torch and 1, 3, 5 measure, so at 0.25 s a tick the torch has a
    // quarter second to settle before its frame is requested and changes every half second.
    if (n % 2 == 1) {
        sampler_->measureNextFrame();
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
    sampler_->stop();
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    if (localView_) localView_->removeFromSuperview();
    localView_.reset();
}

void OneTapFlashlightCheck::stop() {
    flashTimer_.reset();
    // Tested before stopCapture ends the sampler; a check that is not capturing leaves the torch
    // untouched.
    if (sampler_->isRunning()) setTorchOff();
    stopCapture();
}

int32_t OneTapFlashlightCheck::calculateBrightness(const camera::PixelBuffer& buffer) {
    return torchcamera::frameBrightness(buffer);
}

void OneTapFlashlightCheck::brightnessMeasured(int32_t bright) {
    const int32_t old = brightValue_;
    flashLog(os::format("Flash:%@\tOld Bright:%d\tNew Bright:%d\tPass:%d",
                        std::string(isFlashOn_ ? "ON" : "OFF"), old, bright, flashPassCnt_));
    if (torchverdict::brightnessFollowsTorch(isFlashOn_, old, bright)) ++flashPassCnt_;
    // Kept even when the frame did not count, so the next comparison is with the latest frame, not
    // the last good one.
    brightValue_ = bright;
}
