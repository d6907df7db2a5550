/*
 * Measures how bright the back camera's picture gets with the torch off and then at 20, 40, 60, 80
 * and 100 %, and judges whether it brightens as it should. After the notice is confirmed and the
 * camera permitted, startCapture takes the torch-off baseline and starts a repeating timer. Each
 * tick of checkTorch judges the latest reading, raises the torch one level and asks the sampler
 * for a new measurement. After the last level the results are shown and posted as a log. Index 0
 * of the per-level arrays is the baseline, and stopped_ keeps delayed blocks from acting after the
 * test is stopped.
 */
#include "hwtests/camera/FlashlightProTestViewController.h"

#include <algorithm>

#include "camera/CameraTypes.h"
#include "camera/CaptureDevice.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/TorchCamera.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "server/CustomAPI.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/View.h"

// The timer goes first, so no tick can follow the sampler's stop. sampler_ is used without a null
// check here and elsewhere, so it must be set for the screen's whole life.
FlashlightProTestViewController::~FlashlightProTestViewController() {
    flashTimer_.reset();
    sampler_->stop();
}

void FlashlightProTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void FlashlightProTestViewController::initString() {
    setupString(strDict_);
}

void FlashlightProTestViewController::setupView() {
    setupWithFrame(view()->frame());
    initString();
    // Readings, level and torch setting start from zero together; checkTorch relies on them moving
    // in step. The two colours must be set before initializeObjects, which paints with them.
    lastBrightValue_ = 0;
    brightValue_ = 0;
    brightnessLevelIndex_ = 0;
    brightnessSetting_ = 0;
    lightColorOn_ = gfx::Color(255 / 255.0, 225 / 255.0, 41 / 255.0);
    lightColorOff_ = gfx::Color(237 / 255.0, 232 / 255.0, 202 / 255.0);
    lightLayers_.clear();
    initializeObjects();
    // Only an administrator gets the double tap that shows or hides the small preview. The
    // recognizer belongs to this screen's own view, so a strong capture would keep the screen
    // alive in a cycle.
    if (CustomSetting::sharedInstance().isAdministrator()) {
        std::weak_ptr<FlashlightProTestViewController> weak =
            std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
        auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->switchPreviewLayer();
        });
        doubleTap->setNumberOfTapsRequired(2);
        doubleTap->setNumberOfTouchesRequired(1);
        view()->addGestureRecognizer(doubleTap);
    }
}

// A hidden layer becomes shown and the other way round. The choice is also stored through
// torchcamera, where startVideoCapture reads it for the next preview. Before the capture starts,
// or without a preview, the tap does nothing.
void FlashlightProTestViewController::switchPreviewLayer() {
    if (!previewLayer_) return;
    const bool shown = previewLayer_->isHidden();
    previewLayer_->setHidden(!shown);
    torchcamera::setPreviewShown(shown);
}

void FlashlightProTestViewController::viewDidAppear(bool animated) {
    TestProViewController::viewDidAppear(animated);
    // The notice is shown once per screen. asked_ is set before the torch check, so a device
    // without a torch is not reported twice either.
    if (asked_ || !setUp_ || hasEnded()) return;
    asked_ = true;
    if (!torchcamera::hasTorch()) {
        testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_ONETAP_NO_FLASHLIGHT"));
        return;
    }
    std::weak_ptr<FlashlightProTestViewController> weak =
        std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
    checkPreparationWithTitle_message_confirmationBlock(
        CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
        CustomUtil::langStr("LOCALIZE_FLASH_PRO_CHECK_MESSAGE"), [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->setupActionTest();
            // The user may close the screen or the test may end during these 1.5 s, so both are
            // checked again before the camera is touched.
            os::Queue::main().after(1.5, [weak] {
                auto screen = weak.lock();
                if (!screen || screen->stopped_ || screen->hasEnded()) return;
                if (screen->checkPermission()) screen->startCapture();
            });
        });
}

void FlashlightProTestViewController::initializeObjects() {
    view()->setBackgroundColor(gfx::Color(40 / 255.0, 40 / 255.0, 40 / 255.0));
    const double W = viewWidth_, H = viewHeight_;
    flashIV_ = std::make_shared<ui::ImageView>();
    // Template rendering makes the image take the tint colour set below instead of its own
    // colours.
    flashIV_->setImage(gfx::Image::named("checkup_flashlight_pro.png")
                           .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    flashIV_->setTintColor(lightColorOn_);
    flashIV_->setContentMode(ui::ContentMode::ScaleAspectFit);
    flashIV_->setFrame({W / 2 - 50, H / 2 - 50, 100, 100});
    view()->addSubview(flashIV_);
    for (int i = 0; i < 5; ++i) {
        // Radii are 80, 96, 112, 128 and 144. Each view is a square of side 2r with corner radius
        // r, so its border draws a circle. Ring i lights up for level i + 1, the innermost at 20
        // %.
        const double r = 80 + 16 * i;
        auto ring = std::make_shared<ui::View>(gfx::Rect(W / 2 - r, H / 2 - r, 2 * r, 2 * r));
        ring->setUserInteractionEnabled(false);
        ring->layer().setBorderWidth(2);
        ring->layer().setBorderColor(lightColorOff_);
        ring->layer().setCornerRadius(r);
        view()->addSubview(ring);
        lightLayers_.push_back(ring);
    }
}

// A true result means the caller starts the capture itself; the first callback covers a start that
// follows the user's answer. startCapture must not run twice, as a second start is refused and
// would fail the test.
bool FlashlightProTestViewController::checkPermission() {
    std::weak_ptr<FlashlightProTestViewController> weak =
        std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
    return camerascreens::checkCameraPermission(
        [weak] {
            auto self = weak.lock();
            if (self && !self->stopped_ && !self->hasEnded()) self->startCapture();
        },
        [weak] {
            if (auto self = weak.lock(); self && !self->hasEnded()) self->showPermissionAlert();
        });
}

void FlashlightProTestViewController::showPermissionAlert() {
    permissionRefused(Permission::Camera);
    std::weak_ptr<FlashlightProTestViewController> weak =
        std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
    // Dismissing the alert closes the screen, which also stops the test.
    camerascreens::showCameraPermissionAlert(alertPresenter(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
}

std::shared_ptr<camera::CaptureDevice> FlashlightProTestViewController::getCamera() {
    return torchcamera::backCamera();
}

// Returns false if the sampler already runs, the test was stopped or the sampler cannot start;
// startCapture treats each of these as an initialization failure.
bool FlashlightProTestViewController::startVideoCapture() {
    if (sampler_->isRunning() || stopped_) return false;
    std::weak_ptr<FlashlightProTestViewController> weak =
        std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
    if (!sampler_->start({.lockFocus = true, .lockWhiteBalance = true}, [weak](int32_t brightness) {
            if (auto self = weak.lock()) self->brightValue_ = brightness;
        }))
        return false;
    if (CustomSetting::sharedInstance().isAdministrator()) {
        // Lower left, its longer side 100 pt, shaped as the camera's frames turned upright.
        const camera::Format format = sampler_->device()->activeFormat();
        const double longer = std::max(format.width, format.height);
        // Width and height are swapped to turn the frame upright: a 1920 x 1080 format gives a
        // preview 56.25 wide and 100 high. A format without a size gives an empty layer instead of
        // a division by zero.
        const double scale = longer > 0 ? 100 / longer : 0;
        const double w = format.height * scale, h = format.width * scale;
        previewLayer_ = camera::VideoPreviewLayer::layerWithSession(sampler_->session());
        previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
        previewLayer_->setFrame({20, viewHeight_ - 20 - h, w, h});
        previewLayer_->setHidden(!torchcamera::previewShown());
        view()->layer().addSublayer(previewLayer_);
    }
    return true;
}

void FlashlightProTestViewController::startCapture() {
    if (!startVideoCapture()) {
        initializationFailed();
        return;
    }
    std::weak_ptr<FlashlightProTestViewController> weak =
        std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
    // The camera gets 0.5 s to settle before the baseline. The first tick comes 0.8 s after that,
    // at 1.3 s, and if no tick is skipped the last level is judged at 5.3 s.
    os::Queue::main().after(0.5, [weak] {
        auto self = weak.lock();
        if (!self || self->stopped_) return;
        self->sampler_->measureNextFrame();  // the torch-off baseline
        self->flashTimer_ = os::Timer::repeating(0.8, [weak](os::Timer&) {
            if (auto screen = weak.lock()) screen->checkTorch();
        });
    });
}

// Judges reading v of level k against h, the higher of the two readings before it. The baseline
// has nothing to compare with and passes.
FlashlightProTestViewController::Judgement FlashlightProTestViewController::judgeLevel(
    int k, int32_t v, int32_t h, int32_t level1) {
    if (k == 0) return {true, 0};
    // A reading may fall short of h by 2 %, but by no less than 2 units. With h = 200 the
    // tolerance is 4 and 196 passes; with h = 60 the division gives 1, so 2 applies and 58 is
    // enough.
    const int32_t t = std::max(h / 50, 2);
    bool passed = v + t >= h;
    // The tolerance alone would pass a torch that never gets brighter: six readings of 50 satisfy
    // each step. Level 3 must therefore strictly exceed level 1, and level 5 has its own check.
    if (k == 3 && !(v > level1)) {
        passed = false;
        CustomSetting::showInfoOnMonitor(
            os::format("Failed: level %d should be brighter than level 1.", 3));
    }
    // The difference is taken in units of the reading, not relative to level 1: with level 1 at
    // 50, a reading of 55 passes and 54 fails.
    if (k == 5 && !(v - level1 > 4)) {
        passed = false;
        CustomSetting::showInfoOnMonitor(
            os::format("Failed: level %d should be at least %d %% brighter than level 1.", 5, 5));
    }
    return {passed, t};
}

void FlashlightProTestViewController::checkTorch() {
    // A tick that finds the measurement unfinished is skipped, and the next one tries again 0.8 s
    // later. Judging now would use the previous level's brightness.
    if (stopped_ || sampler_->isMeasuring()) return;
    auto device = sampler_->device();
    // Checked on each tick, so a torch that becomes unusable midway ends the test. The timer is
    // stopped first, or the next tick would fail it again.
    if (!device || !device->isTorchModeSupported(camera::TorchMode::On)) {
        flashTimer_.reset();
        strDict_[kTestStringFailedMessage] =
            CustomUtil::langStr("LOCALIZE_FLASH_PRO_TORCH_ON_FAILED");
        setupString(strDict_);
        testFailed();
        return;
    }
    const int k = brightnessLevelIndex_;
    const int32_t v = brightValue_;
    // The level 1 entry is filled at k = 1 and only matters to the judgement at levels 3 and 5, so
    // it is always in place by then.
    const Judgement judged = judgeLevel(k, v, highestBrightValue_, levelBrightnesses_[1]);
    levelResults_[k] = judged.passed;
    levelBrightnesses_[k] = v;
    toleranceBrightnesses_[k] = judged.tolerance;
    CustomSetting::showInfoOnMonitor(os::format("Check brightness (%d-%@/%d): %d", k,
                                                std::string(judged.passed ? "O" : "X"),
                                                judged.tolerance, v));
    // The full-power reading has been judged and there is no higher level. The details come first,
    // then the log, which needs only the stored arrays and not the camera.
    if (k >= 5) {
        flashTimer_.reset();
        showExamDetails();
        sendExamLog();
        return;
    }
    if (device->lockForConfiguration()) {
        brightnessLevelIndex_ = k + 1;
        brightnessSetting_ += 0.2f;
        // Adding 0.2f five times may not land exactly on 1, so the last step is snapped to full
        // power and the setting never goes above it.
        if (brightnessSetting_ + 0.001f >= 1.0f) brightnessSetting_ = 1.0f;
        int error = 0;
        if (device->setTorchModeOnWithLevel(brightnessSetting_, &error)) {
            const int ring = brightnessLevelIndex_ - 1;
            if (ring >= 0 && ring < static_cast<int>(lightLayers_.size()))
                lightLayers_[static_cast<size_t>(ring)]->layer().setBorderColor(lightColorOn_);
            std::weak_ptr<FlashlightProTestViewController> weak =
                std::static_pointer_cast<FlashlightProTestViewController>(shared_from_this());
            // Gives the torch 0.1 s to reach its new level before the frame is measured. This is
            // well within the 0.8 s between ticks, so the next tick finds the measurement under
            // way or done.
            os::Queue::main().after(0.1, [weak] {
                if (auto self = weak.lock(); self && !self->stopped_)
                    self->sampler_->measureNextFrame();
            });
        } else {
            CustomSetting::showInfoOnMonitor(
                os::format("Failed to set torch mode on with level: %.2f\nError: %@",
                           brightnessSetting_, camera::errorDescription(error)));
        }
        device->unlockForConfiguration();
    }
    // Must run before lastBrightValue_ is overwritten. Despite the name, only the two latest
    // readings count: after 40, 38 and 39 the next level is compared with 39, not 40.
    highestBrightValue_ = std::max(v, lastBrightValue_);
    lastBrightValue_ = v;
}

// Prefers the device the sampler holds and falls back to the back camera when it has none.
void FlashlightProTestViewController::setTorchOff() {
    torchcamera::setTorchOff(sampler_->device() ? sampler_->device() : getCamera());
}

void FlashlightProTestViewController::showExamDetails() {
    // Read before stopCapture stops the sampler that answers it. The torch is also switched off
    // first, since stopCapture does not do so.
    const bool blind = sampler_->cameraBlind();
    setTorchOff();
    stopCapture();
    stopCountdownTimer();
    // The animation gets its own references to the views, so it does not depend on this screen
    // staying alive.
    auto rings = lightLayers_;
    auto pictogram = flashIV_;
    auto screen = view();
    ui::View::animate(kResultsFade, [rings, pictogram, screen] {
        for (const auto& ring : rings) ring->layer().setBorderColor(gfx::Color::clear());
        if (pictogram) pictogram->setAlpha(0);
        screen->setBackgroundColor(gfx::Color::white());
    });
    showResultTitle(CustomUtil::langStr("LOCALIZE_FLASH_PRO_TITLE"));
    std::vector<std::string> titles;
    std::vector<int64_t> results;
    for (int i = 1; i <= 5; ++i) {
        titles.push_back(
            os::format("%@ %d%%", CustomUtil::langStr("LOCALIZE_FLASH_PRO_BRIGHTNESS"), 20 * i));
        results.push_back(levelResults_[static_cast<size_t>(i)] ? 1 : 0);
    }
    showResultDetailWithTitles_results_descriptions(titles, results, std::nullopt);
    // Starts at index 1, because the baseline is not a torch level and must not affect the
    // verdict.
    const auto passed = std::all_of(levelResults_.begin() + 1, levelResults_.end(),
                                    [](bool result) { return result; });
    if (!passed) {
        strDict_[kTestStringFailedMessage] =
            blind ? CustomUtil::langStr("LOCALIZE_FLASH_CAMERA_BLIND")
                  : failedLevelsReason(levelResults_);
        setupString(strDict_);
    }
    // Neither testPassed nor testFailed is called here; the verdict is returned by the button's
    // completion.
    showCompleteButtonWithCompletion([passed] { return passed; });
}

// Lists the failed levels by torch power: levels 2 and 5 give "40%, 100%", put into the translated
// sentence. With no failed level the result is an empty string.
std::string FlashlightProTestViewController::failedLevelsReason(
    const std::array<bool, kLevels>& levelResults) {
    std::string levels;
    for (int i = 1; i < kLevels; ++i) {
        if (levelResults[static_cast<size_t>(i)]) continue;
        levels += os::format("%@%d%%", std::string(levels.empty() ? "" : ", "), 20 * i);
    }
    if (levels.empty()) return "";
    return os::format(CustomUtil::langStr("LOCALIZE_FLASH_PRO_FAILED_LEVELS"), levels);
}

os::Value FlashlightProTestViewController::examLog() const {
    os::Value log = CustomSetting::mutableDictionaryForExamData();
    log["EXAM"] = "flashlight";
    os::Value data = os::Value::array();
    for (int i = 0; i < kLevels; ++i) {
        const auto at = static_cast<size_t>(i);
        // Dividing by 5.0 keeps the fraction, so level 3 is logged as 0.6; integer division would
        // give 0. The baseline is logged as passed with no tolerance.
        data.push_back({{"LEVEL", i / 5.0},
                        {"BRIGHTNESS", levelBrightnesses_[at]},
                        {"RESULT", i == 0 ? true : levelResults_[at]},
                        {"TOLERANCE", i == 0 ? 0 : toleranceBrightnesses_[at]}});
    }
    log["DATA"] = data;
    return log;
}

void FlashlightProTestViewController::sendExamLog() {
    CustomAPI::postExamLog_testID(examLog(), testId());
}

void FlashlightProTestViewController::initializationFailed() {
    strDict_[kTestStringFailedMessage] =
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_INITIALIZATION_FAILED");
    setupString(strDict_);
    testFailed();
}

// Leaves the torch alone, so callers that may have lit it must switch it off first. Repeated calls
// are fine for the preview, which is reset after removal.
void FlashlightProTestViewController::stopCapture() {
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    sampler_->stop();
}

void FlashlightProTestViewController::stopTest() {
    TestProViewController::stopTest();
    // Asked before stopCapture ends the sampling. The torch is only touched if this test was
    // filming, so closing the screen early leaves it as it was.
    const bool filming = sampler_->isRunning();
    // From here on the delayed blocks do nothing and startVideoCapture refuses to start, so a late
    // permission answer cannot bring the camera back.
    stopped_ = true;
    flashTimer_.reset();
    if (filming) setTorchOff();
    stopCapture();
}

void FlashlightProTestViewController::closePressed() {
    stopTest();
    TestProViewController::closePressed();
}
