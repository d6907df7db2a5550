#pragma once
// A capture session joins one camera input to its outputs. While it runs, a repeating timer of the
// main run loop paces frames at the camera's frame interval on the clock: each frame is drawn from
// the scene (Cairo), the video output hands it to its delegate on the delegate's queue, the
// metadata output reports the faces in it, and the depth output a float depth map. A delegate
// still busy with the last frame misses the next one when the output discards late frames.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraSystem.h"
#include "camera/CaptureDevice.h"
#include "camera/PixelBuffer.h"
#include "gfx/Image.h"
#include "os/Queue.h"
#include "os/Timer.h"

namespace camera {

class CaptureSession;
class CaptureOutput;

// Joins an output to the session's input.
class CaptureConnection {
  public:
    bool isEnabled() const { return true; }
    bool isActive() const { return true; }
};

class CaptureOutput : public std::enable_shared_from_this<CaptureOutput> {
  public:
    virtual ~CaptureOutput() = default;
    CaptureSession* session() const { return session_; }

  protected:
    friend class CaptureSession;
    // Main, once per frame of a running session.
    virtual void frame(CaptureSession& session, double time) = 0;
    CaptureSession* session_ = nullptr;  // set while added
    CaptureConnection connection_;
};

class VideoDataOutput;
class VideoDataOutputSampleBufferDelegate {
  public:
    virtual ~VideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutput_didOutputSampleBuffer_fromConnection(
        VideoDataOutput& output, const SampleBuffer& sampleBuffer,
        const CaptureConnection& connection) = 0;
    virtual void captureOutput_didDropSampleBuffer_fromConnection(VideoDataOutput&,
                                                                  const SampleBuffer&,
                                                                  const CaptureConnection&) {}
};

class VideoDataOutput : public CaptureOutput {
  public:
    static std::shared_ptr<VideoDataOutput> create() { return std::make_shared<VideoDataOutput>(); }

    // Only 32-bit BGRA is offered; another format is refused (false).
    std::vector<uint32_t> availableVideoPixelFormatTypes() const { return {kPixelFormat32BGRA}; }
    bool setVideoPixelFormat(uint32_t format);
    uint32_t videoPixelFormat() const { return kPixelFormat32BGRA; }
    bool alwaysDiscardsLateVideoFrames() const;
    void setAlwaysDiscardsLateVideoFrames(bool discard);
    // The delegate (held weakly) is called on `queue`, one frame at a time.
    void setSampleBufferDelegate_queue(std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate,
                                       std::shared_ptr<os::Queue> queue);
    uint64_t framesDelivered() const;

  private:
    void frame(CaptureSession& session, double time) override;
    struct Shared;
    std::shared_ptr<Shared> shared_ = makeShared();
    static std::shared_ptr<Shared> makeShared();
    std::shared_ptr<os::Queue> queue_;  // under the shared part's lock; never in a block on it
};

// A face found in a frame: bounds normalised to the picture in the sensor's landscape axes.
struct MetadataFaceObject {
    std::string type = "face";
    int faceID = 0;
    double x = 0, y = 0, width = 0, height = 0;
    double time = 0;
};
inline constexpr const char* kMetadataObjectTypeFace = "face";

class MetadataOutput;
class MetadataOutputObjectsDelegate {
  public:
    virtual ~MetadataOutputObjectsDelegate() = default;
    virtual void captureOutput_didOutputMetadataObjects_fromConnection(
        MetadataOutput& output, const std::vector<MetadataFaceObject>& objects,
        const CaptureConnection& connection) = 0;
};

class MetadataOutput : public CaptureOutput {
  public:
    static std::shared_ptr<MetadataOutput> create() { return std::make_shared<MetadataOutput>(); }

    // Faces, once added to a session whose camera detects them; empty before.
    std::vector<std::string> availableMetadataObjectTypes() const;
    // Types it does not offer are refused (false, nothing changes).
    bool setMetadataObjectTypes(const std::vector<std::string>& types);
    std::vector<std::string> metadataObjectTypes() const;
    void setMetadataObjectsDelegate_queue(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                          std::shared_ptr<os::Queue> queue);

  private:
    void frame(CaptureSession& session, double time) override;
    mutable std::mutex mutex_;
    std::vector<std::string> types_;
    std::weak_ptr<MetadataOutputObjectsDelegate> delegate_;
    std::shared_ptr<os::Queue> queue_;
    bool reportedFaces_ = false;  // the last report held a face: a report without one follows
};

class DepthDataOutput;
class DepthDataOutputDelegate {
  public:
    virtual ~DepthDataOutputDelegate() = default;
    virtual void depthDataOutput_didOutputDepthData_timestamp_connection(
        DepthDataOutput& output, const DepthData& depthData, double timestamp,
        const CaptureConnection& connection) = 0;
    enum class DropReason { LateData = 1, OutOfBuffers = 2, Discontinuity = 3 };
    virtual void depthDataOutput_didDropDepthData_timestamp_connection_reason(
        DepthDataOutput&, const DepthData&, double, const CaptureConnection&, DropReason) {}
};

class DepthDataOutput : public CaptureOutput {
  public:
    static std::shared_ptr<DepthDataOutput> create() { return std::make_shared<DepthDataOutput>(); }

    bool isFilteringEnabled() const;
    void setFilteringEnabled(bool enabled);
    bool alwaysDiscardsLateDepthData() const;
    void setAlwaysDiscardsLateDepthData(bool discard);
    void setDelegate_callbackQueue(std::weak_ptr<DepthDataOutputDelegate> delegate,
                                   std::shared_ptr<os::Queue> queue);
    uint64_t framesDelivered() const;

  private:
    void frame(CaptureSession& session, double time) override;
    struct Shared;
    std::shared_ptr<Shared> shared_ = makeShared();
    static std::shared_ptr<Shared> makeShared();
    std::shared_ptr<os::Queue> queue_;  // under the shared part's lock; never in a block on it
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
  public:
    static std::shared_ptr<CaptureSession> create() { return std::make_shared<CaptureSession>(); }
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    bool canSetSessionPreset(SessionPreset preset) const;
    SessionPreset sessionPreset() const;
    void setSessionPreset(SessionPreset preset);

    // One camera input at a time.
    bool canAddInput(const std::shared_ptr<DeviceInput>& input) const;
    void addInput(const std::shared_ptr<DeviceInput>& input);
    void removeInput(const std::shared_ptr<DeviceInput>& input);
    std::vector<std::shared_ptr<DeviceInput>> inputs() const;
    // One output of each kind; depth only from a camera with a depth sensor.
    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

    void beginConfiguration();
    void commitConfiguration();
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The camera of its input, if any.
    std::shared_ptr<CaptureDevice> device() const;
    // The picture size of its preset.
    std::pair<int, int> frameSize() const;
    // The last frame drawn (for previews); null before the first.
    gfx::Image latestImage() const;
    uint64_t frameCount() const;

    // Internal, for the outputs: the current frame's pixels and its view.
    std::shared_ptr<const PixelBuffer> currentPixels() const;
    SceneView currentView() const;
    std::shared_ptr<const PixelBuffer> currentDepthMap();

  private:
    void tick();
    void schedule();
    void fitDevice();

    mutable std::mutex mutex_;
    SessionPreset preset_ = SessionPreset::High;
    std::shared_ptr<DeviceInput> input_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    int configuring_ = 0;
    bool running_ = false;
    uint64_t generation_ = 0;
    uint64_t frames_ = 0;
    os::TimerSlot pacer_;
    // The frame of the last view drawn, kept while the view stays the same.
    std::optional<SceneView> drawnView_;
    std::pair<int, int> drawnSize_;
    std::shared_ptr<const PixelBuffer> pixels_;
    gfx::Image image_;
    struct DepthKey {
        SceneView view;
        double holes = 0;
        Format format;
        double faceDepth = 0, backgroundDepth = 0;
        bool operator==(const DepthKey&) const = default;
    };
    std::optional<DepthKey> depthKey_;
    std::shared_ptr<const PixelBuffer> depthMap_;
};

// The picture size a preset gives.
std::pair<int, int> presetSize(SessionPreset preset);

}  // namespace camera
