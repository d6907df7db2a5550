#pragma once
// The one-tap flashlight check (18): the back camera films while the torch is switched on and off
// every half second, and the flashlight's verdict (framework/sampling/TorchVerdict.h) judges the
// frames measured after each switch.
#include <cstdint>
#include <memory>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/sampling/TorchSampler.h"
#include "os/Timer.h"

namespace camera {
class CaptureDevice;
class PixelBuffer;
class VideoPreviewLayer;
}  // namespace camera
namespace ui {
class View;
}

class OneTapFlashlightCheck : public OneTapInlineCheck,
                              public std::enable_shared_from_this<OneTapFlashlightCheck> {
  public:
    static constexpr double kTorchTick = 0.25;
    // After the camera prompt was answered the first tick is slower.
    static constexpr double kTorchTickAfterPrompt = 1.0;

    explicit OneTapFlashlightCheck(OneTapCheckHost& host);
    ~OneTapFlashlightCheck() override;
    OneTapFlashlightCheck(const OneTapFlashlightCheck&) = delete;
    OneTapFlashlightCheck& operator=(const OneTapFlashlightCheck&) = delete;

    void start(CheckType type) override;
    void testFlashlight();
    // The torch ticks slower after the camera prompt.
    void cameraAccessGranted() override { startCaptureWithTick(kTorchTickAfterPrompt); }
    // Starts the capture and the torch tick once the camera permission is there.
    void startCaptureWithTick(double tick);
    bool startVideoCapture();
    static std::shared_ptr<camera::CaptureDevice> getCamera();
    // Whether any camera of the device has a torch; a model without one has nothing to test.
    static bool hasTorch();
    void setTorchOnOff();
    void setTorchOff();
    void stopCapture();
    void stop();

    // Mean luma of every 5th pixel of every 5th row of a BGRA buffer, in whole numbers.
    static int32_t calculateBrightness(const camera::PixelBuffer& buffer);
    // One measured frame: it counts when its brightness followed the torch.
    void brightnessMeasured(int32_t bright);

    int32_t flashPassCnt() const { return flashPassCnt_; }
    bool isCapturing() const { return sampler_->isRunning(); }

  private:
    OneTapCheckHost& host_;
    std::shared_ptr<ui::View> localView_;
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    std::shared_ptr<TorchSampler> sampler_ = std::make_shared<TorchSampler>();
    os::TimerSlot flashTimer_;
    int32_t flashOnCnt_ = 0;
    int32_t flashPassCnt_ = 0;
    bool isFlashOn_ = false;
    int32_t brightValue_ = 0;
};
