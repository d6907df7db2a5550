#pragma once
// The accelerometer's signal, in g, at any clock time: the device at rest (gravity) with a little
// sensor jitter, plus whatever shakes it (the vibration motor). The motion services sample it;
// the "accelerometer" fault scales it (dead: zero) and adds jitter.
#include <mutex>
#include <vector>

#include "hw/Device.h"

namespace hw {

struct Acceleration {
    double x = 0, y = 0, z = 0;
};

class Accelerometer : public DeviceService {
  public:
    explicit Accelerometer(Device& device);
    void load(const Profile& profile) override;

    Acceleration acceleration() const;  // now
    Acceleration accelerationAt(double time) const;

    void setRest(Acceleration gravity);
    // A buzz of `amplitude` g on every axis from clock time `start` for `duration` seconds.
    void shake(double start, double duration, double amplitude);

  private:
    struct Shake {
        double start, end, amplitude;
    };
    Device& device_;
    mutable std::mutex mutex_;
    Acceleration rest_{0, 0, -1};
    std::vector<Shake> shakes_;
};

}  // namespace hw
