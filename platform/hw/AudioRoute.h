#pragma once
// The current audio route (output and input ports) and the system output volume. Route changes are
// posted on main; volume observers are told on the thread that changed the volume.
//
// The route follows what is plugged in and the audio session's wishes (its Policy): a plugged
// headset takes the output and, unless the built-in microphone is preferred, the input. The
// built-in microphone has one data source per microphone the device has, by orientation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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

// Orientations of the built-in microphone's data sources.
inline constexpr const char* kOrientationTop = "Top";
inline constexpr const char* kOrientationBottom = "Bottom";
inline constexpr const char* kOrientationFront = "Front";
inline constexpr const char* kOrientationBack = "Back";

inline constexpr const char* kAudioRouteChangeNotification = "AudioSessionRouteChangeNotification";

struct AudioPort {
    AudioPort() = default;
    AudioPort(std::string type, std::string name, std::string dataSource = {})
        : type(std::move(type)), name(std::move(name)), dataSource(std::move(dataSource)) {}
    std::string type;
    std::string name;
    std::string dataSource;  // the built-in microphone's selected orientation; else empty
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
    // Headphones with a microphone plugged in (the route moves to them) or pulled out. A dead
    // "headphoneJack" on a model with the jack does not sense the plug.
    void setHeadphonesPlugged(bool plugged);
    bool headphonesPlugged() const;

    // What the audio session asks of the route.
    struct Policy {
        std::string output;  // kPortBuiltInSpeaker or kPortBuiltInReceiver; empty: the profile's
        std::string input;   // the preferred input's port type; empty: none
        std::string dataSource;  // the built-in microphone's preferred orientation; empty: none
        bool operator==(const Policy&) const = default;
    };
    void setPolicy(const Policy& policy);
    Policy policy() const;
    // The built-in microphone's data sources (orientations), bottom first.
    std::vector<std::string> dataSources() const;

    float outputVolume() const;
    // Clamped to 0 ... 1; observers hear of every change.
    void setOutputVolume(float volume);
    [[nodiscard]] Token addVolumeObserver(VolumeObserver observer);

    // Changes whenever the ports or the output volume may change: a part that reads them at every
    // block keeps what it found while this stays the same.
    uint64_t revision() const { return revision_.load(std::memory_order_acquire); }

  private:
    // Works out the route from the plugged state and the policy; true when it changed.
    bool recompute();

    Device& device_;
    mutable std::mutex mutex_;
    std::vector<AudioPort> outputs_, inputs_;
    std::vector<AudioPort> builtInOutputs_, builtInInputs_;
    std::vector<std::string> dataSources_;
    bool plugged_ = false;
    bool hasSpeaker_ = false, hasReceiver_ = false;
    Policy policy_;
    float volume_ = 0.5f;
    std::vector<std::weak_ptr<VolumeObserver>> observers_;
    std::atomic<uint64_t> revision_{0};  // bumped under mutex_
};

}  // namespace hw
