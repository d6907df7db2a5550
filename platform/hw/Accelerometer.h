#pragma once
// The accelerometer's signal, in g, at any clock time: the device at rest (gravity) or as the
// profile's `motion.accelerometer` keys or a test move it, with a little sensor jitter, plus
// whatever shakes it (the vibration motor). The motion services sample it; the "accelerometer"
// fault scales it (dead: zero), adds jitter or sticks it.
#include <mutex>
#include <vector>

#include "hw/Device.h"
#include "hw/SensorSignal.h"

namespace hw {

using Acceleration = Vector3;

class Accelerometer : public DeviceService {
  public:
    explicit Accelerometer(Device& device);
    void load(const Profile& profile) override;

    bool isAvailable() const;           // the model has one
    Acceleration acceleration() const;  // now
    Acceleration accelerationAt(double time) const;

    // Held from now on (reached over `seconds` when given: the device is tilted slowly).
    void setRest(Acceleration gravity, double seconds = 0);
    // A buzz of `amplitude` g on every axis from clock time `start` for `duration` seconds.
    void shake(double start, double duration, double amplitude);
    // Stops moving: held where it is now (a tilt under way ends here).
    void holdStill();
    // Held in a hand from now on: the hand's tremor, `amplitude` g at about 9 Hz (0: laid down).
    void setHandTremor(double amplitude);

  private:
    struct Shake {
        double start, end, amplitude;
    };
    Device& device_;
    SensorSignal signal_;
    mutable std::mutex mutex_;
    std::vector<Shake> shakes_;
    double tremor_ = 0;
};

}  // namespace hw
