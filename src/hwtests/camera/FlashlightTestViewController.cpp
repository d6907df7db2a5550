/*
 * Judges the flashlight by switching the torch on a half-second timer and comparing the camera's
 * brightness from one measurement to the next. stage_ drives it: -1 waits for START, 0 films and
 * measures, 1 shows the result and waits for the end button. In stage 0 the ticks alternate
 * between switching the torch and asking the sampler for a frame, whose brightness comes back
 * through a callback and raises passCnt_ when it followed the torch. The verdict rests on that
 * count and on the blind flag, which is saved before the capture stops.
 */
#include "hwtests/camera/FlashlightTestViewController.h"

#include "camera/CaptureDevice.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/TorchCamera.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Format.h"
#include "ui/Screen.h"
#include "ui/View.h"

FlashlightTestViewController::~FlashlightTestViewController() {
    flashTimer_.reset();
    sampler_->stop();
}

void FlashlightTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    setupWithFrame(ui::Screen::main().bounds());
    initString();
    setupItemList();
    stage_ = -1;
    passCnt_ = 0;
    // Starts as on because the first tick flips it: the torch is first switched off, and that
    // frame is compared with the starting reference in brightValue_.
    isFlashOn_ = true;
    brightValue_ = torchverdict::firstReference(SampleUse::Screen);
    counter_ = 0;
    auto self = std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &FlashlightTestViewController::startPressed, self);
    // Asked as the screen loads: the system's prompt covers START until it is answered, so the
    // capture never starts without the camera.
    if (torchcamera::hasTorch()) checkPermission();
}

void FlashlightTestViewController::viewDidAppear(bool animated) {
    TestViewController::viewDidAppear(animated);
    appeared_ = true;
    if (stage_ != -1 || hasEnded()) return;
    if (!torchcamera::hasTorch()) {
        testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_ONETAP_NO_FLASHLIGHT"));
        return;
    }
    // A refusal heard before the screen showed is told now that its alert has a place.
    if (refusalPending_) {
        refusalPending_ = false;
        showPermissionAlert();
    }
}

void FlashlightTestViewController::initString() {
    strDict_[kTestStringTitle] = CustomUtil::langStr("LOCALIZE_FLASHLIGHTTEST_TITLE");
    strDict_[kTestStringItemHeader] = CustomUtil::langStr("LOCALIZE_FLASHLIGHTTEST_HEADER");
    strDict_["ITEM_1"] =
        CustomUtil::langStr(os::format("%@_ITEM%02d", "LOCALIZE_FLASHLIGHTTEST", 1));
    setupString(strDict_);
}

// The answer may come after the screen has gone, hence the weak pointer. A refusal heard before
// viewDidAppear is only noted in refusalPending_, which viewDidAppear turns into the alert.
bool FlashlightTestViewController::checkPermission() {
    std::weak_ptr<FlashlightTestViewController> weak =
        std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
    // A grant needs nothing more: START begins the capture.
    return camerascreens::checkCameraPermission([] {},
                                                [weak] {
                                                    auto self = weak.lock();
                                                    if (!self || self->hasEnded()) return;
                                                    if (self->appeared_)
                                                        self->showPermissionAlert();
                                                    else
                                                        self->refusalPending_ = true;
                                                });
}

void FlashlightTestViewController::showPermissionAlert() {
    // A refusal callback and a START press can both lead here; the flag lets the alert and the
    // recorded refusal happen once per screen.
    if (permissionAlertShown_) return;
    permissionAlertShown_ = true;
    permissionRefused(Permission::Camera);
    std::weak_ptr<FlashlightTestViewController> weak =
        std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
    camerascreens::showCameraPermissionAlert(alertPresenter(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
}

// Accepts one press: leaving stage -1 makes later ones return at once. An access still
// undetermined is let through, since only Denied and Restricted are turned away here.
void FlashlightTestViewController::startPressed() {
    if (stage_ != -1 || stopped_) return;
    // Pressed before the screen had finished appearing: the missing torch is told now.
    if (!torchcamera::hasTorch()) {
        testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_ONETAP_NO_FLASHLIGHT"));
        return;
    }
    // Without the camera nothing can be measured: the settings alert tells why and closes the
    // screen, which reports no score.
    const auto access =
        camera::CaptureDevice::authorizationStatusForMediaType(camera::MediaType::Video);
    if (access == camera::AuthorizationStatus::Denied ||
        access == camera::AuthorizationStatus::Restricted) {
        showPermissionAlert();
        return;
    }
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"), false, Block{});
    stage_ = 0;
    nextStage();
}

void FlashlightTestViewController::nextStage() {
    setNextBtnProgress(static_cast<float>(stage_));
    if (stage_ == 0) {
        startCapture();
        // A capture that failed to start has already ended the test through initializationFailed,
        // so no timer may be set to switch the torch.
        if (stopped_ || !sampler_->isRunning()) return;
        std::weak_ptr<FlashlightTestViewController> weak =
            std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
        flashTimer_ = os::Timer::repeating(0.5, [weak](os::Timer&) {
            if (auto self = weak.lock()) self->setTorchOnOff();
        });
    } else if (stage_ == 1) {
        auto self = std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE"), true,
            &FlashlightTestViewController::endPressed, self);
        const bool passed = torchverdict::judge(passCnt_, cameraBlind_, SampleUse::Screen).passed;
        showItemResultImgWithScore_ItemNo(passed ? CheckScorePassed : CheckScoreFailed, 0);
        // Without this the next tick could run setTorchOnOff again and raise stage_ to 2, where
        // endPressed ignores the button.
        flashTimer_.reset();
    }
}

void FlashlightTestViewController::endPressed() {
    if (stage_ != 1) return;
    const auto verdict = torchverdict::judge(passCnt_, cameraBlind_, SampleUse::Screen);
    if (verdict.passed) {
        testPassed();
        return;
    }
    // What the camera saw: no light at all, or light that did not follow the torch.
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr(verdict.reason);
    setupString(strDict_);
    testFailed();
}

void FlashlightTestViewController::startCapture() {
    const double W = ui::Screen::main().bounds().width(), H = ui::Screen::main().bounds().height();
    if (localView_) localView_->removeFromSuperview();
    // Off the visible area: the camera only measures.
    localView_ = std::make_shared<ui::View>(gfx::Rect(W, 0, W / 4, H / 4));
    view()->addSubview(localView_);
    if (!startVideoCapture()) initializationFailed();
}

std::shared_ptr<camera::CaptureDevice> FlashlightTestViewController::getFrontCamera() {
    return torchcamera::backCamera();
}

// Also returns false when a capture already runs or the test was stopped, and startCapture fails
// the test on any false, so it must be called once per run.
bool FlashlightTestViewController::startVideoCapture() {
    if (sampler_->isRunning() || stopped_) return false;
    std::weak_ptr<FlashlightTestViewController> weak =
        std::static_pointer_cast<FlashlightTestViewController>(shared_from_this());
    if (!sampler_->start({}, [weak](int32_t brightness) {
            if (auto self = weak.lock()) self->brightnessMeasured(brightness);
        }))
        return false;
    previewLayer_ = camera::VideoPreviewLayer::layerWithSession(sampler_->session());
    previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    if (localView_) {
        previewLayer_->setFrame(localView_->bounds());
        localView_->layer().addSublayer(previewLayer_);
    }
    return true;
}

void FlashlightTestViewController::setTorchOnOff() {
    if (stopped_) return;
    // Even ticks switch and odd ticks measure, which gives the torch half a second to take effect:
    // tick 0 at 0.5 s switches off, tick 1 at 1.0 s measures, tick 2 at 1.5 s switches on, tick 3
    // at 2.0 s measures. The end is checked first on both kinds of tick.
    const int32_t c = counter_++;
    if (torchverdict::measuringEnds(passCnt_, c)) {
        stage_ += 1;
        // The blind flag is read and the torch switched off while the sampler still has its
        // session; stopCapture comes after both.
        cameraBlind_ = sampler_->cameraBlind();
        setTorchOff();
        stopCapture();
        nextStage();
        return;
    }
    if (c % 2 == 1) {
        sampler_->measureNextFrame();
        return;
    }
    // Flipped before the switch, so that brightnessMeasured judges the next frame against what the
    // torch was told to do.
    isFlashOn_ = stage_ == 0 ? !isFlashOn_ : false;
    if (torchcamera::switchTorch(isFlashOn_)) return;
    // A torch that refuses the switch ends the test at once; the ticks must stop too, or a later
    // one would try the torch again.
    flashTimer_.reset();
    stopCapture();
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_FLASH_PRO_TORCH_ON_FAILED");
    setupString(strDict_);
    testFailed();
}

void FlashlightTestViewController::setTorchOff() {
    // Prefers the device the sampler films with and falls back to the back camera, which is what
    // getFrontCamera returns.
    torchcamera::setTorchOff(sampler_->device() ? sampler_->device() : getFrontCamera());
}

// Compares each frame with the one before it, not with a fixed level. The new brightness becomes
// the reference even when it did not count, so with frames of 40, 120 and 50 the third is compared
// with 120 whatever the second scored.
void FlashlightTestViewController::brightnessMeasured(int32_t v) {
    const int32_t p = brightValue_;
    if (torchverdict::brightnessFollowsTorch(isFlashOn_, p, v)) ++passCnt_;
    brightValue_ = v;
    CustomSetting::showInfoOnMonitor(os::format("Flash:%@\tOld Bright:%d\tNew Bright:%d\tPass:%d",
                                                std::string(isFlashOn_ ? "ON" : "OFF"), p, v,
                                                passCnt_));
}

void FlashlightTestViewController::initializationFailed() {
    strDict_[kTestStringFailedMessage] =
        CustomUtil::langStr(os::format("%@_INITIALIZATION_FAILED", "LOCALIZE_FLASHLIGHTTEST"));
    setupString(strDict_);
    stopCapture();
    testFailed();
}

// Can run more than once, as the end of measuring calls it and stopTest calls it again; hence the
// null checks. The preview is also null when the sampler failed to start.
void FlashlightTestViewController::stopCapture() {
    sampler_->stop();
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    if (localView_) localView_->removeFromSuperview();
    localView_.reset();
}

void FlashlightTestViewController::stopTest() {
    TestViewController::stopTest();
    // Read before stopCapture ends the capture, as it decides whether the torch is switched off.
    const bool filming = sampler_->isRunning();
    stopped_ = true;
    flashTimer_.reset();
    // Only a test that switched the torch switches it back.
    if (filming) setTorchOff();
    stopCapture();
}

void FlashlightTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}
