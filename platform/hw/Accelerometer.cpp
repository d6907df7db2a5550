#include "hw/Accelerometer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "os/Clock.h"

namespace hw {

namespace {

// Healthy jitter of a resting sensor, in g.
constexpr double kJitter = 0.002;
// A vibration motor spins at about this rate.
constexpr double kBuzzHz = 173;

// The same jitter for the same instant (to the microsecond), whoever asks.
double jitterAt(double time, uint64_t axis) {
    uint64_t x = static_cast<uint64_t>(std::llround(time * 1e6)) * 3 + axis;
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53) * 2 - 1;
}

}  // namespace

Accelerometer::Accelerometer(Device& device) : device_(device) {}

void Accelerometer::load(const Profile&) {
    std::lock_guard lock(mutex_);
    rest_ = {0, 0, -1};
    shakes_.clear();
}

Acceleration Accelerometer::acceleration() const {
    return accelerationAt(os::Clock::shared().now());
}

Acceleration Accelerometer::accelerationAt(double time) const {
    Fault fault = device_.fault("accelerometer");
    if (fault.dead || !device_.hasComponent(Component::Accelerometer)) return {};
    std::lock_guard lock(mutex_);
    double buzz = 0;
    for (const Shake& s : shakes_) {
        if (time >= s.start && time < s.end) buzz += s.amplitude;
    }
    const double jitter = kJitter + fault.noise;
    const double phase = 2 * std::numbers::pi * kBuzzHz * time;
    const double gain = fault.gain();
    return {gain * (rest_.x + jitter * jitterAt(time, 0) + buzz * std::sin(phase)),
            gain * (rest_.y + jitter * jitterAt(time, 1) + buzz * std::sin(phase + 2.1)),
            gain * (rest_.z + jitter * jitterAt(time, 2) + buzz * std::sin(phase + 4.2))};
}

void Accelerometer::setRest(Acceleration gravity) {
    std::lock_guard lock(mutex_);
    rest_ = gravity;
}

void Accelerometer::shake(double start, double duration, double amplitude) {
    if (!(duration > 0) || !(amplitude > 0)) return;
    std::lock_guard lock(mutex_);
    // Shakes long past cannot be sampled any more.
    std::erase_if(shakes_, [&](const Shake& s) { return s.end < start - 60; });
    shakes_.push_back({start, start + duration, amplitude});
}

}  // namespace hw
