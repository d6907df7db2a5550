/*
 * Sorts barometer samples into one reading and pairs it with a reason key. judge is the way in:
 * readingOf applies the tests in a fixed order and reasonFor turns the outcome into text for the
 * given use.
 */
#include "framework/sampling/PressureVerdict.h"

#include <algorithm>

#include "framework/sampling/PressureSampler.h"

namespace pressureverdict {

namespace {

// The order matters. Equal readings have a deviation of 0 and would pass if the spread were tested
// before the frozen check. On the screen, three equal readings therefore give NeedMore, until a
// differing one arrives or the fifth equal one makes them Frozen.
Reading readingOf(const std::vector<double>& samples, SampleUse use) {
    if (samples.size() < samplesNeeded(use)) return Reading::NeedMore;
    // Not a number is outside the range too.
    const bool physical = std::all_of(samples.begin(), samples.end(), [](double kPa) {
        return kPa >= kMinSurfacePressure && kPa <= kMaxSurfacePressure;
    });
    if (!physical) return Reading::Impossible;
    if (PressureSampler::frozen(samples))
        return samples.size() < kFrozenSamples ? Reading::NeedMore : Reading::Frozen;
    // Readings of 101.0, 101.2 and 101.4 deviate by about 0.16 and pass.
    return PressureSampler::populationDeviation(samples) < kMaxDeviation ? Reading::Passed
                                                                         : Reading::Spread;
}

// The keys are string literals, so the pointer in a Verdict stays valid however long it is kept.
const char* reasonFor(Reading reading, SampleUse use, size_t samples) {
    const bool oneTap = use == SampleUse::OneTap;
    switch (reading) {
        case Reading::Passed:
            return nullptr;
        case Reading::NeedMore:
            // A sensor that gave nothing did not give "too few".
            if (samples == 0) return "LOCALIZE_BAROMETERTEST_NO_READING";
            return oneTap ? "LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS"
                          : "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION";
        case Reading::Impossible:
            return "LOCALIZE_BAROMETER_IMPOSSIBLE";
        case Reading::Frozen:
            return "LOCALIZE_BAROMETER_FROZEN";
        case Reading::Spread:
            return "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION";
    }
    return nullptr;
}

}  // namespace

Verdict judge(const std::vector<double>& samples, SampleUse use) {
    const Reading reading = readingOf(samples, use);
    // NeedMore carries a reason as well, so a caller still sampling has to look at the reading,
    // not at whether a reason is set.
    return {reading, reasonFor(reading, use, samples.size())};
}

}  // namespace pressureverdict
