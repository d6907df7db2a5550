#pragma once
// The device's cameras as one service of the simulated device: which cameras it has (from the
// profile's `cameras` list, else one per camera component), the camera permission with its
// scripted answer, the torch, and the scene in front of each side of the phone. Frames are drawn
// from the scene; only this side reads the `faults`: a dead camera sees black, a stuck one keeps
// the picture it had when the device loaded, a dead torch gives
// no light, a weak one (gainDb) less, and holes (the depth part's `noise`, in percent) riddle the
// depth maps.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraTypes.h"
#include "hw/Device.h"
#include "hw/Timeline.h"

namespace camera {

class CaptureDevice;

struct Scene {
    double brightness = 0.25;      // 0 ... 1, luma in the scene's own light
    double torchReflection = 0.5;  // share of the full torch's light that comes back
    std::optional<hw::Profile::CameraFace> face;
    double faceDepth = 0.35;       // metres
    double backgroundDepth = 1.2;  // metres
};

// What a camera sees at one moment, as frames are drawn from it.
struct SceneView {
    double brightness = 0;  // luma 0 ... 1, torch and faults included
    std::optional<hw::Profile::CameraFace> face;
    bool dark = false;  // the camera is dead: black frames, no faces
    // The sensor's share of the light it should record (1 when sound, less when weak): what the
    // picture shows of a face comes through the same sensor as the room.
    double sensitivity = 1;
    bool operator==(const SceneView&) const = default;
};

class CameraSystem : public hw::DeviceService {
  public:
    static CameraSystem& shared();  // the current device's
    explicit CameraSystem(hw::Device& device);
    ~CameraSystem() override;
    void load(const hw::Profile& profile) override;

    // The cameras, in the profile's order.
    std::vector<std::shared_ptr<CaptureDevice>> devices() const;

    // Permission for video.
    AuthorizationStatus authorizationStatus() const;
    void setAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to the prompts from now on (nullopt: they leave it up). A prompt
    // already up and left unanswered gets this answer after the answer delay.
    void setAuthorizationAnswer(std::optional<bool> granted);
    int accessRequests() const;
    // Prompts when undetermined; `completion` gets the answer on a background queue.
    void requestAccess(std::function<void(bool)> completion);
    // The prompt is up and its answer has not come.
    bool isPromptShown() const;
    // The person taps Allow or Don't Allow on the prompt now; false when no prompt is up.
    bool answerPrompt(bool granted);

    // The scene before the front or the back of the device.
    Scene scene(Position position) const;
    void setScene(Position position, const Scene& scene);
    void setFace(Position position, std::optional<hw::Profile::CameraFace> face);
    void setBrightness(Position position, double brightness);

    // The torch (one, beside the back cameras).
    bool hasTorch() const;
    TorchMode torchMode() const;
    float torchLevel() const;  // as set
    void setTorch(TorchMode mode, float level);
    // The light the torch gives now: its level, 0 when off or dead, weaker when worn.
    double torchOutput() const;

    // What a camera of `part` on `position` sees now.
    SceneView view(Position position, const std::string& part) const;
    // Holes of the depth maps now, 0 ... 1 (1: the depth part is dead).
    double depthHoles() const;

  private:
    // The scripted or standing answer comes after `delay`.
    void scheduleAnswerLocked(double delay);
    // The prompt goes with this answer: every caller that waits hears it.
    void closePrompt(bool granted);

    hw::Device& device_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CaptureDevice>> devices_;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    std::optional<bool> answer_ = true;
    double answerDelay_ = 0.5;
    bool prompting_ = false;
    int requests_ = 0;
    std::vector<std::function<void(bool)>> waiting_;
    Scene front_, back_;
    Scene loadedFront_, loadedBack_;  // what a frozen (stuck) camera keeps showing
    TorchMode torchMode_ = TorchMode::Off;
    float torchLevel_ = 0;
    hw::Timeline timeline_;
};

}  // namespace camera
