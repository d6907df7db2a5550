#pragma once
// World tracking with scene reconstruction: a session that, on a device with the depth scanner,
// grows a mesh of the surroundings over time as mesh anchors (vertices, normals, triangle faces in
// shared buffers). Frames come at 60 a second on the clock to the delegate on its queue (main
// unless set). Like the camera, it needs the camera permission: without an answer yet it asks and
// starts once allowed. Only this side reads the "lidar" fault: a dead scanner sees nothing, a weak
// one (gainDb) builds the mesh more slowly. The profile's `depth` section sets how fast it grows.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/Queue.h"
#include "os/Timer.h"

namespace ar {

enum class SceneReconstruction { None = 0, Mesh = 1, MeshWithClassification = 3 };
enum class EnvironmentTexturing { None = 0, Manual = 1, Automatic = 2 };

class WorldTrackingConfiguration {
  public:
    static bool isSupported();
    // Mesh reconstruction needs the depth scanner.
    static bool supportsSceneReconstruction(SceneReconstruction reconstruction);

    SceneReconstruction sceneReconstruction = SceneReconstruction::None;
    EnvironmentTexturing environmentTexturing = EnvironmentTexturing::None;
};

// Buffers shared, never copied, between the session and its readers.
using Buffer = std::shared_ptr<const std::vector<uint8_t>>;

enum class VertexFormat { Float3 };
struct GeometrySource {
    Buffer buffer;
    VertexFormat format = VertexFormat::Float3;
    int count = 0;
    int offset = 0;  // bytes
    int stride = 0;  // bytes
};
enum class PrimitiveType { Line = 0, Triangle = 1 };
struct GeometryElement {
    Buffer buffer;
    int count = 0;  // primitives
    int bytesPerIndex = 4;
    int indexCountPerPrimitive = 3;
    PrimitiveType primitiveType = PrimitiveType::Triangle;
};
struct MeshGeometry {
    GeometrySource vertices, normals;
    GeometryElement faces;
};

class Anchor {
  public:
    explicit Anchor(std::string identifier) : identifier_(std::move(identifier)) {}
    virtual ~Anchor() = default;
    const std::string& identifier() const { return identifier_; }

  private:
    std::string identifier_;
};

class MeshAnchor : public Anchor {
  public:
    MeshAnchor(std::string identifier, MeshGeometry geometry)
        : Anchor(std::move(identifier)), geometry_(std::move(geometry)) {}
    const MeshGeometry& geometry() const { return geometry_; }

  private:
    MeshGeometry geometry_;
};

class Frame {
  public:
    double timestamp = 0;
    std::vector<std::shared_ptr<const Anchor>> anchors;
};

class Session;
class SessionDelegate {
  public:
    virtual ~SessionDelegate() = default;
    virtual void session_didUpdateFrame(Session&, const Frame&) {}
    virtual void session_didAddAnchors(Session&,
                                       const std::vector<std::shared_ptr<const Anchor>>&) {}
    virtual void session_didUpdateAnchors(Session&,
                                          const std::vector<std::shared_ptr<const Anchor>>&) {}
    virtual void session_didFailWithError(Session&, int /*code*/) {}
};

// Error codes a session reports.
inline constexpr int kErrorUnsupportedConfiguration = 100;
inline constexpr int kErrorSensorUnavailable = 101;
inline constexpr int kErrorCameraUnauthorized = 103;

enum RunOptions : uint32_t { ResetTracking = 1 << 0, RemoveExistingAnchors = 1 << 1 };

class Session : public std::enable_shared_from_this<Session> {
  public:
    static std::shared_ptr<Session> create() { return std::make_shared<Session>(); }
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void setDelegate(std::weak_ptr<SessionDelegate> delegate);
    // Null: the main queue.
    void setDelegateQueue(std::shared_ptr<os::Queue> queue);

    void run(const WorldTrackingConfiguration& configuration, uint32_t options = 0);
    void pause();
    bool isRunning() const;
    // The latest frame; null before the first.
    std::shared_ptr<const Frame> currentFrame() const;

    static constexpr double kFrameInterval = 1.0 / 60;
    // A turn slower than this (rad/s, about 6 degrees a second) shows the scanner nothing new.
    static constexpr double kSweepingRate = 0.1;

  private:
    // Without an answer about the camera yet, the system asks; the session runs once answered.
    void askForCamera(const WorldTrackingConfiguration& configuration, uint32_t options);
    void tick();
    void deliver(std::function<void(SessionDelegate&, Session&)> call);
    std::vector<std::shared_ptr<const Anchor>> meshFor(int vertices);

    mutable std::mutex mutex_;
    std::weak_ptr<SessionDelegate> delegate_;
    std::shared_ptr<os::Queue> queue_;
    WorldTrackingConfiguration configuration_;
    double startDelay_ = 0, verticesPerSecond_ = 0;  // the profile's, read at each run
    int verticesPerAnchor_ = 1500, maxVertices_ = 0;
    bool running_ = false;
    double scanned_ = 0;  // seconds of sweeping so far (pauses excluded)
    int vertices_ = 0;
    std::vector<std::shared_ptr<const Anchor>> anchors_;
    std::shared_ptr<const Frame> frame_;
    uint64_t serial_ = 0;
    uint64_t awaitingCamera_ = 0;  // the run waiting for the camera answer (0: none)
    os::TimerSlot timer_;
};

}  // namespace ar
