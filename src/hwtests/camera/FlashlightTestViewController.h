#pragma once
// The flashlight test of the check list: the back camera films while the torch is switched off,
// on, off and on every other half second; each frame measured half a second after a switch must
// be darker or brighter than the one before, and two such changes pass. A device without a torch
// has nothing to test.
#include <atomic>
#include <cstdint>
#include <memory>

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

class FlashlightTestViewController : public TestViewController,
                                     public camera::VideoDataOutputSampleBufferDelegate {
  public:
    // Brightness changes that followed the torch needed to pass: two of the three comparisons.
    static constexpr int32_t kNeededPasses = 2;
    static constexpr bool passes(int32_t passCount) { return passCount >= kNeededPasses; }

    FlashlightTestViewController() = default;
    ~FlashlightTestViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void initString();
    bool checkPermission();
    void showPermissionAlert();
    void startPressed();
    void nextStage();
    void endPressed();
    void startCapture();
    std::shared_ptr<camera::CaptureDevice> getFrontCamera();
    bool startVideoCapture();
    void setTorchOnOff();
    void setTorchOff();
    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;
    void initializationFailed();
    void stopCapture();
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    int32_t stage() const { return stage_; }
    int32_t passCnt() const { return passCnt_.load(); }
    int32_t brightValue() const { return brightValue_.load(); }
    bool isCapturing() const { return avCaptureSession_ != nullptr; }

  private:
    TestStrings strDict_;
    int32_t stage_ = -1;
    int32_t counter_ = 0;
    bool stopped_ = false;  // a stopped test switches and films nothing more
    bool appeared_ = false;
    bool refusalPending_ = false;  // the camera was refused before the screen showed
    bool permissionAlertShown_ = false;
    std::shared_ptr<ui::View> localView_;
    std::shared_ptr<camera::CaptureDevice> avCaptureDevice_;
    std::shared_ptr<camera::CaptureSession> avCaptureSession_;
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    os::TimerSlot flashTimer_;
    // Shared with the capture queue.
    std::atomic<bool> isFlashOn_{true};
    std::atomic<bool> isNeedCapture_{false};
    std::atomic<int32_t> brightValue_{-1};
    std::atomic<int32_t> passCnt_{0};
};
