/*
 * Shows the live picture of one camera with its exposure values and lets the person answer whether
 * it is good. The first appearance draws the screen and, after the permission check, starts the
 * capture; frames then go to picture_, one timer refreshes the values and another starts the
 * countdown. A "no" takes its reason from what picture_ saw in the frames. The ways out meet in
 * stopCapture, which drops the device, session, preview and timers together.
 */
#include "hwtests/camera/CameraTestViewController.h"

#include "camera/CaptureDevice.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hwtests/AnswerBar.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

std::shared_ptr<ui::Label> cameraPanelLabel(const gfx::Rect& frame, double fontSize,
                                            const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setTextColor(gfx::Color::white());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

}  // namespace

CameraTestViewController::CameraTestViewController(CameraType cameraType)
    : cameraType_(cameraType) {}

std::shared_ptr<CameraTestViewController> CameraTestViewController::initWithCameraType(
    CameraType cameraType) {
    return std::make_shared<CameraTestViewController>(cameraType);
}

// The timers and the session are stopped here as well, for a screen that is destroyed without
// having gone through stopTest.
CameraTestViewController::~CameraTestViewController() {
    cameraTimer_.reset();
    startCountDownTimer_.reset();
    if (avCaptureSession_) avCaptureSession_->stopRunning();
}

void CameraTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    // The view can appear more than once, for example after something covered it; without the flag
    // each time would draw the screen and start the capture again.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void CameraTestViewController::viewDidAppear(bool animated) {
    TestViewController::viewDidAppear(animated);
    // setupView runs before the view has appeared, so it only notes a missing camera and the
    // result is given here. Clearing the flag first keeps a later appearance from reporting it
    // twice.
    if (!missing_ || hasEnded()) return;
    missing_ = false;
    cameraMissing();
}

void CameraTestViewController::initString() {
    strDict_[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", "LOCALIZE_CAMERATEST"));
    setupString(strDict_);
}

// The drawing comes before the capture because startVideoCapture puts its layer into cameraView_
// and its title into msgTitle_. The permission answer may arrive long after this method has
// returned, so the callbacks hold the screen weakly and check hasEnded.
void CameraTestViewController::setupView() {
    initString();
    setupWithFrame(view()->frame());
    drawCamera();
    // Nothing to film, nothing to ask permission for.
    if (!getCamera()) {
        missing_ = true;
        return;
    }
    std::weak_ptr<CameraTestViewController> weak =
        std::static_pointer_cast<CameraTestViewController>(shared_from_this());
    const bool allowed = camerascreens::checkCameraPermission(
        [weak] {
            auto self = weak.lock();
            // A screen that has stopped starts no camera.
            if (!self || self->hasEnded()) return;
            if (!self->startVideoCapture()) self->initializationFailed();
        },
        [weak] {
            if (auto self = weak.lock(); self && !self->hasEnded()) self->showPermissionAlert();
        });
    if (allowed && !startVideoCapture()) initializationFailed();
}

// Only reads the current status; it does not bring up the permission prompt.
bool CameraTestViewController::checkPermission() {
    return camera::CaptureDevice::authorizationStatusForMediaType(camera::MediaType::Video) ==
           camera::AuthorizationStatus::Authorized;
}

void CameraTestViewController::showPermissionAlert() {
    // Noted before the alert is shown, so the refusal is on record whichever way the person leaves
    // the alert.
    permissionRefused(Permission::Camera);
    std::weak_ptr<CameraTestViewController> weak =
        std::static_pointer_cast<CameraTestViewController>(shared_from_this());
    camerascreens::showCameraPermissionAlert(alertPresenter(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
}

// Stacks the screen in parts of its height. With H = 800 the preview runs from 100 to 550, the
// grey panel from 550 to 700, and the last 100 are left below it. The preview's height subtracts
// the same 3 * H / 16 that panelH uses, so the two must change together.
void CameraTestViewController::drawCamera() {
    const double H = viewHeight_, W = viewWidth_;
    if (cameraView_) cameraView_->removeFromSuperview();
    cameraView_ =
        std::make_shared<ui::View>(gfx::Rect(0, H / 8, W, H - H / 8 - H / 8 - 3 * H / 16));
    cameraView_->setClipsToBounds(true);
    cameraView_->setBackgroundColor(gfx::Color::black());
    cameraView_->setAccessibilityIdentifier("CameraTestViewController.preview");
    view()->addSubview(cameraView_);

    const double panelH = 3 * H / 16;
    auto panel = std::make_shared<ui::View>(gfx::Rect(0, H - H / 8 - panelH, W, panelH));
    panel->setBackgroundColor(gfx::Color(116 / 255.0, 116 / 255.0, 116 / 255.0));
    view()->addSubview(panel);
    // Two thirds of the panel hold two lines of text, the last third the row of boxes: a panel of
    // 150 gives two lines of 50 and boxes 50 high.
    const double strip = panelH * 2 / 3;
    msgTitle_ = cameraPanelLabel({0, 0, W, strip / 2}, 0.03 * H, "");
    panel->addSubview(msgTitle_);
    panel->addSubview(cameraPanelLabel({0, strip / 2, W, strip / 2}, 0.025 * H,
                                       CustomUtil::langStr("LOCALIZE_CAMERATEST_ITEM01")));
    const double boxW = W / 3, boxH = panelH / 3;
    const char* titles[] = {"LOCALIZE_CAMERATEST_ISO", "LOCALIZE_CAMERATEST_APERTURE",
                            "LOCALIZE_CAMERATEST_EXPOSURE"};
    // Addresses of the members, so that the loop can store each value label where updateLabel
    // later finds it. The order must match titles, or a value would appear under the wrong
    // heading.
    std::shared_ptr<ui::Label>* values[] = {&isoLabel_, &apertureLabel_, &exposureLabel_};
    for (int i = 0; i < 3; ++i) {
        auto box = std::make_shared<ui::View>(gfx::Rect(i * boxW, strip, boxW, boxH));
        box->layer().setBorderWidth(0.5);
        box->layer().setBorderColor(gfx::Color::white());
        box->addSubview(
            cameraPanelLabel({0, 0, boxW, boxH / 2}, 0.025 * H, CustomUtil::langStr(titles[i])));
        *values[i] = cameraPanelLabel({0, boxH / 2, boxW, boxH / 2}, 0.025 * H, "-");
        box->addSubview(*values[i]);
        panel->addSubview(box);
    }

    std::weak_ptr<CameraTestViewController> weak =
        std::static_pointer_cast<CameraTestViewController>(shared_from_this());
    const AnswerBar answers = addAnswerBar(
        *view(), W, H, CustomSetting::customColor(14),
        [weak] {
            if (auto self = weak.lock()) self->yesPressed();
        },
        [weak] {
            if (auto self = weak.lock()) self->noPressed();
        });
    yesBtn_ = answers.yes;
    noBtn_ = answers.no;
}

// Also sets deviceName_, which startVideoCapture shows as the title. setupView calls it merely to
// learn whether the camera exists, before asking for permission.
std::shared_ptr<camera::CaptureDevice> CameraTestViewController::getCamera() {
    const auto choice = camerascreens::choiceForCameraType(cameraType_);
    if (!choice) return nullptr;
    deviceName_ = choice->nameKey;
    return camerascreens::cameraOf(choice->type, choice->position);
}

bool CameraTestViewController::startVideoCapture() {
    // A capture that is already held is left alone, and the caller gets false just as for a start
    // that failed.
    if (avCaptureDevice_ || avCaptureSession_) return false;
    auto device = getCamera();
    if (!device) return false;
    // If the lock is refused the capture still goes ahead with the modes the camera already has;
    // the settings improve the picture but are not required.
    if (device->lockForConfiguration()) {
        camerascreens::setAutomaticModes(*device);
        if (device->isLowLightBoostSupported())
            device->setAutomaticallyEnablesLowLightBoostWhenAvailable(true);
        device->unlockForConfiguration();
    }
    auto session = camerascreens::makeVideoCapture(
        device, camera::SessionPreset::High,
        std::static_pointer_cast<CameraTestViewController>(shared_from_this()));
    // The members are filled only after this point, so a failed start leaves no device behind and
    // the screen does not look as if it were capturing.
    if (!session) return false;
    previewLayer_ = camera::VideoPreviewLayer::layerWithSession(session);
    previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    previewLayer_->setFrame(cameraView_->bounds());
    cameraView_->layer().addSublayer(previewLayer_);
    avCaptureDevice_ = device;
    avCaptureSession_ = session;
    // Both resets come before startRunning, because frames may arrive as soon as the session runs
    // and must not be judged along with those of an earlier capture.
    firstFrame_ = true;
    picture_.reset();
    session->startRunning();
    msgTitle_->setText(CustomUtil::langStr(deviceName_.value_or("")));
    std::weak_ptr<CameraTestViewController> weak =
        std::static_pointer_cast<CameraTestViewController>(shared_from_this());
    // Twice a second is enough to follow the camera's automatic adjustments with the three values.
    cameraTimer_ = os::Timer::repeating(0.5, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->updateLabel();
    });
    // The person gets ten seconds to look at the picture before the countdown begins. The timer is
    // kept in a member so that an earlier answer can cancel it through stopCapture.
    startCountDownTimer_ = os::Timer::once(10, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->startCountDown();
    });
    return true;
}

void CameraTestViewController::captureOutput_didOutputSampleBuffer_fromConnection(
    camera::VideoDataOutput&, const camera::SampleBuffer& sampleBuffer,
    const camera::CaptureConnection&) {
    const auto& pixels = sampleBuffer.imageBuffer();
    if (!pixels) return;
    // Every frame with pixels is looked at, not just the first, since a picture that stands still
    // can be told only by comparing frames.
    picture_.look(*pixels);
    // exchange hands back the old value and clears the flag in one step, so only the first frame
    // gets past here and the format is logged once per capture.
    if (!firstFrame_.exchange(false)) return;
    pixels->lockBaseAddress();
    CustomSetting::showInfoOnMonitor(os::format(
        "Capture pixel format=%@", camerascreens::pixelFormatName(pixels->pixelFormatType())));
    pixels->unlockBaseAddress();
}

void CameraTestViewController::updateLabel() {
    // A tick may come when stopCapture has already dropped the device.
    if (!avCaptureDevice_) return;
    isoLabel_->setText(os::format("%.1f", avCaptureDevice_->ISO()));
    apertureLabel_->setText(os::format("%.2f", avCaptureDevice_->lensAperture()));
    // The duration is in seconds and shown in thousandsths without decimals: 0.02 reads as 20
    // followed by the unit.
    exposureLabel_->setText(os::format("%.0f%@", avCaptureDevice_->exposureDuration() * 1000,
                                       CustomUtil::langStr("LOCALIZE_CAMERATEST_EXPOSURE_UNIT")));
}

void CameraTestViewController::startCountDown() {
    setupActionTest();
    // The countdown's title sits over the preview's top; the answers stay in front.
    if (closeBtn_) view()->bringSubviewToFront(closeBtn_.get());
}

void CameraTestViewController::yesPressed() {
    stopCapture();
    testPassed();
}

// The order matters: the reason is read from picture_ and put into the strings first, because
// testFailed ends the test with the message set at that time. The preview is removed last, when
// nothing needs it any more.
void CameraTestViewController::noPressed() {
    if (hasEnded()) return;
    strDict_[kTestStringFailedMessage] = reasonForNo(picture_.picture());
    setupString(strDict_);
    stopCapture();
    testFailed();
    if (cameraView_) cameraView_->removeFromSuperview();
}

// Maps what the frames showed to a reason. Only a black or a still picture gives a technical one;
// a changing picture, or no finding at all, falls through to the person's own answer. With no
// default in the switch, the compiler can warn when a new kind of picture is added.
std::string CameraTestViewController::reasonForNo(PictureWatch::Picture picture) {
    switch (picture) {
        case PictureWatch::Picture::Black:
            return CustomUtil::langStr("LOCALIZE_CAMERATEST_FAILED_BLACK");
        case PictureWatch::Picture::Still:
            return CustomUtil::langStr("LOCALIZE_CAMERATEST_FAILED_STILL");
        case PictureWatch::Picture::Unseen:
        case PictureWatch::Picture::Changing:
            break;
    }
    // The frames showed nothing wrong: the person's answer is the reason.
    return CustomUtil::langStr("LOCALIZE_CAMERATEST_FAILED_ANSWERED_NO");
}

// The message has to be in the strings before testFailed. The capture is stopped even though the
// start failed, which is harmless because stopCapture tests each part before using it.
void CameraTestViewController::initializationFailed() {
    strDict_[kTestStringFailedMessage] =
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_INITIALIZATION_FAILED");
    setupString(strDict_);
    stopCapture();
    if (cameraView_) cameraView_->removeFromSuperview();
    testFailed();
}

// Ends as unavailable and not as failed: a model built without this camera is not defective.
void CameraTestViewController::cameraMissing() {
    CustomSetting::showInfoOnMonitor(
        os::format("Camera test: this device has no camera of type %d", cameraType_));
    stopCapture();
    if (cameraView_) cameraView_->removeFromSuperview();
    testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_CAMERATEST_NO_CAMERA"));
}

// May be called repeatedly, and is: an answer calls it and stopTest calls it again. Emptying the
// device and session also lets startVideoCapture begin afresh, as it refuses while either is held.
void CameraTestViewController::stopCapture() {
    cameraTimer_.reset();
    if (avCaptureSession_) avCaptureSession_->stopRunning();
    avCaptureSession_.reset();
    avCaptureDevice_.reset();
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    if (cameraView_)
        for (auto subview : std::vector(cameraView_->subviews())) subview->removeFromSuperview();
    startCountDownTimer_.reset();
}

void CameraTestViewController::stopTest() {
    TestViewController::stopTest();
    stopCapture();
}

void CameraTestViewController::closePressed() {
    // Stops the camera and timers before the base class closes the screen, so no frame or tick
    // works on a screen that is going away.
    stopTest();
    TestViewController::closePressed();
}
