#pragma once
// The flashlight's verdict on the frames measured after each switch of the torch, for the one-tap
// check and the flashlight screen. Both switch the torch at every other tick of at most eight and
// measure one frame at each tick between, and stop early once four frames followed the torch. The
// one-tap check compares its first frame with black and needs all four to follow; the screen's
// first frame only sets the reference, and two of its three comparisons pass. A camera that
// showed no light at all could not watch the torch, and the failure says so.
#include <cstdint>

#include "framework/sampling/SampleUse.h"

namespace torchverdict {

inline constexpr int32_t kTicks = 8;
// Frames that followed the torch after which nothing more is measured.
inline constexpr int32_t kEnoughPasses = 4;

// Frames that must follow the torch to pass.
constexpr int32_t neededPasses(SampleUse use) {
    return use == SampleUse::OneTap ? 4 : 2;
}
// The brightness the first measured frame is compared with (negative: none).
constexpr int32_t firstReference(SampleUse use) {
    return use == SampleUse::OneTap ? 0 : -1;
}
// Whether the measuring ends at this tick (counted from 0).
constexpr bool measuringEnds(int32_t passes, int32_t tick) {
    return passes >= kEnoughPasses || tick >= kTicks;
}

// Whether a measurement followed the torch: brighter after it went on, darker after it went off.
// Without a previous measurement (negative) nothing is compared.
constexpr bool brightnessFollowsTorch(bool torchOn, int32_t previous, int32_t now) {
    return previous >= 0 && ((torchOn && now > previous) || (!torchOn && now < previous));
}

struct Verdict {
    bool passed;
    // The reason's text key; none for a pass.
    const char* reason;
};
constexpr Verdict judge(int32_t passes, bool cameraBlind, SampleUse use) {
    if (passes >= neededPasses(use)) return {true, nullptr};
    if (cameraBlind) return {false, "LOCALIZE_FLASH_CAMERA_BLIND"};
    return {false, "LOCALIZE_ONETAP_FAIL_FLASH_NO_CHANGE"};
}

}  // namespace torchverdict
