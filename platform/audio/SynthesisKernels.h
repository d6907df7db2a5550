#pragma once
// The inner loops of the acoustic model and the capture unit, a run of samples at a time, written
// with vector types so that each runs several samples per instruction. Each does the arithmetic of
// the scalar code it replaces, operation for operation and in the same order, so that every
// sample comes out bit for bit the same on every build; where the processor has AVX2 or AVX-512 a
// copy built for it runs instead (the same operations in wider registers; no fused multiply-adds),
// the AVX-512 one with loops of its own over whole 512-bit registers.
#include <cstddef>
#include <cstdint>
#include <span>

namespace audio::kernels {

// The samples a run renders at most; the runs' buffers are this long.
inline constexpr size_t kRun = 256;

// Where n samples of a block from clock time `start` fall in a sound that started at
// `soundStart` at `soundRate` and is heard while its place is in [-half, last): for each, the
// first of the sound's samples its taps weigh (place's floor - half + 1) and the nearest of
// `phases` fractions of the place, or -1 where it is not heard. offsets[i] is sample i's time
// in the block (its index over the rate, rising, worked out once for all blocks where it can be); a
// place is ((start - soundStart) + offsets[i]) * soundRate. `last` is at most 2^30 (the values
// are 32-bit). Reads and writes n rounded up to a multiple of 4 entries (at most kRun).
struct Placing {
    double start;
    const double* offsets;
    double soundStart, soundRate, last;
    int half, phases;
};
using PlaceFn = void(const Placing& placing, size_t n, int32_t* firsts, int32_t* phases);

// Each sample's taps (24 weights a phase, rows of `weights`) over the sound's `size` samples from
// firsts[i]; 0 where phases[i] is -1. Taps that reach past either end of the sound weigh nothing.
inline constexpr int kTaps = 24;
using InterpolateFn = void(const float* weights, const float* samples, long size,
                           const int32_t* firsts, const int32_t* phases, size_t n, float* values);
// One sample's, for sounds too long for the 32-bit places.
float interpolateAt(const float* weights, const float* samples, long size, long first,
                    size_t phase);

// The room's and the microphone's noise for samples first..first+n-1 of their stream, at the
// two levels, added to `out`.
using AddNoiseFn = void(uint64_t first, float roomLevel, float selfLevel, size_t n, float* out);

// -1 ... 1 to 16 bits: clamped, rounded half away from zero.
using QuantiseFn = void(const float* in, size_t n, int16_t* out);

// One sound over n samples (at most kRun), added to `out`: their places (as `place`), their taps
// on each channel (as `interpolate`; `second` is null for a mono sound), then the pan law and the
// volume, each sample as
//   mono: value * (left + right) * 0.5 * volume
//   stereo: (value * left + secondValue * right) * 0.5 * volume
// `placing.offsets` is read as by `place`.
struct Sound {
    const float* first;
    const float* second;
    long size;
    float left, right, volume;
};
using AccumulateFn = void(const Placing& placing, const float* weights, const Sound& sound,
                          size_t n, float* out);

// The output's level on the summed sound, in place: each sample times `volume`, clamped to
// [-clip, clip] when `clips`, then times `gain`.
using LevelFn = void(float volume, bool clips, float clip, float gain, size_t n, float* out);

// One build of the kernels.
struct Kernels {
    const char* name;
    PlaceFn* place;
    InterpolateFn* interpolate;
    AccumulateFn* accumulate;
    LevelFn* level;
    AddNoiseFn* addNoise;
    QuantiseFn* quantise;
};
// The builds this processor runs, fastest first (the tests hold each to the same results).
std::span<const Kernels> supportedKernels();
// The fastest.
const Kernels& best();

}  // namespace audio::kernels
