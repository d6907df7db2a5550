/*
 * Turns vibrations and taps into one kind of request, which run() logs and then passes to the
 * accelerometer as a shake.
 */
#include "hw/Vibrator.h"

#include <algorithm>

#include "hw/Accelerometer.h"
#include "os/Clock.h"

namespace hw {

Vibrator::Vibrator(Device& device) : device_(device) {}

void Vibrator::load(const Profile&) {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void Vibrator::vibrate(double duration) {
    run(duration, kVibrationG);
}

void Vibrator::impact(double intensity) {
    // An intensity of 0.5 asks for 0.15 * 0.5 = 0.075 g; 3 is treated as 1.
    run(kTapSeconds, kTapG * std::clamp(intensity, 0.0, 1.0));
}

// Logs before looking at the hardware, so a device with no motor still shows the request in
// events(). The lock is released before other services are called.
void Vibrator::run(double duration, double strength) {
    const double now = os::Clock::shared().now();
    {
        std::lock_guard lock(mutex_);
        events_.push_back({now, duration, strength});
    }
    if (!device_.hasComponent(Component::Vibrator)) return;
    const double felt = strength * device_.fault("vibrator").gain();
    if (felt > 0) device_.service<Accelerometer>().shake(now, duration, felt);
}

std::vector<Vibrator::Event> Vibrator::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace hw
