#pragma once
// What is wrong with a worn device's parts: the profile's `faults` section, keyed by part. Only the
// simulated components read it; the app finds a fault by measuring, as on a phone.
//
//   "faults": {"speaker": {"distortion": 0.7}, "bottomMicrophone": {"gainDb": -14},
//              "receiver": {"dead": true}, "vibrator": {"dead": true}}
//
// A radio ("wifi", "cellular") is dead (no link) or slow: {"bandwidthKBps": 40} caps what it
// carries, whatever the network offers.
//
// A part is a component's profile name ("speaker", "frontMicrophone", "accelerometer", ...) or one
// of the plugged accessories' parts: "earphone" (the headset's outputs) and "headsetMicrophone".
//
// The display and the touch panel fail in places: "display": {"pixels": [[x, y], [x, y, r, g, b]]}
// (screen pixels that stay black, or stuck at a colour of 0 to 255 per channel) and
// "touch": {"zones": [[x, y, width, height]]} (areas in points where no touch is felt). A display
// that is "stuck" has a backlight that keeps the brightness it had when the device loaded.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Value.h"

namespace hw {

inline constexpr const char* kPartEarphone = "earphone";
inline constexpr const char* kPartHeadsetMicrophone = "headsetMicrophone";
// Buttons and power: one volume button alone ("volumeButtons" is both), and the charger in use
// (weak: charges slowly).
inline constexpr const char* kPartVolumeUpButton = "volumeUpButton";
inline constexpr const char* kPartVolumeDownButton = "volumeDownButton";
inline constexpr const char* kPartCharger = "charger";

// A dead or stuck pixel of the display, in screen pixels.
struct FaultPixel {
    int x = 0, y = 0;
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const FaultPixel&) const = default;
};
// An area of the touch panel that feels nothing, in points.
struct FaultZone {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FaultZone&) const = default;
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct Fault {
    bool dead = false;      // gives nothing (a microphone: its own electrical noise only)
    double gainDb = 0;      // weak (negative) or hot (positive) against a healthy part
    double distortion = 0;  // 0 ... 1: a rattling speaker clips at (1 - distortion) of full level
    double noise = 0;       // extra noise in the part's own unit (a microphone: dB over its floor)
    std::vector<FaultPixel> pixels = {};  // "display"
    std::vector<FaultZone> zones = {};    // "touch"
    bool stuck = false;  // a sensor that keeps reporting the value it had when the device loaded
    double bandwidthKBps = 0;  // "wifi", "cellular": a slow radio carries at most this (0: no cap)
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
    // A part whose fault the simulated device shows (a dead Wi-Fi radio: no link, no traffic).
    static bool isSimulated(std::string_view name);

    Fault of(std::string_view part) const;
    void set(const std::string& part, const Fault& fault);
    void clear(const std::string& part);
    const std::map<std::string, Fault, std::less<>>& all() const { return faults_; }
    bool operator==(const Faults&) const = default;

  private:
    std::map<std::string, Fault, std::less<>> faults_;
};

}  // namespace hw
