/*
 * Turns the sampler's records into a verdict. countRises() first measures the resting jitter, then
 * compares the motion before and after each onset and counts the rises that look like a running
 * motor. passes(), rowScore() and failureKey() read those counts and not the records.
 */
#include "framework/sampling/VibrationVerdict.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vibrationverdict {

std::optional<Jitter> restingJitter(const std::vector<Record>& records) {
    size_t still = 0;
    while (still < records.size() && records[still].marker != 1.0f) ++still;
    // Fewer than 20 records before the first onset give no jitter, and countRises() then returns
    // no rises and noisy false.
    if (still < kWindow) return std::nullopt;
    double sum = 0;
    for (size_t i = 0; i < still; ++i) sum += records[i].change;
    const double mean = sum / static_cast<double>(still);
    double squares = 0;
    for (size_t i = 0; i < still; ++i) {
        const double d = records[i].change - mean;
        squares += d * d;
    }
    return Jitter{mean, std::sqrt(squares / static_cast<double>(still))};
}

// A mean of 0.002 with a deviation of 0.001 gives 0.002 + 6 * 0.001 / 4.47, about 0.0033.
double clearOf(const Jitter& jitter) {
    return jitter.mean +
           kClearOfJitter * jitter.deviation / std::sqrt(static_cast<double>(kWindow));
}

Rises countRises(const std::vector<Record>& records, SampleUse use) {
    const bool oneTap = use == SampleUse::OneTap;
    Rises rises;
    const auto jitter = restingJitter(records);
    // Without the motor still first nothing tells its shaking from the sensor's own.
    if (!jitter) return rises;
    const double clear = clearOf(*jitter);
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i) {
        if (records[i].marker != 1.0f) continue;
        const bool whole = i >= kWindow && i + kWindow <= n;
        if (oneTap && !whole) continue;
        double before = 0, after = 0;
        // The start is held at 0: an onset at record 5 sums records 0 to 4.
        for (size_t j = i - std::min(i, kWindow); j < i; ++j) before += records[j].change;
        const size_t end = std::min(n, i + kWindow);
        for (size_t j = i; j < end; ++j) after += records[j].change;
        // Sums of 0.04 before and 0.20 after give 400 %. With no motion before, any motion after
        // counts as infinite, so it exceeds both limits.
        const double ratio = before > 0  ? (after - before) * 100 / before
                             : after > 0 ? std::numeric_limits<double>::infinity()
                                         : 0;
        const double window = static_cast<double>(kWindow);
        // Divides by the full 20 even for a window cut short at the edge, while the jitter test
        // below divides by the records really summed.
        const bool motor =
            oneTap ? after / window > kMinShake : (after - before) / window > kMinRise;
        const bool standsClear = after / static_cast<double>(end - i) > clear;
        if (motor && standsClear) {
            if (ratio > 300) ++rises.over300;
            if (ratio > 10) ++rises.over10;
        }
        // Together with the loop's own step, an onset at 100 resumes the search at 121.
        i += kWindow;
    }
    rises.noisy = jitter->mean > kNoisyJitter;
    return rises;
}

bool passes(const Rises& rises, SampleUse use) {
    // More than one rise: a single one may still be chance.
    if (use == SampleUse::OneTap) return rises.over10 > 1;
    return rises.over300 > 2 || rises.over10 > 3;
}

CheckScore rowScore(const Rises& rises) {
    if (passes(rises, SampleUse::Screen)) return CheckScorePassed;
    // Three or more rises above 300 % have already passed above, so two is the highest count left
    // here.
    return rises.over300 == 2 ? CheckScorePartlyPassed : CheckScoreFailed;
}

std::string failureKey(const Rises& rises) {
    return rises.noisy ? "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY"
                       : "LOCALIZE_ONETAP_FAIL_NO_VIBRATION";
}

}  // namespace vibrationverdict
