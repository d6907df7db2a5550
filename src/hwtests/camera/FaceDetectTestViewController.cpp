/*
 * Watches one camera's live picture until it reports a face. Setup runs when the screen first
 * appears: it draws the preview, looks for a camera on the right side and asks for permission,
 * then starts a session with two outputs. Video frames only feed a single log line, while face
 * metadata decides the pass. Each way out goes through stopCapture, apart from the destructor,
 * which stops the timers and session itself. Callbacks hold the screen weakly and do nothing once
 * it is gone.
 */
#include "hwtests/camera/FaceDetectTestViewController.h"

#include "camera/CaptureDevice.h"
#include "camera/PreviewLayer.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/View.h"

FaceDetectTestViewController::~FaceDetectTestViewController() {
    stopWaitingTimer_.reset();
    startCountDownTimer_.reset();
    if (avCaptureSession_) avCaptureSession_->stopRunning();
}

void FaceDetectTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    isWaiting_ = true;
}

// Runs the setup once, however often the screen reappears. A second setupView would call
// startVideoCapture while a session exists; that returns false, and the running test would end as
// an initialization failure.
void FaceDetectTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void FaceDetectTestViewController::viewDidAppear(bool animated) {
    TestViewController::viewDidAppear(animated);
    if (!missing_ || hasEnded()) return;
    // Cleared before reporting, so a later appearance does not report the missing camera again.
    missing_ = false;
    cameraMissing();
}

void FaceDetectTestViewController::initString() {
    // Any id other than CheckTypeBackFace gets the front texts; the back test looks up
    // LOCALIZE_BACKFACETEST_TITLE and LOCALIZE_BACKFACETEST_HINT.
    prefix_ = testId() == CheckTypeBackFace ? "LOCALIZE_BACKFACETEST" : "LOCALIZE_FRONTFACETEST";
    strDict_[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", prefix_));
    strDict_[kTestStringHint] = CustomUtil::langStr(os::format("%@_HINT", prefix_));
    setupString(strDict_);
}

void FaceDetectTestViewController::setupView() {
    isTriggered_ = false;
    initString();
    setupWithFrame(view()->frame());
    drawCamera();
    // The camera is looked for before permission is asked, so a device without one shows no
    // permission prompt. The result is kept in missing_ for viewDidAppear to report.
    if (!getCamera()) {
        missing_ = true;
        return;
    }
    std::weak_ptr<FaceDetectTestViewController> weak =
        std::static_pointer_cast<FaceDetectTestViewController>(shared_from_this());
    auto start = [weak] {
        auto self = weak.lock();
        if (!self || self->hasEnded()) return;
        if (!self->startVideoCapture()) self->initializationFailed();
    };
    // A true result starts the capture from here, posted to the main queue so that setupView
    // returns first; otherwise the start is left to the callback. It must run only once, because
    // startVideoCapture refuses a second start.
    if (camerascreens::checkCameraPermission(start, [weak] {
            if (auto self = weak.lock(); self && !self->hasEnded()) self->showPermissionAlert();
        }))
        os::Queue::main().async(start);
}

// Only reads the present status and never prompts; setupView asks through checkCameraPermission
// instead.
bool FaceDetectTestViewController::checkPermission() {
    return camera::CaptureDevice::authorizationStatusForMediaType(camera::MediaType::Video) ==
           camera::AuthorizationStatus::Authorized;
}

void FaceDetectTestViewController::showPermissionAlert() {
    permissionRefused(Permission::Camera);
    std::weak_ptr<FaceDetectTestViewController> weak =
        std::static_pointer_cast<FaceDetectTestViewController>(shared_from_this());
    camerascreens::showCameraPermissionAlert(alertPresenter(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
}

std::optional<std::string> FaceDetectTestViewController::whatWasMissing() const {
    return CustomUtil::langStr(testId() == CheckTypeBackFace
                                   ? "LOCALIZE_REPORT_MISSING_FACE_REAR"
                                   : "LOCALIZE_REPORT_MISSING_FACE_FRONT");
}

// Leaves the top eighth of the screen free: with a height of 800 the preview begins at 100 and is
// 700 high. An earlier preview is removed first, so calling this again does not stack views.
void FaceDetectTestViewController::drawCamera() {
    const double H = viewHeight_, W = viewWidth_;
    if (cameraView_) cameraView_->removeFromSuperview();
    cameraView_ = std::make_shared<ui::View>(gfx::Rect(0, H / 8, W, H - H / 8));
    cameraView_->setClipsToBounds(true);
    cameraView_->setBackgroundColor(gfx::Color::black());
    cameraView_->setAccessibilityIdentifier("FaceDetectTestViewController.preview");
    view()->addSubview(cameraView_);
}

std::shared_ptr<camera::CaptureDevice> FaceDetectTestViewController::getCamera() {
    const auto position =
        testId() == CheckTypeBackFace ? camera::Position::Back : camera::Position::Front;
    for (const auto& device : camera::CaptureDevice::devicesWithMediaType(camera::MediaType::Video))
        if (device->position() == position) return device;
    // Another side's camera would test the wrong one.
    return nullptr;
}

// Returns false when a capture already exists, the camera is gone or no session can be made. The
// caller must then run initializationFailed, because the timers below may already be armed and
// stopCapture is what clears them.
bool FaceDetectTestViewController::startVideoCapture() {
    if (avCaptureDevice_ || avCaptureSession_) return false;
    auto device = getCamera();
    if (!device) return false;
    std::weak_ptr<FaceDetectTestViewController> weak =
        std::static_pointer_cast<FaceDetectTestViewController>(shared_from_this());
    stopWaitingTimer_ = os::Timer::once(2.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->stopWaiting();
    });
    startCountDownTimer_ = os::Timer::once(10.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->startCountDown();
    });
    // Automatic modes and low-light boost are optional: if the lock is refused, capture goes on
    // with the device's present settings.
    if (device->lockForConfiguration()) {
        camerascreens::setAutomaticModes(*device);
        if (device->isLowLightBoostSupported())
            device->setAutomaticallyEnablesLowLightBoostWhenAvailable(true);
        device->unlockForConfiguration();
    }
    auto self = std::static_pointer_cast<FaceDetectTestViewController>(shared_from_this());
    auto session = camerascreens::makeVideoCapture(device, camera::SessionPreset::High, self);
    if (!session) return false;
    auto metadata = camera::MetadataOutput::create();
    // If the session cannot take this output, the preview still runs but no face is ever reported,
    // leaving the countdown to end the test.
    if (session->canAddOutput(metadata)) {
        session->addOutput(metadata);
        metadata->setMetadataObjectTypes({camera::kMetadataObjectTypeFace});
        // The main queue is not ours to delete, hence the empty deleter. Face callbacks arrive on
        // it, like the timers' changes to isWaiting_, so the plain bools need no lock.
        metadata->setMetadataObjectsDelegate_queue(
            self, std::shared_ptr<os::Queue>(&os::Queue::main(), [](os::Queue*) {}));
    }
    previewLayer_ = camera::VideoPreviewLayer::layerWithSession(session);
    previewLayer_->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    previewLayer_->setFrame(cameraView_->bounds());
    cameraView_->layer().addSublayer(previewLayer_);
    // Stored only once the session is built, so a failed attempt does not trip the guard at the
    // top.
    avCaptureDevice_ = device;
    avCaptureSession_ = session;
    // Set before the session runs, since the first frame may arrive on the capture queue right
    // away.
    firstFrame_ = true;
    session->startRunning();
    return true;
}

void FaceDetectTestViewController::stopWaiting() {
    isWaiting_ = false;
}

void FaceDetectTestViewController::startCountDown() {
    setupActionTest();
}

void FaceDetectTestViewController::captureOutput_didOutputSampleBuffer_fromConnection(
    camera::VideoDataOutput&, const camera::SampleBuffer& sampleBuffer,
    const camera::CaptureConnection&) {
    // Reads and clears the flag in one atomic step, so one frame per capture gets past here, even
    // if it turns out to have no pixel buffer.
    if (!firstFrame_.exchange(false)) return;
    const auto& pixels = sampleBuffer.imageBuffer();
    if (!pixels) return;
    pixels->lockBaseAddress();
    CustomSetting::showInfoOnMonitor(os::format(
        "Capture pixel format=%@", camerascreens::pixelFormatName(pixels->pixelFormatType())));
    pixels->unlockBaseAddress();
}

void FaceDetectTestViewController::captureOutput_didOutputMetadataObjects_fromConnection(
    camera::MetadataOutput&, const std::vector<camera::MetadataFaceObject>& objects,
    const camera::CaptureConnection&) {
    for (const auto& object : objects) {
        // Faces seen during the settling time are dropped, not remembered; one must still be in
        // view afterwards to count.
        if (isWaiting_ || object.type != camera::kMetadataObjectTypeFace) continue;
        stopCapture();
        if (cameraView_) cameraView_->removeFromSuperview();
        // One callback may carry several faces. With two, the first passes the test and the second
        // only repeats the harmless cleanup.
        if (!isTriggered_) {
            isTriggered_ = true;
            testPassed();
        }
    }
}

// The message is handed over before testFailed, so the failure is reported with its reason.
void FaceDetectTestViewController::initializationFailed() {
    strDict_[kTestStringFailedMessage] =
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_INITIALIZATION_FAILED");
    setupString(strDict_);
    stopCapture();
    if (cameraView_) cameraView_->removeFromSuperview();
    testFailed();
}

void FaceDetectTestViewController::cameraMissing() {
    CustomSetting::showInfoOnMonitor(
        os::format("Face detection test: this device has no camera for test %d", testId()));
    stopCapture();
    if (cameraView_) cameraView_->removeFromSuperview();
    testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_CAMERATEST_NO_CAMERA"));
}

// Can be called repeatedly and at any stage, because each part is checked or simply reset.
// Clearing the device and session also lets startVideoCapture run again.
void FaceDetectTestViewController::stopCapture() {
    if (avCaptureSession_) avCaptureSession_->stopRunning();
    avCaptureSession_.reset();
    avCaptureDevice_.reset();
    if (previewLayer_) previewLayer_->removeFromSuperlayer();
    previewLayer_.reset();
    if (cameraView_)
        for (auto subview : std::vector(cameraView_->subviews())) subview->removeFromSuperview();
    startCountDownTimer_.reset();
    stopWaitingTimer_.reset();
}

void FaceDetectTestViewController::stopTest() {
    TestViewController::stopTest();
    stopCapture();
}

// Stops the session and timers before the base class closes the screen.
void FaceDetectTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}
