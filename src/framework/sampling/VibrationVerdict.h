#pragma once
// The vibrator's verdict on the sampler's records, for the one-tap check and the vibrator screen.
// Both judge each vibration's onset by the motion of the 20 records from it against the 20
// before, and search the 20 records after an onset for no other. A rise counts only when the
// motion shows a running motor too: on a still phone with a dead motor the ratio of two sums of
// sensor jitter alone would count by chance. The one-tap check (two vibrations) judges only
// onsets with both windows whole, wants a mean change above 0.01 g after the onset, and passes
// on one rise above 10 %. The screen (five vibrations) judges shorter windows at the edges too,
// wants the mean change to grow by more than 0.02 g, and passes on more than two rises above
// 300 % or more than three above 10 %.
#include <cstddef>
#include <vector>

#include "core/CheckTypes.h"
#include "framework/sampling/SampleUse.h"
#include "framework/sampling/VibrationSampler.h"

namespace vibrationverdict {

using Record = VibrationSampler::Record;

inline constexpr size_t kWindow = 20;
// One-tap: the least mean change per record (g) after an onset. A resting sensor's jitter wanders
// by more than 10 % from one window to the next and would pass a dead motor about half the time.
inline constexpr double kMinShake = 0.01;
// Screen: the least growth of the mean change per record (g) that a running motor gives.
inline constexpr double kMinRise = 0.02;

// Onsets whose motion rose by more than 300 % and by more than 10 % (a rise above 300 % counts in
// both).
struct Rises {
    int over300 = 0;
    int over10 = 0;
};
Rises countRises(const std::vector<Record>& records, SampleUse use);
bool passes(const Rises& rises, SampleUse use);
// The screen's result row: 100 when it passes, 60 for exactly two rises above 300 %, else 0.
CheckScore rowScore(const Rises& rises);

}  // namespace vibrationverdict
