/*
 * Decides whether a fix counts, by one rule for the screen and another for the one-tap check.
 */
#include "framework/sampling/GpsVerdict.h"

#include <cmath>

#include "framework/sampling/GpsTracker.h"

namespace gpsverdict {

bool fixCounts(const hw::Location& location, SampleUse use) {
    const double h = location.horizontalAccuracy, v = location.verticalAccuracy;
    if (use == SampleUse::Screen) return gpsscreens::combinedAccuracy(h, v) <= kGoodSignalLimit;
    // Only the horizontal sign matters: 5 with a vertical -1 gives about 5.1 and counts.
    if (h < 0) return false;
    return std::sqrt(h * h + v * v) != 0 ||
           (location.coordinate.latitude != 0 && location.coordinate.longitude != 0);
}

}  // namespace gpsverdict
