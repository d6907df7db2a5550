#pragma once
// The Face ID depth-camera test: the front depth camera runs with video, depth and face-metadata
// outputs; the test passes when, at one of its half-second checks, ten depth frames have shown
// valid depth inside a detected face (under 20 % of the face's grid points missing), and fails at
// the first check more than 5 s after the camera started. Its failure view says whether the depth
// camera could not be set up at all or gave no valid depth on the face.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CaptureSession.h"
#include "framework/ActionTestViewController.h"
#include "gfx/Image.h"
#include "os/Timer.h"

namespace os {
class Queue;
}
namespace ui {
class ImageView;
class Label;
}  // namespace ui

class FaceIDTestViewController : public ActionTestViewController,
                                 public camera::VideoDataOutputSampleBufferDelegate,
                                 public camera::DepthDataOutputDelegate,
                                 public camera::MetadataOutputObjectsDelegate {
  public:
    static constexpr uint64_t kValidFrames = 10;
    static constexpr double kCheckSeconds = 5.0;
    static constexpr float kMaxMissingOnFace = 20;  // percent
    static constexpr int kGrid = 5;

    // What one depth frame shows on the 5-point grid.
    struct DepthStats {
        int nanOnFace = 0, pointsOnFace = 0, nan = 0, points = 0;
        float percentNanOnFace = 0, percentNan = 0;
        bool onFace = false;
        bool valid() const { return onFace && percentNanOnFace < kMaxMissingOnFace; }
    };
    // `face`: the latest face box (normalised), zero when none.
    static DepthStats examineDepth(const camera::PixelBuffer& map, const gfx::Rect& face);

    FaceIDTestViewController();
    ~FaceIDTestViewController() override;

    bool checkPermission();
    void checkFaceIDByTrueDepthCamera();
    bool setupTrueDepthCamera();
    void checkDepthData();
    void failedToCheckDepthData();
    void initializationFailed();
    void stopCapture();
    void stopTest() override;

    // Video frames are not examined; the first one's pixel format goes to the console.
    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput& output, const camera::SampleBuffer& sampleBuffer,
        const camera::CaptureConnection& connection) override;
    void depthDataOutput_didDropDepthData_timestamp_connection_reason(
        camera::DepthDataOutput& output, const camera::DepthData& depthData, double timestamp,
        const camera::CaptureConnection& connection, DropReason reason) override;
    void depthDataOutput_didOutputDepthData_timestamp_connection(
        camera::DepthDataOutput& output, const camera::DepthData& depthData, double timestamp,
        const camera::CaptureConnection& connection) override;
    void captureOutput_didOutputMetadataObjects_fromConnection(
        camera::MetadataOutput& output, const std::vector<camera::MetadataFaceObject>& objects,
        const camera::CaptureConnection& connection) override;

    // The administrator's statistics of one depth frame: its four corner depths, then the
    // missing depth over the frame and on the face, and the counts so far.
    static std::string statisticsText(const camera::PixelBuffer& map, const DepthStats& stats,
                                      uint64_t frames, uint64_t validFrames);
    // The depth map as a grey picture turned to the portrait screen (nearer is darker; no depth
    // is black).
    static gfx::Image depthPicture(const camera::PixelBuffer& map);

    uint64_t depthDataCount() const;
    bool isCapturing() const { return avCaptureSession_ != nullptr; }
    const std::shared_ptr<ui::ImageView>& depthImageView() const { return depthImageView_; }
    const std::shared_ptr<ui::Label>& depthInfoTextView() const { return depthInfoTextView_; }
    const std::shared_ptr<ui::View>& faceSquareView() const { return faceSquareView_; }
    const std::shared_ptr<ui::View>& faceSquareViewOnDepth() const {
        return faceSquareViewOnDepth_;
    }
    const std::shared_ptr<ui::ImageView>& faceImageView() const { return faceImageView_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;

  private:
    // The camera was refused before: the alert that says so.
    void cameraDenied();
    void setupCameraPreviewView();

    // Administrators choose between the failure and staying on the screen.
    void offerAdministratorChoice();

    std::shared_ptr<ui::View> mainContainer_, cameraView_, faceSquareView_, faceSquareViewOnDepth_;
    std::shared_ptr<ui::ImageView> faceImageView_, depthImageView_;
    std::shared_ptr<ui::Label> depthInfoTextView_;
    gfx::Rect mainContainerFrame_;
    bool checksStarted_ = false;
    os::TimerSlot firstCheck_, depthDataTimer_;
    double dateWhileStartingCheckDepthData_ = 0;

    std::shared_ptr<camera::CaptureSession> avCaptureSession_;
    std::shared_ptr<camera::CaptureDevice> avCaptureDevice_;
    std::shared_ptr<os::Queue> frameQueue_;

    // Shared with the frame queue.
    mutable std::mutex barrierForDepthData_;
    uint64_t depthDataCount_ = 0, countOfValidFaceDepthData_ = 0;
    DepthStats latest_;
    bool isFaceDetected_ = false;
    gfx::Rect faceBounds_;  // under barrierForDepthData_ too
    std::atomic<bool> depthBusy_{false};
    // Read on the frame queue: the administrator's depth picture and statistics are shown.
    std::atomic<bool> showsDepth_{false};
    std::atomic<bool> pixelFormatLogged_{false};
    std::mutex depthImageLock_;
    gfx::Image depthImage_;  // under depthImageLock_
};
