#pragma once
// The back camera filming the torch, shared by the one-tap flashlight check and the flashlight
// screens: the camera set up with its exposure locked (a brighter scene reads brighter), and on
// request the brightness of the next frame, handed to main. It keeps whether any measured frame
// showed light: a camera that gave only black frames, or none, could not watch the torch, which
// each user's verdict says instead of blaming the torch. Each user keeps its own timing, torch
// switching and verdict.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "camera/CaptureSession.h"

namespace camera {
class CaptureDevice;
}

class TorchSampler : public camera::VideoDataOutputSampleBufferDelegate,
                     public std::enable_shared_from_this<TorchSampler> {
  public:
    // Besides the locked exposure: focus and white balance locked where the camera can, else
    // automatic.
    struct Setup {
        bool lockFocus = false;
        bool lockWhiteBalance = false;
    };
    // One measured frame's brightness (frameBrightness), on main.
    using Measured = std::function<void(int32_t brightness)>;

    TorchSampler() = default;
    ~TorchSampler() override;
    TorchSampler(const TorchSampler&) = delete;
    TorchSampler& operator=(const TorchSampler&) = delete;

    // Films with the back camera; false (and nothing running) when there is none or it cannot
    // be filmed with.
    bool start(Setup setup, Measured measured);
    // The next frame is measured and handed over; a request while one is open is the same one.
    void measureNextFrame();
    // Asked for and not yet handed over.
    bool isMeasuring() const { return measuring_; }
    // Stops the camera; nothing is handed over after it. The torch is left as it is.
    void stop();
    bool isRunning() const { return session_ != nullptr; }

    const std::shared_ptr<camera::CaptureDevice>& device() const { return device_; }
    const std::shared_ptr<camera::CaptureSession>& session() const { return session_; }
    // Frames measured since the start.
    int32_t measurements() const { return measurements_; }
    // Whether a measured frame showed any light.
    bool sawLight() const { return sawLight_; }
    // Whether the camera could watch the torch: a measurement was asked for, and none of what
    // came back showed any light.
    bool cameraBlind() const { return asked_ && !sawLight_; }

    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;

  private:
    void handOver(int32_t brightness);

    std::shared_ptr<camera::CaptureDevice> device_;
    std::shared_ptr<camera::CaptureSession> session_;
    Measured measured_;
    bool measuring_ = false;  // main
    bool asked_ = false;
    bool sawLight_ = false;
    int32_t measurements_ = 0;
    std::atomic<bool> wanted_{false};  // shared with the capture queue
};
