#pragma once
// The barometer's verdict on its samples, for the one-tap check and the barometer screen. The
// one-tap check judges once its sampling ends and needs five samples; the screen judges each new
// sample and decides at the third. For both, a reading that no air at the surface can give fails,
// five exactly equal readings come from a frozen part, and a spread of 0.2 kPa or more fails. A
// sensor that gave no reading at all is said to have given none.
#include <cstddef>
#include <vector>

#include "framework/sampling/SampleUse.h"

namespace pressureverdict {

inline constexpr double kMaxDeviation = 0.2;  // kPa
// Air pressure wherever a phone can be on the surface: the highest summits stay above about
// 33 kPa and the highest sea-level pressure recorded is below 109 kPa. A reading outside this
// range, however steady, comes from a broken sensor.
inline constexpr double kMinSurfacePressure = 30.0;   // kPa
inline constexpr double kMaxSurfacePressure = 110.0;  // kPa
// Equal samples that call the sensor frozen: fewer may be a healthy sensor repeating a rounded
// value.
inline constexpr size_t kFrozenSamples = 5;

// The samples a verdict needs.
constexpr size_t samplesNeeded(SampleUse use) {
    return use == SampleUse::OneTap ? 5 : 3;
}

enum class Reading { NeedMore, Passed, Impossible, Frozen, Spread };

struct Verdict {
    Reading reading;
    // The reason's text key; none for a pass.
    const char* reason;
    bool passed() const { return reading == Reading::Passed; }
};

// The verdict on the samples so far. NeedMore: the screen waits for more; a one-tap check whose
// sampling has ended with it fails for too few readings.
Verdict judge(const std::vector<double>& samples, SampleUse use);

}  // namespace pressureverdict
