#include "framework/sampling/VibrationVerdict.h"

#include <algorithm>
#include <limits>

namespace vibrationverdict {

Rises countRises(const std::vector<Record>& records, SampleUse use) {
    const bool oneTap = use == SampleUse::OneTap;
    Rises rises;
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i) {
        if (records[i].marker != 1.0f) continue;
        const bool whole = i >= kWindow && i + kWindow <= n;
        if (oneTap && !whole) continue;
        double before = 0, after = 0;
        for (size_t j = i - std::min(i, kWindow); j < i; ++j) before += records[j].change;
        for (size_t j = i; j < std::min(n, i + kWindow); ++j) after += records[j].change;
        const double ratio = before > 0  ? (after - before) * 100 / before
                             : after > 0 ? std::numeric_limits<double>::infinity()
                                         : 0;
        const double window = static_cast<double>(kWindow);
        const bool motor =
            oneTap ? after / window > kMinShake : (after - before) / window > kMinRise;
        if (motor) {
            if (ratio > 300) ++rises.over300;
            if (ratio > 10) ++rises.over10;
        }
        i += kWindow;
    }
    return rises;
}

bool passes(const Rises& rises, SampleUse use) {
    if (use == SampleUse::OneTap) return rises.over10 > 0;
    return rises.over300 > 2 || rises.over10 > 3;
}

CheckScore rowScore(const Rises& rises) {
    if (passes(rises, SampleUse::Screen)) return CheckScorePassed;
    return rises.over300 == 2 ? CheckScorePartlyPassed : CheckScoreFailed;
}

}  // namespace vibrationverdict
