#pragma once
// One camera's test (front, back wide-angle, telephoto or ultra-wide): a live preview with the
// camera's ISO, aperture and exposure time, and the user answers Yes (the picture is fine) or No.
// Only the camera asked for is filmed; a device without it has nothing to test.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "camera/CaptureSession.h"
#include "core/CheckTypes.h"
#include "framework/TestViewController.h"
#include "hwtests/camera/PictureWatch.h"
#include "os/Timer.h"

namespace camera {
class CaptureDevice;
class VideoPreviewLayer;
}  // namespace camera
namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class CameraTestViewController : public TestViewController,
                                 public camera::VideoDataOutputSampleBufferDelegate {
  public:
    explicit CameraTestViewController(CameraType cameraType);
    static std::shared_ptr<CameraTestViewController> initWithCameraType(CameraType cameraType);
    ~CameraTestViewController() override;

    CameraType cameraType() const { return cameraType_; }
    void setCameraType(CameraType type) { cameraType_ = type; }

    void viewWillAppear(bool animated) override;
    // A device without the camera says so once the screen is on view.
    void viewDidAppear(bool animated) override;
    void setupView();
    void initString();
    void drawCamera();
    bool checkPermission();
    void showPermissionAlert();
    // The camera of `cameraType`, exactly; null when the device has none.
    std::shared_ptr<camera::CaptureDevice> getCamera();
    bool startVideoCapture();
    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;
    void updateLabel();
    void startCountDown();
    void yesPressed();
    // Fails with what the frames showed as the reason: a person's No says the picture is wrong,
    // the frames say how.
    void noPressed();
    void initializationFailed();
    void stopCapture();
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    const std::shared_ptr<ui::View>& cameraView() const { return cameraView_; }
    const std::shared_ptr<ui::Label>& msgTitle() const { return msgTitle_; }
    const std::shared_ptr<ui::Label>& isoLabel() const { return isoLabel_; }
    const std::shared_ptr<ui::Label>& apertureLabel() const { return apertureLabel_; }
    const std::shared_ptr<ui::Label>& exposureLabel() const { return exposureLabel_; }
    const std::shared_ptr<ui::Button>& yesBtn() const { return yesBtn_; }
    const std::shared_ptr<ui::Button>& noBtn() const { return noBtn_; }
    const std::optional<std::string>& deviceName() const { return deviceName_; }
    bool isCapturing() const { return avCaptureSession_ != nullptr; }
    // The failure message of a No, in the run's language, from what the frames showed.
    static std::string reasonForNo(PictureWatch::Picture picture);

  private:
    // A device that lacks the camera: not available, with the reason.
    void cameraMissing();
    bool missing_ = false;

    CameraType cameraType_;
    TestStrings strDict_;
    std::optional<std::string> deviceName_;
    std::shared_ptr<camera::CaptureDevice> avCaptureDevice_;
    std::shared_ptr<camera::CaptureSession> avCaptureSession_;
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    std::atomic<bool> firstFrame_{false};  // shared with the capture queue
    PictureWatch picture_;                 // fed on the capture queue
    os::TimerSlot cameraTimer_;
    os::TimerSlot startCountDownTimer_;
    bool setUp_ = false;
    std::shared_ptr<ui::View> cameraView_;
    std::shared_ptr<ui::Label> msgTitle_, isoLabel_, apertureLabel_, exposureLabel_;
    std::shared_ptr<ui::Button> yesBtn_, noBtn_;
};
