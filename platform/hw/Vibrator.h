#pragma once
// The vibration motor: the vibration system sound and the haptic taps. Each request is recorded;
// a working motor shakes the accelerometer while it runs. The "vibrator" fault makes it weak or
// dead (a dead motor is still asked, and shakes nothing).
#include <mutex>
#include <vector>

#include "hw/Device.h"

namespace hw {

class Vibrator : public DeviceService {
  public:
    // A full vibration (the system sound) and a haptic tap of strength 1.
    static constexpr double kVibrationSeconds = 0.4;
    static constexpr double kVibrationG = 0.3;
    static constexpr double kTapSeconds = 0.04;
    static constexpr double kTapG = 0.15;

    explicit Vibrator(Device& device);
    void load(const Profile& profile) override;

    void vibrate(double duration = kVibrationSeconds);
    // `intensity` 0 ... 1 (light, medium, heavy taps ask for less or more).
    void impact(double intensity);

    struct Event {
        double at = 0;        // clock time
        double duration = 0;  // seconds
        double strength = 0;  // g asked for
    };
    std::vector<Event> events() const;

  private:
    void run(double duration, double strength);
    Device& device_;
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace hw
