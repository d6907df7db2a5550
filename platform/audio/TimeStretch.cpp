/*
 * Stretches a whole sound in one pass through SoundTouch, then trims or pads it to an exact
 * length. Samples go in interleaved, come back in interleaved blocks and are split into one vector
 * per channel again.
 */
#include "audio/TimeStretch.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace audio {

Pcm timeStretch(const Pcm& pcm, double rate) {
    // An unchanged rate returns a plain copy, so the samples stay exactly as they were.
    if (pcm.frames() == 0 || rate == 1.0) return pcm;
    const size_t channels = pcm.channels.size();
    soundtouch::SoundTouch stretch;
    stretch.setSampleRate(static_cast<unsigned>(pcm.sampleRate));
    stretch.setChannels(static_cast<unsigned>(channels));
    stretch.setTempo(rate);
    stretch.setPitch(1.0);
    stretch.setRate(1.0);

    std::vector<float> interleaved(pcm.frames() * channels);
    for (size_t i = 0; i < pcm.frames(); ++i)
        for (size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = pcm.channels[c][i];
    stretch.putSamples(interleaved.data(), static_cast<unsigned>(pcm.frames()));
    // Pushes out what SoundTouch still holds back; without it the end of the sound would be
    // missing.
    stretch.flush();

    // Frames per channel: 44100 at rate 2.0 give 22050, at 0.5 they give 88200.
    const auto wanted = static_cast<size_t>(std::llround(static_cast<double>(pcm.frames()) / rate));
    Pcm out;
    out.sampleRate = pcm.sampleRate;
    out.channels.assign(channels, {});
    std::vector<float> block(4096 * channels);
    for (;;) {
        // Counts are in frames, so the block holds 4096 times the channel count.
        unsigned got = stretch.receiveSamples(block.data(), 4096);
        if (got == 0) break;
        for (unsigned i = 0; i < got; ++i)
            for (size_t c = 0; c < channels; ++c)
                out.channels[c].push_back(block[i * channels + c]);
    }
    // The flush pads the end with silence; the stretched sound is exactly as long as it should be.
    for (auto& channel : out.channels) channel.resize(wanted, 0.0f);
    return out;
}

}  // namespace audio
