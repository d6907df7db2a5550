#pragma once
// System sounds by number. 4095 is the vibration: the motor runs (and shakes the accelerometer)
// instead of a sound being played; the other sounds are too short to matter to any test.
#include <cstdint>

namespace audio {

inline constexpr uint32_t kSystemSoundVibrate = 4095;

void playSystemSound(uint32_t soundID);

}  // namespace audio
