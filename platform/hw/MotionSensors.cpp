/*
 * Simulates the gyroscope, magnetometer and barometer, each as a signal over clock time. Loading a
 * profile resets the signal with its keys and noise seed, the setters change it from the present
 * moment on, and measured readings add the fault the device currently has for that part. Clean
 * readings leave the fault out.
 */
#include "hw/MotionSensors.h"

#include <cmath>
#include <numbers>

#include "os/Clock.h"

namespace hw {

namespace {

constexpr double kGyroJitter = 0.005;      // rad/s
constexpr double kHeadingJitter = 0.2;     // degrees
constexpr double kPressureJitter = 0.002;  // kPa
constexpr double kHorizontalField = 25;    // microtesla
constexpr double kVerticalField = -40;

double clockNow() {
    return os::Clock::shared().now();
}

// Finds the value a signal rests at from the start. Keys at 5, -2 and 0 give the one at 0, since
// the last match in list order wins, not the latest time.
Vector3 firstKeyOr(const std::vector<SensorKey>& keys, Vector3 fallback) {
    for (const SensorKey& k : keys) {
        if (k.at <= 0) fallback = {k.x, k.y, k.z};
    }
    return fallback;
}

}  // namespace

// ---- Gyroscope ----

Gyroscope::Gyroscope(Device& device) : device_(device), signal_({}, kGyroJitter, 2) {}

void Gyroscope::load(const Profile& profile) {
    signal_.reset(clockNow(), {}, profile.motion.gyroscope, noiseSeed(profile));
}

bool Gyroscope::isAvailable() const {
    return device_.hasComponent(Component::Gyroscope);
}

Vector3 Gyroscope::rotationRateAt(double time) const {
    if (!isAvailable()) return {};
    return signal_.measuredAt(time, device_.fault("gyroscope"));
}

// The true rotation, given even when the device has no gyroscope.
Vector3 Gyroscope::turningAt(double time) const {
    return signal_.cleanAt(time);
}

void Gyroscope::setRate(Vector3 rate) {
    signal_.setFrom(clockNow(), rate);
}

void Gyroscope::rotate(Vector3 rate, double seconds) {
    signal_.pulse(clockNow(), seconds, rate);
}

// Shakes to and fro about z in slices of 1/30 s with alternating sign, so two full slices cancel
// out. The last is cut to fit: 0.05 s gives 0.033 s at peak and 0.017 s at -peak.
void Gyroscope::twist(double peak, double seconds) {
    constexpr double kStep = 1.0 / 30;
    const double now = clockNow();
    int i = 0;
    for (double t = 0; t < seconds; t += kStep, ++i) {
        signal_.pulse(now + t, std::min(kStep, seconds - t), {0, 0, i % 2 ? -peak : peak});
    }
}

// ---- Magnetometer ----

Magnetometer::Magnetometer(Device& device) : device_(device), signal_({}, kHeadingJitter, 3) {}

void Magnetometer::load(const Profile& profile) {
    signal_.reset(clockNow(), firstKeyOr(profile.motion.heading, {}), profile.motion.heading,
                  noiseSeed(profile));
    declination_ = profile.motion.declination;
}

bool Magnetometer::isAvailable() const {
    return device_.hasComponent(Component::Magnetometer) && !device_.fault("magnetometer").dead;
}

double Magnetometer::magneticHeadingAt(double time) const {
    Fault fault = device_.fault("magnetometer");
    fault.gainDb = 0;  // a weak sensor still points the same way
    // The signal is not kept within a circle, so it is wrapped here: 725 reads as 5 and -10 as
    // 350.
    double h = std::fmod(signal_.measuredAt(time, fault).x, 360.0);
    return h < 0 ? h + 360.0 : h;
}

double Magnetometer::declination() const {
    return declination_;
}

// The fixed field as seen from the turned device: heading 0 gives (25, 0, -40), heading 90 about
// (0, -25, -40). Here the gain does count, so 0.5 halves all three.
Vector3 Magnetometer::fieldAt(double time) const {
    const Fault fault = device_.fault("magnetometer");
    if (!isAvailable()) return {};
    const double h = magneticHeadingAt(time) * std::numbers::pi / 180;
    const double g = fault.gain();
    return {g * kHorizontalField * std::cos(h), -g * kHorizontalField * std::sin(h),
            g * kVerticalField};
}

void Magnetometer::setHeading(double degrees) {
    signal_.setFrom(clockNow(), {degrees, 0, 0});
}

void Magnetometer::turn(double degrees, double seconds) {
    const double now = clockNow();
    // Starts from the clean heading, so jitter doesn't build up over repeated turns. The target
    // stays unwrapped: 350 plus 20 aims at 370, which reads as 10.
    const double from = signal_.cleanAt(now).x;
    signal_.setFrom(now, {from + degrees, 0, 0}, seconds);
}

// ---- Barometer ----

Barometer::Barometer(Device& device)
    : device_(device), signal_({kSeaLevel, 0, 0}, kPressureJitter, 4) {}

void Barometer::load(const Profile& profile) {
    signal_.reset(clockNow(), firstKeyOr(profile.motion.pressure, {kSeaLevel, 0, 0}),
                  profile.motion.pressure, noiseSeed(profile));
}

bool Barometer::isAvailable() const {
    return device_.hasComponent(Component::Barometer);
}

// A dead barometer still counts as available but gives no answers; pressureAt() checks neither.
bool Barometer::answers() const {
    return isAvailable() && !device_.fault("barometer").dead;
}

double Barometer::pressureAt(double time) const {
    return signal_.measuredAt(time, device_.fault("barometer")).x;
}

void Barometer::setPressure(double kPa, double seconds) {
    signal_.setFrom(clockNow(), {kPa, 0, 0}, seconds);
}

// Positive for a climb: from 101.325 down to 100 kPa is about 111 m. The negated comparisons also
// turn NaN into 0.
double altitudeChange(double reference, double pressure) {
    if (!(reference > 0) || !(pressure > 0)) return 0;
    return 44330.0 * (1.0 - std::pow(pressure / reference, 1.0 / 5.255));
}

}  // namespace hw
