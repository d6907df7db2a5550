#pragma once
// The vibrator's verdict on the sampler's records, for the one-tap check and the vibrator screen.
// Both judge each vibration's onset by the motion of the 20 records from it against the 20
// before, and search the 20 records after an onset for no other. A rise counts only when the
// motion shows a running motor too, and only when it stands clear of the sensor's own jitter,
// measured on the records before the first onset, while the motor is still: on a still phone with
// a dead motor the ratio of two sums of jitter alone would count by chance, the noisier the sensor
// the more often. The one-tap check (two vibrations) judges only onsets with both windows whole,
// wants a mean change above 0.01 g after the onset, and passes on both rising above 10 %. The
// screen (five vibrations) judges shorter windows at the edges too, wants the mean change to grow
// by more than 0.02 g, and passes on more than two rises above 300 % or more than three above
// 10 %. Where no rise was clear, a sensor whose resting jitter alone is large cannot tell a dead
// motor from a running one, and the verdict says so.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/CheckTypes.h"
#include "framework/sampling/SampleUse.h"
#include "framework/sampling/VibrationSampler.h"

namespace vibrationverdict {

using Record = VibrationSampler::Record;

inline constexpr size_t kWindow = 20;
// One-tap: the least mean change per record (g) after an onset.
inline constexpr double kMinShake = 0.01;
// Screen: the least growth of the mean change per record (g) that a running motor gives.
inline constexpr double kMinRise = 0.02;
// How many standard errors of the resting jitter a window's mean change must stand above the
// resting mean. Sums of jitter alone reach 5 now and then, never two of them in a run.
inline constexpr double kClearOfJitter = 6;
// A resting sensor whose mean change per record is above this (g) is too noisy to tell: a healthy
// one moves by some 0.002 g, a running motor by some 0.3 g.
inline constexpr double kNoisyJitter = 0.05;

// The sensor's own motion with the motor still: the mean and standard deviation of the change per
// record before the first onset. Fewer than a window of such records: unknown.
struct Jitter {
    double mean = 0;
    double deviation = 0;
};
std::optional<Jitter> restingJitter(const std::vector<Record>& records);
// The least mean change per record of a window that stands clear of `jitter`.
double clearOf(const Jitter& jitter);

// Onsets whose motion rose clear of the jitter, by more than 300 % and by more than 10 % (a rise
// above 300 % counts in both); and whether the resting sensor was too noisy to tell.
struct Rises {
    int over300 = 0;
    int over10 = 0;
    bool noisy = false;
};
Rises countRises(const std::vector<Record>& records, SampleUse use);
bool passes(const Rises& rises, SampleUse use);
// The screen's result row: 100 when it passes, 60 for exactly two rises above 300 %, else 0.
CheckScore rowScore(const Rises& rises);
// The string key of why it did not pass: the sensor was too noisy to tell, or no vibration was
// sensed.
std::string failureKey(const Rises& rises);

}  // namespace vibrationverdict
