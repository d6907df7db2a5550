#pragma once
// What is wrong with a worn device's parts: the profile's `faults` section, keyed by part. Only the
// simulated components read it; the app finds a fault by measuring, as on a phone.
//
//   "faults": {"speaker": {"distortion": 0.7}, "bottomMicrophone": {"gainDb": -14},
//              "receiver": {"dead": true}, "vibrator": {"dead": true}}
//
// A part is a component's profile name ("speaker", "frontMicrophone", "accelerometer", ...) or one
// of the plugged accessories' parts: "earphone" (the headset's outputs) and "headsetMicrophone".
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "os/Value.h"

namespace hw {

inline constexpr const char* kPartEarphone = "earphone";
inline constexpr const char* kPartHeadsetMicrophone = "headsetMicrophone";
// Buttons and power: one volume button alone ("volumeButtons" is both), and the charger in use
// (weak: charges slowly).
inline constexpr const char* kPartVolumeUpButton = "volumeUpButton";
inline constexpr const char* kPartVolumeDownButton = "volumeDownButton";
inline constexpr const char* kPartCharger = "charger";

struct Fault {
    bool dead = false;      // gives nothing (a microphone: its own electrical noise only)
    double gainDb = 0;      // weak (negative) or hot (positive) against a healthy part
    double distortion = 0;  // 0 ... 1: a rattling speaker clips at (1 - distortion) of full level
    double noise = 0;       // extra noise in the part's own unit (a microphone: dB over its floor)
    bool stuck = false;     // a sensor that keeps reporting the value it had when the device loaded
    bool operator==(const Fault&) const = default;
    bool healthy() const { return *this == Fault{}; }
    // The part's amplitude factor: 0 when dead, else 10^(gainDb / 20).
    double gain() const;
};

class Faults {
  public:
    // Reads a `faults` object; throws ProfileError naming the field ("faults.speaker.gainDb").
    static Faults parse(const os::Value& json);
    static bool isPart(std::string_view name);

    Fault of(std::string_view part) const;
    void set(const std::string& part, const Fault& fault);
    void clear(const std::string& part);
    const std::map<std::string, Fault, std::less<>>& all() const { return faults_; }
    bool operator==(const Faults&) const = default;

  private:
    std::map<std::string, Fault, std::less<>> faults_;
};

}  // namespace hw
