#pragma once
// What a motion sensor measures over clock time: a value held between scripted keys (or ramping
// to one), with pulses added on top, and what the part's fault makes of it (dead: nothing, stuck:
// the value it had when the device loaded, weak or hot: scaled, noisy: more jitter). The jitter is
// a draw of its own for each instant, so every reader of one instant sees the same sample and a
// reading a moment later draws afresh.
#include <cstdint>
#include <mutex>
#include <vector>

#include "hw/Faults.h"
#include "hw/Profile.h"

namespace hw {

struct Vector3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

// Uniform in -1 ... 1: one draw for each instant (to the microsecond), stream and device seed,
// independent of the draws at every other instant. Sensors key it on their time since they
// started, as a part's own timestamps count: a run's clock starts at the launch's wall time, and
// the same run launched a moment later must read the same.
double sensorJitter(double time, uint64_t stream, uint64_t seed);
// The seed of a device's sensor noise: its identifier, so each device jitters in its own way and
// the same device the same way in every run.
uint64_t noiseSeed(const Profile& profile);

class SensorSignal {
  public:
    // `jitter`: a healthy part's noise amplitude; `stream` keeps sensors' jitter apart.
    SensorSignal(Vector3 rest, double jitter, uint64_t stream);

    // Starts over at `origin` (clock time) holding `rest`, then the keys (their `at` counts from
    // `origin`); the jitter is drawn from `seed`.
    void reset(double origin, Vector3 rest, const std::vector<SensorKey>& keys, uint64_t seed);
    // The clock time the signal last started over at.
    double origin() const;
    // From `time` on: `value`, reached linearly over `rampSeconds` (0: at once).
    void setFrom(double time, Vector3 value, double rampSeconds = 0);
    // Adds `value` from `start` for `duration` seconds.
    void pulse(double start, double duration, Vector3 value);

    // Without fault or jitter.
    Vector3 cleanAt(double time) const;
    // As the part reports it: the fault's noise adds to the healthy jitter.
    Vector3 measuredAt(double time, const Fault& fault) const;

  private:
    struct Key {
        double at;
        Vector3 value;
        bool ramp;
    };
    struct Pulse {
        double start, end;
        Vector3 value;
    };
    Vector3 cleanLocked(double time) const;

    mutable std::mutex mutex_;
    double jitter_;
    uint64_t stream_;
    uint64_t seed_ = 0;
    double origin_ = 0;      // the jitter's time counts from here
    std::vector<Key> keys_;  // by time; the first is the rest value at the origin
    std::vector<Pulse> pulses_;
    Vector3 stuck_;
};

}  // namespace hw
