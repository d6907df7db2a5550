#pragma once
// The GPS verdict on a fix, for the one-tap check and the GPS screen. The one-tap check passes the
// part on the first fix that says something: an accuracy other than 0, or a position away from
// 0, 0; a fix whose horizontal accuracy is negative, a position the receiver does not vouch for,
// does not count. The screen shows the signal as good while the combined accuracy of the
// accuracies as reported (also when negative) is at most 163 m, and the strict test's Yes passes
// only after such a fix.
#include "framework/sampling/SampleUse.h"
#include "hw/Location.h"

namespace gpsverdict {

// Above this combined accuracy in metres the signal is not good; the limit itself is good.
inline constexpr float kGoodSignalLimit = 163.0f;

bool fixCounts(const hw::Location& location, SampleUse use);

}  // namespace gpsverdict
