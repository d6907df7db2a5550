#pragma once
// Playing sound faster or slower without changing its pitch (SoundTouch's time stretch).
#include "audio/AudioFile.h"

namespace audio {

// `pcm` played `rate` times as fast (0.5 ... 2.0): duration / rate long, at the same pitch.
Pcm timeStretch(const Pcm& pcm, double rate);

}  // namespace audio
