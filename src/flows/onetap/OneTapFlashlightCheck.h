#pragma once
// The one-tap flashlight check (18): the back camera films while the torch is switched on and off
// every half second; each of the four frames measured after a switch must be brighter (torch on)
// or darker (torch off) than the one before. The frames are measured on the capture queue.
#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/CaptureSession.h"
#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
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
                              public camera::VideoDataOutputSampleBufferDelegate,
                              public std::enable_shared_from_this<OneTapFlashlightCheck> {
  public:
    static constexpr double kTorchTick = 0.25;
    // After the camera prompt was answered the first tick is slower.
    static constexpr double kTorchTickAfterPrompt = 1.0;
    static constexpr int32_t kNeededPasses = 4;
    static constexpr int32_t kTicks = 8;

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
    void setTorchOnOff();
    void setTorchOff();
    void stopCapture();
    void stop();

    // Mean luma of every 5th pixel of every 5th row of a BGRA buffer, in whole numbers.
    static int32_t calculateBrightness(const camera::PixelBuffer& buffer);

    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;

    int32_t flashPassCnt() const { return flashPassCnt_.load(); }
    bool isCapturing() const { return avCaptureSession_ != nullptr; }

  private:
    OneTapCheckHost& host_;
    std::shared_ptr<ui::View> localView_;
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    std::shared_ptr<camera::CaptureSession> avCaptureSession_;
    std::shared_ptr<camera::CaptureDevice> avCaptureDevice_;
    os::TimerSlot flashTimer_;
    int32_t flashOnCnt_ = 0;
    // Shared with the capture queue.
    std::atomic<int32_t> flashPassCnt_{0};
    std::atomic<bool> isFlashOn_{false};
    std::atomic<bool> isNeedCapture_{false};
    std::atomic<int32_t> brightValue_{0};
    std::atomic<bool> firstFrame_{false};
};
