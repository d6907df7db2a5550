#pragma once
// The flashlight test of the check list: the back camera films while the torch is switched off,
// on, off and on every other half second, and the flashlight's verdict
// (framework/sampling/TorchVerdict.h) judges the frames measured half a second after each switch.
// A device without a torch has nothing to test.
#include <cstdint>
#include <memory>

#include "framework/TestViewController.h"
#include "framework/sampling/TorchSampler.h"
#include "framework/sampling/TorchVerdict.h"
#include "os/Timer.h"

namespace camera {
class CaptureDevice;
class VideoPreviewLayer;
}  // namespace camera
namespace ui {
class View;
}

class FlashlightTestViewController : public TestViewController {
  public:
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
    // One measured frame: it counts when its brightness followed the torch.
    void brightnessMeasured(int32_t brightness);
    void initializationFailed();
    void stopCapture();
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    int32_t stage() const { return stage_; }
    int32_t passCnt() const { return passCnt_; }
    int32_t brightValue() const { return brightValue_; }
    bool isCapturing() const { return sampler_->isRunning(); }

  private:
    TestStrings strDict_;
    int32_t stage_ = -1;
    int32_t counter_ = 0;
    bool stopped_ = false;  // a stopped test switches and films nothing more
    bool appeared_ = false;
    bool refusalPending_ = false;  // the camera was refused before the screen showed
    bool permissionAlertShown_ = false;
    bool cameraBlind_ = false;  // what the camera saw, kept once it stopped
    std::shared_ptr<ui::View> localView_;
    std::shared_ptr<TorchSampler> sampler_ = std::make_shared<TorchSampler>();
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    os::TimerSlot flashTimer_;
    bool isFlashOn_ = true;
    int32_t brightValue_ = torchverdict::firstReference(SampleUse::Screen);
    int32_t passCnt_ = 0;
};
