/*
 * Computes a sensor's reading at a requested instant from stored keys and pulses, so sampling
 * changes no state and can be repeated. reset must supply the origin, seed and script before
 * readings mean anything for a device; setFrom and pulse then edit the timeline. Both sampling
 * methods go through cleanLocked, which expects mutex_ to be held, and measuredAt adds the fault
 * and the jitter on top.
 */
#include "hw/SensorSignal.h"

#include <algorithm>
#include <cmath>

namespace hw {

namespace {

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

double sensorJitter(double time, uint64_t stream, uint64_t seed) {
    // Each of the three is mixed in whole: one pass over a sum of them leaves draws a regular
    // step apart (a reading a second) alike.
    const auto tick = static_cast<uint64_t>(std::llround(time * 1e6));
    // The nesting order matters: swapping stream and seed would give other draws.
    const uint64_t x = mix(mix(mix(seed) ^ stream) ^ tick);
    // The top 53 bits fit a double exactly, so the result can reach -1 but stays below 1. For x =
    // 2^63 the shift gives 2^52, the division 0.5, and the result is 0.
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53) * 2 - 1;
}

uint64_t noiseSeed(const Profile& profile) {
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (const char c : profile.deviceIdentifier) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

SensorSignal::SensorSignal(Vector3 rest, double jitter, uint64_t stream)
    : jitter_(jitter), stream_(stream) {
    keys_.push_back({0, rest, false});
    stuck_ = rest;
}

void SensorSignal::reset(double origin, Vector3 rest, const std::vector<SensorKey>& keys,
                         uint64_t seed) {
    std::lock_guard lock(mutex_);
    seed_ = seed;
    keys_.clear();
    pulses_.clear();
    origin_ = origin;
    keys_.push_back({origin, rest, false});
    for (const SensorKey& k : keys) {
        keys_.push_back({origin + k.at, {k.x, k.y, k.z}, k.ramp});
    }
    // The sort is stable so that a scripted key at offset 0 stays behind the rest key and wins at
    // the origin; stuck_ below then takes the scripted value.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return a.at < b.at; });
    stuck_ = cleanLocked(origin);
}

double SensorSignal::origin() const {
    std::lock_guard lock(mutex_);
    return origin_;
}

void SensorSignal::setFrom(double time, Vector3 value, double rampSeconds) {
    std::lock_guard lock(mutex_);
    // What was scripted after this moment gives way to the new value.
    const Vector3 now = cleanLocked(time);
    keys_.erase(
        std::remove_if(keys_.begin() + 1, keys_.end(), [&](const Key& k) { return k.at >= time; }),
        keys_.end());
    // Two keys make the ramp: one pins the present value, the next is the target. From 0 to 4 over
    // 2 s starting at 10, a sample at 11 has f = 0.5 and reads 2.
    if (rampSeconds > 0) {
        keys_.push_back({time, now, false});
        keys_.push_back({time + rampSeconds, value, true});
    } else {
        keys_.push_back({time, value, false});
    }
}

void SensorSignal::pulse(double start, double duration, Vector3 value) {
    if (!(duration > 0)) return;
    std::lock_guard lock(mutex_);
    // Pulses long past cannot be sampled any more.
    std::erase_if(pulses_, [&](const Pulse& p) { return p.end < start - 60; });
    pulses_.push_back({start, start + duration, value});
}

Vector3 SensorSignal::cleanLocked(double time) const {
    // The last key at or before `time`, ramping toward the next when that one ramps.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](double t, const Key& k) { return t < k.at; });
    Vector3 v = next == keys_.begin() ? keys_.front().value : std::prev(next)->value;
    if (next != keys_.end() && next->ramp && next != keys_.begin()) {
        const Key& from = *std::prev(next);
        const double span = next->at - from.at;
        const double f = span > 0 ? (time - from.at) / span : 1;
        v = {from.value.x + (next->value.x - from.value.x) * f,
             from.value.y + (next->value.y - from.value.y) * f,
             from.value.z + (next->value.z - from.value.z) * f};
    }
    for (const Pulse& p : pulses_) {
        // The end is exclusive, so back-to-back pulses do not overlap; pulses that do overlap add
        // up.
        if (time >= p.start && time < p.end) {
            v.x += p.value.x;
            v.y += p.value.y;
            v.z += p.value.z;
        }
    }
    return v;
}

Vector3 SensorSignal::cleanAt(double time) const {
    std::lock_guard lock(mutex_);
    return cleanLocked(time);
}

Vector3 SensorSignal::measuredAt(double time, const Fault& fault) const {
    if (fault.dead) return {};
    std::lock_guard lock(mutex_);
    if (fault.stuck) return stuck_;
    const Vector3 v = cleanLocked(time);
    const double amplitude = jitter_ + fault.noise;
    const double gain = fault.gain();
    const double since = time - origin_;
    // Three stream numbers per sensor keep the axes independent: stream 2 uses 6, 7 and 8, stream
    // 3 starts at 9. The gain scales the jitter along with the signal.
    return {gain * (v.x + amplitude * sensorJitter(since, stream_ * 3, seed_)),
            gain * (v.y + amplitude * sensorJitter(since, stream_ * 3 + 1, seed_)),
            gain * (v.z + amplitude * sensorJitter(since, stream_ * 3 + 2, seed_))};
}

}  // namespace hw
