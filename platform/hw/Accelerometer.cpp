#include "hw/Accelerometer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "os/Clock.h"

namespace hw {

namespace {

// Healthy jitter of a resting accelerometer, in g.
constexpr double kAccelerometerJitter = 0.002;
// A vibration motor spins at about this rate.
constexpr double kBuzzHz = 173;
constexpr Acceleration kFaceUp{0, 0, -1};
// A steady hand trembles at 8 to 12 Hz, a little differently along each axis.
constexpr double kTremorHz = 9.1;

}  // namespace

Accelerometer::Accelerometer(Device& device)
    : device_(device), signal_(kFaceUp, kAccelerometerJitter, 1) {}

void Accelerometer::load(const Profile& profile) {
    signal_.reset(os::Clock::shared().now(), kFaceUp, profile.motion.accelerometer,
                  noiseSeed(profile));
    std::lock_guard lock(mutex_);
    shakes_.clear();
    tremor_ = 0;
}

bool Accelerometer::isAvailable() const {
    return device_.hasComponent(Component::Accelerometer);
}

Acceleration Accelerometer::acceleration() const {
    return accelerationAt(os::Clock::shared().now());
}

Acceleration Accelerometer::accelerationAt(double time) const {
    Fault fault = device_.fault("accelerometer");
    if (fault.dead || !isAvailable()) return {};
    Acceleration a = signal_.measuredAt(time, fault);
    if (fault.stuck) return a;
    Acceleration buzz{};
    double tremor = 0;
    {
        std::lock_guard lock(mutex_);
        for (const Shake& s : shakes_) {
            if (time < s.start || time >= s.end) continue;
            // A motor spins up from rest when it starts: its phase counts from its own start, so
            // what a sampler sees of it does not hang on the clock's absolute reading.
            const double phase = 2 * std::numbers::pi * kBuzzHz * (time - s.start);
            buzz.x += s.amplitude * std::sin(phase);
            buzz.y += s.amplitude * std::sin(phase + 2.1);
            buzz.z += s.amplitude * std::sin(phase + 4.2);
        }
        tremor = tremor_;
    }
    const double gain = fault.gain();
    a.x += gain * buzz.x;
    a.y += gain * buzz.y;
    a.z += gain * buzz.z;
    if (tremor > 0) {
        // From the sensor's start, as its noise: see sensorJitter.
        const double hand = 2 * std::numbers::pi * kTremorHz * (time - signal_.origin());
        a.x += gain * tremor * std::sin(hand);
        a.y += gain * tremor * std::sin(1.07 * hand + 1.3);
        a.z += gain * tremor * 0.5 * std::sin(0.93 * hand + 2.6);
    }
    return a;
}

void Accelerometer::setRest(Acceleration gravity, double seconds) {
    signal_.setFrom(os::Clock::shared().now(), gravity, seconds);
}

void Accelerometer::shake(double start, double duration, double amplitude) {
    if (!(duration > 0) || !(amplitude > 0)) return;
    std::lock_guard lock(mutex_);
    // Shakes long past cannot be sampled any more.
    std::erase_if(shakes_, [&](const Shake& s) { return s.end < start - 60; });
    shakes_.push_back({start, start + duration, amplitude});
}

void Accelerometer::holdStill() {
    const double now = os::Clock::shared().now();
    signal_.setFrom(now, signal_.cleanAt(now));
}

void Accelerometer::setHandTremor(double amplitude) {
    std::lock_guard lock(mutex_);
    tremor_ = std::max(0.0, amplitude);
}

}  // namespace hw
