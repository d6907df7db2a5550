#pragma once
// The current audio route (output and input ports) and the system output volume. Route changes are
// posted on main; volume observers are told on the thread that changed the volume.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hw/Profile.h"

namespace hw {

class Device;

// Port types.
inline constexpr const char* kPortBuiltInSpeaker = "Speaker";
inline constexpr const char* kPortBuiltInReceiver = "Receiver";
inline constexpr const char* kPortHeadphones = "Headphones";
inline constexpr const char* kPortBluetoothA2DP = "BluetoothA2DPOutput";
inline constexpr const char* kPortBluetoothHFP = "BluetoothHFP";
inline constexpr const char* kPortLineOut = "LineOut";
inline constexpr const char* kPortBuiltInMic = "MicrophoneBuiltIn";
inline constexpr const char* kPortHeadsetMic = "MicrophoneWired";

inline constexpr const char* kAudioRouteChangeNotification =
    "AVAudioSessionRouteChangeNotification";

struct AudioPort {
    std::string type;
    std::string name;
    bool operator==(const AudioPort&) const = default;
};

class AudioRoute {
  public:
    using VolumeObserver = std::function<void(float)>;
    using Token = std::shared_ptr<void>;

    explicit AudioRoute(Device& device);
    void load(const Profile& profile);

    std::vector<AudioPort> outputs() const;
    std::vector<AudioPort> inputs() const;
    bool hasOutput(const std::string& type) const;
    void setRoute(std::vector<AudioPort> outputs, std::vector<AudioPort> inputs);
    // Headphones with a microphone plugged in (the route moves to them) or pulled out.
    void setHeadphonesPlugged(bool plugged);

    float outputVolume() const;
    // Clamped to 0 ... 1; observers hear of every change.
    void setOutputVolume(float volume);
    [[nodiscard]] Token addVolumeObserver(VolumeObserver observer);

  private:
    mutable std::mutex mutex_;
    std::vector<AudioPort> outputs_, inputs_;
    std::vector<AudioPort> builtInOutputs_, builtInInputs_;
    float volume_ = 0.5f;
    std::vector<std::weak_ptr<VolumeObserver>> observers_;
};

}  // namespace hw
