#pragma once
// Face detection through one camera (front for 2015, back for 2016): the test passes by itself on
// the first face the camera reports after a 2-s settling time; without one the countdown, started
// 10 s after the capture, fails it. A device without that camera has nothing to test.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/CaptureSession.h"
#include "framework/TestViewController.h"
#include "os/Timer.h"

namespace camera {
class CaptureDevice;
class VideoPreviewLayer;
}  // namespace camera
namespace ui {
class View;
}

class FaceDetectTestViewController : public TestViewController,
                                     public camera::VideoDataOutputSampleBufferDelegate,
                                     public camera::MetadataOutputObjectsDelegate {
  public:
    FaceDetectTestViewController() = default;
    ~FaceDetectTestViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // A device without the camera says so once the screen is on view.
    void viewDidAppear(bool animated) override;
    void setupView();
    void initString();
    void drawCamera();
    bool checkPermission();
    void showPermissionAlert();
    // The camera on the side the check type names, exactly; null when there is none.
    std::shared_ptr<camera::CaptureDevice> getCamera();
    bool startVideoCapture();
    void stopWaiting();
    void startCountDown();
    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;
    void captureOutput_didOutputMetadataObjects_fromConnection(
        camera::MetadataOutput& output, const std::vector<camera::MetadataFaceObject>& objects,
        const camera::CaptureConnection& connection) override;
    void initializationFailed();
    void stopCapture();
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    const std::string& prefix() const { return prefix_; }
    const std::shared_ptr<ui::View>& cameraView() const { return cameraView_; }
    bool isWaiting() const { return isWaiting_; }
    bool isCapturing() const { return avCaptureSession_ != nullptr; }

  protected:
    // A face before the camera of its side.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void cameraMissing();
    bool missing_ = false;

    std::string prefix_;
    TestStrings strDict_;
    std::shared_ptr<camera::CaptureDevice> avCaptureDevice_;
    std::shared_ptr<camera::CaptureSession> avCaptureSession_;
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    std::atomic<bool> firstFrame_{false};  // shared with the capture queue
    bool isWaiting_ = true;
    bool isTriggered_ = false;
    bool setUp_ = false;
    os::TimerSlot stopWaitingTimer_;
    os::TimerSlot startCountDownTimer_;
    std::shared_ptr<ui::View> cameraView_;
};
