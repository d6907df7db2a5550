#include "audio/SynthesisKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>  // the AVX-512 build's narrowing move
#endif

// A multiply and an add stay two roundings: AVX-512 brings fused multiply-adds, which both
// compilers would otherwise use for them.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

// The sanitizers' per-load checks would keep these loops scalar and make them most of the audio
// tests' time; their loads stay inside the buffers the callers size.
#define KV_KERNEL __attribute__((no_sanitize("address", "undefined"), always_inline)) inline

namespace audio::kernels {

namespace {

using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using D4 = double __attribute__((vector_size(32)));
using I4 = int32_t __attribute__((vector_size(16)));
using L4 = int64_t __attribute__((vector_size(32)));
using U4 = uint64_t __attribute__((vector_size(32)));

// Vectors pass by reference only: by value, 32 bytes would go by another convention with AVX.
template <class V, class T>
KV_KERNEL void loadVector(V& v, const T* from) {
    std::memcpy(&v, from, sizeof v);
}

template <class V, class T>
KV_KERNEL void storeVector(T* to, const V& v) {
    std::memcpy(to, &v, sizeof v);
}

// Places never fall as the samples go on (the offsets rise and the sound's rate is positive), so
// where the first and the last of the entries for n samples (n rounded up to a multiple of 4) hear
// the sound, all of them do.
KV_KERNEL bool heardThroughout(const Placing& p, size_t n) {
    if (n == 0 || !(p.soundRate > 0)) return false;
    const auto heard = [&p](double offset) {
        const double pos = ((p.start - p.soundStart) + offset) * p.soundRate;
        return pos >= -p.half && pos < p.last;
    };
    return heard(p.offsets[0]) && heard(p.offsets[(n + 3) / 4 * 4 - 1]);
}

// Samples that all hear the sound skip the tests of each.
template <bool allHeard>
KV_KERNEL void placeFour(const Placing& p, double half, size_t i, int32_t* firsts,
                         int32_t* phases) {
    // As the scalar code: place = ((start - soundStart) + k / rate) * soundRate.
    D4 offset;
    loadVector(offset, p.offsets + i);
    const D4 pos = ((p.start - p.soundStart) + offset) * p.soundRate;
    const L4 heard = allHeard ? L4{} - 1 : (pos >= -half) & (pos < p.last);
    // Unheard places become 0, which converts safely.
    const D4 safe = (D4)(heard & (L4)pos);
    // The floor of a place at least -half, by truncation.
    const I4 base = __builtin_convertvector(safe + half, I4) - p.half;
    const D4 fraction = (safe - __builtin_convertvector(base, D4)) * p.phases + 0.5;
    const I4 phase = __builtin_convertvector(fraction, I4);
    const I4 heard32 = __builtin_convertvector(heard, I4);
    storeVector(firsts + i, base - p.half + 1);
    storeVector(phases + i, phase | ~heard32);
}

KV_KERNEL void placeKernel(const Placing& p, size_t n, int32_t* firsts, int32_t* phases) {
    const double half = p.half;
    if (heardThroughout(p, n)) {
        for (size_t i = 0; i < n; i += 4) placeFour<true>(p, half, i, firsts, phases);
    } else {
        for (size_t i = 0; i < n; i += 4) placeFour<false>(p, half, i, firsts, phases);
    }
}

// The taps over kTaps samples inside the sound: eight running sums, each added in the order of the
// taps, then paired in a fixed order.
KV_KERNEL float dotKernel(const float* w, const float* s) {
    F8 sums = {}, weight, sample;
    for (int t = 0; t < kTaps; t += 8) {
        loadVector(weight, w + t);
        loadVector(sample, s + t);
        sums += weight * sample;
    }
    F4 low, high;
    std::memcpy(&low, &sums, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&sums) + sizeof low, sizeof high);
    const F4 pairs = low + high;
    return (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
}

KV_KERNEL float interpolateOne(const float* weights, const float* samples, long size, long first,
                               size_t phase) {
    const float* w = weights + phase * kTaps;
    if (first >= 0 && first + kTaps <= size) return dotKernel(w, samples + first);
    // At either end of the sound.
    float sum = 0;
    for (int t = 0; t < kTaps; ++t) {
        const long j = first + t;
        if (j >= 0 && j < size) sum += w[t] * samples[j];
    }
    return sum;
}

// The eight running sums of a sample inside the sound, as dotKernel makes them.
KV_KERNEL void runningSums(F8& sums, const float* w, const float* s) {
    F8 weight, sample;
    sums = F8{};
    for (int t = 0; t < kTaps; t += 8) {
        loadVector(weight, w + t);
        loadVector(sample, s + t);
        sums += weight * sample;
    }
}

// Lanes 0+1, 2+3 of each half of a, then of b, half by half.
KV_KERNEL void addNeighbours(F8& to, const F8& a, const F8& b) {
    to = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14) +
         __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

// The halves of a added, then those of b: dotKernel's pairs of two samples.
KV_KERNEL void addHalves(F8& to, const F8& a, const F8& b) {
    to = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
         __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

// Eight samples inside the sound: their running sums, then all eight paired and added at once, in
// dotKernel's order ((p0 + p1) + (p2 + p3) of pairs p = low + high), instead of one at a time.
KV_KERNEL void dotEight(const float* weights, const float* samples, const int32_t* firsts,
                        const int32_t* phases, float* values) {
    F8 sums[8];
    for (int j = 0; j < 8; ++j)
        runningSums(sums[j], weights + static_cast<size_t>(phases[j]) * kTaps, samples + firsts[j]);
    F8 pairs01, pairs23, pairs45, pairs67;
    addHalves(pairs01, sums[0], sums[1]);
    addHalves(pairs23, sums[2], sums[3]);
    addHalves(pairs45, sums[4], sums[5]);
    addHalves(pairs67, sums[6], sums[7]);
    // Each (p0 + p1), (p2 + p3), then their sum; the samples come out as 0 2 4 6 1 3 5 7.
    F8 low, high, total;
    addNeighbours(low, pairs01, pairs23);
    addNeighbours(high, pairs45, pairs67);
    addNeighbours(total, low, high);
    storeVector(values, __builtin_shufflevector(total, total, 0, 4, 1, 5, 2, 6, 3, 7));
}

KV_KERNEL void interpolateKernel(const float* weights, const float* samples, long size,
                                 const int32_t* firsts, const int32_t* phases, size_t n,
                                 float* values) {
    const auto one = [&](size_t i) {
        values[i] = phases[i] < 0 ? 0.0f
                                  : interpolateOne(weights, samples, size, firsts[i],
                                                   static_cast<size_t>(phases[i]));
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        bool inside = true;
        for (size_t j = i; j < i + 8; ++j)
            inside = inside && phases[j] >= 0 && firsts[j] >= 0 && firsts[j] + long{kTaps} <= size;
        if (inside) {
            dotEight(weights, samples, firsts + i, phases + i, values + i);
        } else {
            for (size_t j = i; j < i + 8; ++j) one(j);
        }
    }
    for (; i < n; ++i) one(i);
}

// Each sample's sum plus its sound, panned and at the sound's volume.
KV_KERNEL void mixKernel(const Sound& sound, const float* firstValues, const float* secondValues,
                         size_t n, float* out) {
    const float both = sound.left + sound.right;
    size_t i = 0;
    F8 value, secondValue, sum;
    for (; i + 8 <= n; i += 8) {
        loadVector(value, firstValues + i);
        F8 mixed;
        if (sound.second == nullptr) {
            mixed = value * both * 0.5f;
        } else {
            loadVector(secondValue, secondValues + i);
            mixed = (value * sound.left + secondValue * sound.right) * 0.5f;
        }
        loadVector(sum, out + i);
        storeVector(out + i, sum + mixed * sound.volume);
    }
    for (; i < n; ++i) {
        const float mixed =
            sound.second == nullptr
                ? firstValues[i] * both * 0.5f
                : (firstValues[i] * sound.left + secondValues[i] * sound.right) * 0.5f;
        out[i] += mixed * sound.volume;
    }
}

KV_KERNEL void accumulateKernel(const Placing& placing, const float* weights, const Sound& sound,
                                size_t n, float* out) {
    // Rounded up to whole vectors, as placing writes them.
    alignas(32) int32_t firsts[kRun + 8], phases[kRun + 8];
    alignas(32) float firstValues[kRun + 8], secondValues[kRun + 8];
    placeKernel(placing, n, firsts, phases);
    interpolateKernel(weights, sound.first, sound.size, firsts, phases, n, firstValues);
    if (sound.second != nullptr)
        interpolateKernel(weights, sound.second, sound.size, firsts, phases, n, secondValues);
    mixKernel(sound, firstValues, secondValues, n, out);
}

KV_KERNEL void levelKernel(float volume, bool clips, float clip, float gain, size_t n, float* out) {
    size_t i = 0;
    F8 sample;
    for (; i + 8 <= n; i += 8) {
        loadVector(sample, out + i);
        F8 mixed = sample * volume;
        if (clips) {
            // As std::clamp: below the floor first, then above the ceiling.
            const F8 capped = clip < mixed ? clip : mixed;
            mixed = mixed < -clip ? -clip : capped;
        }
        storeVector(out + i, mixed * gain);
    }
    for (; i < n; ++i) {
        float mixed = out[i] * volume;
        if (clips) mixed = std::clamp(mixed, -clip, clip);
        out[i] = mixed * gain;
    }
}

// Two uniforms make a triangle of variance 1/6.
constexpr float kNoiseUnit = 1.0f / 65536.0f;
constexpr float kNoiseScale = 2.44948974f;  // the square root of 6

// Unit-variance noise of the room and of the microphone for sample n: the same sample always gets
// the same pair. One hash of n gives four 16-bit uniforms, two for each.
template <class U>
KV_KERNEL void noiseHash(U& x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
}

KV_KERNEL void addNoiseKernel(uint64_t first, float roomLevel, float selfLevel, size_t n,
                              float* out) {
    size_t i = 0;
    U4 k = {first, first + 1, first + 2, first + 3};
    for (; i + 4 <= n; i += 4, k += 4) {
        U4 x = k;
        noiseHash(x);
        // The sums of two 16-bit parts are exact in a float, as the parts are; through 32-bit
        // integers, which convert a vector at a time.
        const I4 roomSum = __builtin_convertvector((x >> 48) + ((x >> 32) & 0xFFFF), I4);
        const I4 selfSum = __builtin_convertvector(((x >> 16) & 0xFFFF) + (x & 0xFFFF), I4);
        const F4 room = __builtin_convertvector(roomSum, F4);
        const F4 self = __builtin_convertvector(selfSum, F4);
        const F4 roomNoise = (room * kNoiseUnit - 1.0f) * kNoiseScale;
        const F4 selfNoise = (self * kNoiseUnit - 1.0f) * kNoiseScale;
        F4 sum;
        loadVector(sum, out + i);
        storeVector(out + i, sum + (roomLevel * roomNoise + selfLevel * selfNoise));
    }
    for (; i < n; ++i) {
        uint64_t x = first + i;
        noiseHash(x);
        const auto part = [x](int shift) { return static_cast<float>((x >> shift) & 0xFFFF); };
        const float roomNoise = ((part(48) + part(32)) * kNoiseUnit - 1.0f) * kNoiseScale;
        const float selfNoise = ((part(16) + part(0)) * kNoiseUnit - 1.0f) * kNoiseScale;
        out[i] += roomLevel * roomNoise + selfLevel * selfNoise;
    }
}

constexpr int64_t kSignBit = std::numeric_limits<int64_t>::min();

KV_KERNEL void quantiseKernel(const float* in, size_t n, int16_t* out) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // In doubles, where adding the half is exact.
        F4 sample;
        loadVector(sample, in + i);
        D4 v = __builtin_convertvector(sample, D4) * 32768.0;
        v = v < -32768.0 ? -32768.0 : v;
        v = v > 32767.0 ? 32767.0 : v;
        // Half away from zero: the half takes the value's sign (a negative zero rounds to 0 too).
        const D4 halfAway = v + (D4)(((L4)v & kSignBit) | std::bit_cast<int64_t>(0.5));
        const I4 rounded = __builtin_convertvector(halfAway, I4);
        for (int j = 0; j < 4; ++j) out[i + j] = static_cast<int16_t>(rounded[j]);
    }
    for (; i < n; ++i) {
        const double v = std::clamp(static_cast<double>(in[i]) * 32768.0, -32768.0, 32767.0);
        out[i] = static_cast<int16_t>(v >= 0 ? v + 0.5 : v - 0.5);
    }
}

#if defined(__x86_64__)
// The AVX-512 build's own loops, on whole 512-bit registers: twice the samples of the loops above
// per instruction, with the same operations in the same order (the loops above take their tails).
// Their helpers are built for AVX-512 too: the compilers only give full-width comparisons and
// conversions to code that is.
#define KV_WIDE_KERNEL                                                                            \
    __attribute__((target("avx2,avx512f,avx512dq,avx512vl"), no_sanitize("address", "undefined"), \
                   always_inline)) inline

using F16 = float __attribute__((vector_size(64)));
using D8 = double __attribute__((vector_size(64)));
using I8 = int32_t __attribute__((vector_size(32)));
using I16 = int32_t __attribute__((vector_size(64)));
using L8 = int64_t __attribute__((vector_size(64)));
using U8 = uint64_t __attribute__((vector_size(64)));
using U16 = uint32_t __attribute__((vector_size(64)));
using S16 = int16_t __attribute__((vector_size(32)));

// Eight places from entry i, as placeFour works them out; the whole samples in 64-bit lanes,
// which convert to and from doubles in one instruction each.
template <bool allHeard>
KV_WIDE_KERNEL void placeEight(const Placing& p, double half, size_t i, int32_t* firsts,
                               int32_t* phases) {
    D8 offset;
    loadVector(offset, p.offsets + i);
    const D8 pos = ((p.start - p.soundStart) + offset) * p.soundRate;
    const L8 heard = allHeard ? L8{} - 1 : (pos >= -half) & (pos < p.last);
    const D8 safe = (D8)(heard & (L8)pos);
    // The floor plus half, by truncation; less half, it is exact in a double.
    const L8 raised = __builtin_convertvector(safe + half, L8);
    const D8 fraction = (safe - (__builtin_convertvector(raised, D8) - half)) * p.phases + 0.5;
    const L8 phase = heard ? __builtin_convertvector(fraction, L8) : -1;
    storeVector(firsts + i, __builtin_convertvector(raised - (2 * int64_t{p.half} - 1), I8));
    storeVector(phases + i, __builtin_convertvector(phase, I8));
}

KV_WIDE_KERNEL void placeWide(const Placing& placing, size_t n, int32_t* firsts, int32_t* phases) {
    // A copy, which the stores cannot reach: its fields stay in registers.
    Placing p = placing;
    const double half = p.half;
    size_t i = 0;
    if (heardThroughout(p, n)) {
        for (; i + 8 <= n; i += 8) placeEight<true>(p, half, i, firsts, phases);
    } else {
        for (; i + 8 <= n; i += 8) placeEight<false>(p, half, i, firsts, phases);
    }
    if (i == n) return;
    p.offsets += i;
    placeKernel(p, n - i, firsts + i, phases + i);
}

// The eight running sums of two samples inside the sound, a's in the low half and b's in the
// high: taps 0-15 of each in one product, the last eight of both in another.
KV_WIDE_KERNEL void runningSumsOfTwo(F16& sums, const float* wa, const float* sa, const float* wb,
                                     const float* sb) {
    F16 weightA, sampleA, weightB, sampleB;
    F8 lastWeightA, lastSampleA, lastWeightB, lastSampleB;
    loadVector(weightA, wa);
    loadVector(sampleA, sa);
    loadVector(weightB, wb);
    loadVector(sampleB, sb);
    loadVector(lastWeightA, wa + 16);
    loadVector(lastSampleA, sa + 16);
    loadVector(lastWeightB, wb + 16);
    loadVector(lastSampleB, sb + 16);
    const F16 productA = weightA * sampleA;
    const F16 productB = weightB * sampleB;
    const F16 lastWeights = __builtin_shufflevector(lastWeightA, lastWeightB, 0, 1, 2, 3, 4, 5, 6,
                                                    7, 8, 9, 10, 11, 12, 13, 14, 15);
    const F16 lastSamples = __builtin_shufflevector(lastSampleA, lastSampleB, 0, 1, 2, 3, 4, 5, 6,
                                                    7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Each sum adds taps j, j + 8 and j + 16 in that order, as runningSums does.
    const F16 taps0 = __builtin_shufflevector(productA, productB, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17,
                                              18, 19, 20, 21, 22, 23);
    const F16 taps8 = __builtin_shufflevector(productA, productB, 8, 9, 10, 11, 12, 13, 14, 15, 24,
                                              25, 26, 27, 28, 29, 30, 31);
    sums = ((F16{} + taps0) + taps8) + lastWeights * lastSamples;
}

// The pairs (sums 0-3 plus sums 4-7) of a's two samples, then of b's.
KV_WIDE_KERNEL void addHalvesOfFour(F16& to, const F16& a, const F16& b) {
    to = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27) +
         __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
}

// In each quarter: lanes 0+1 and 2+3 of a's, then of b's.
KV_WIDE_KERNEL void addNeighboursOfFour(F16& to, const F16& a, const F16& b) {
    to = __builtin_shufflevector(a, b, 0, 2, 16, 18, 4, 6, 20, 22, 8, 10, 24, 26, 12, 14, 28, 30) +
         __builtin_shufflevector(a, b, 1, 3, 17, 19, 5, 7, 21, 23, 9, 11, 25, 27, 13, 15, 29, 31);
}

// Sixteen samples inside the sound, as dotEight sums eight: the taps of sample i start at
// samples[taps[i] & 0xFFFF] and weights[taps[i] >> 16] (the run's offsets, two samples to a 64-bit
// word: the addresses come from one load and a few integer operations per sample).
KV_WIDE_KERNEL void dotSixteen(const float* weights, const float* samples, const uint64_t* taps,
                               F16& values) {
    F16 sums[8];
    for (int j = 0; j < 8; ++j) {
        const uint64_t two = taps[j];
        runningSumsOfTwo(sums[j], weights + ((two >> 16) & 0xFFFF), samples + (two & 0xFFFF),
                         weights + (two >> 48), samples + ((two >> 32) & 0xFFFF));
    }
    // A quarter each: the pairs of samples 0-3, 4-7, 8-11, 12-15.
    F16 pairs0, pairs4, pairs8, pairs12;
    addHalvesOfFour(pairs0, sums[0], sums[1]);
    addHalvesOfFour(pairs4, sums[2], sums[3]);
    addHalvesOfFour(pairs8, sums[4], sums[5]);
    addHalvesOfFour(pairs12, sums[6], sums[7]);
    // Each (p0 + p1), (p2 + p3), then their sum: quarter q ends with samples q, q+4, q+8, q+12.
    F16 low, high, total;
    addNeighboursOfFour(low, pairs0, pairs4);
    addNeighboursOfFour(high, pairs8, pairs12);
    addNeighboursOfFour(total, low, high);
    values =
        __builtin_shufflevector(total, total, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
}

// Whether any lane of a comparison's result is true, through halves a 128-bit register holds.
KV_WIDE_KERNEL bool anyLane(const I16& lanes) {
    const I8 eight = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3, 4, 5, 6, 7) |
                     __builtin_shufflevector(lanes, lanes, 8, 9, 10, 11, 12, 13, 14, 15);
    const I4 four = __builtin_shufflevector(eight, eight, 0, 1, 2, 3) |
                    __builtin_shufflevector(eight, eight, 4, 5, 6, 7);
    return ((four[0] | four[1]) | (four[2] | four[3])) != 0;
}

// The offsets dotSixteen takes for sixteen samples, when all of them hear the sound with their
// taps inside it (firsts up to `limit`) and the offsets fit their 16 bits (firsts at most 0xFFFF
// past the first of the sixteen, phases' rows at most 0xFFFF weights in).
KV_WIDE_KERNEL bool tapsOfSixteen(const I16& firsts, const I16& phases, int32_t limit,
                                  uint64_t* taps) {
    const I16 sample = firsts - firsts[0];
    const I16 row = phases * kTaps;
    const I16 outside = (phases < 0) | (phases > 0xFFFF / kTaps) | (firsts < 0) | (firsts > limit) |
                        (sample < 0) | (sample > 0xFFFF);
    storeVector(taps, sample | (row << 16));
    return !anyLane(outside);
}

// At eight times the sound's rate (the app's captures), samples eight apart share their phase and
// their taps start one sound sample further on. The samples a stretch of them sums at once.
inline constexpr size_t kEightApart = 128;

// Whether the kEightApart samples from firsts[0] are such a stretch, all of them with their taps
// inside the sound (firsts up to `limit`).
KV_WIDE_KERNEL bool eightApart(const int32_t* firsts, const int32_t* phases, int32_t limit) {
    static_assert(kEightApart == 128);
    I16 differs = {};
    // Each sample against the one eight on, the last sixteen overlapping the ones before.
    for (const size_t i : {0, 16, 32, 48, 64, 80, 96, 104}) {
        I16 first, phase, nextFirst, nextPhase;
        loadVector(first, firsts + i);
        loadVector(phase, phases + i);
        loadVector(nextFirst, firsts + i + 8);
        loadVector(nextPhase, phases + i + 8);
        differs |= (nextFirst != first + 1) | (nextPhase != phase);
    }
    // Then the taps of the first sixteen and the last sixteen bound all the others'.
    I16 first, phase, last;
    loadVector(first, firsts);
    loadVector(phase, phases);
    loadVector(last, firsts + kEightApart - 16);
    return !anyLane(differs | (phase < 0) | (first < 0) | (last > limit));
}

// The sums of sixteen samples that share their weights `w` and take their taps from consecutive
// places of the sound from `s`: a tap at a time across all sixteen, in dotKernel's order (eight
// running sums of taps j, j + 8 and j + 16, paired low with high, then in a fixed order).
KV_WIDE_KERNEL void dotOfSixteenPlaces(const float* w, const float* s, F16& values) {
    F16 sums[8];
    for (int j = 0; j < 8; ++j) {
        F16 first, second, third;
        loadVector(first, s + j);
        loadVector(second, s + j + 8);
        loadVector(third, s + j + 16);
        sums[j] = ((F16{} + w[j] * first) + w[j + 8] * second) + w[j + 16] * third;
    }
    values =
        ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
}

// Of two registers of pairs from two phases each, those of the same pairs (quarters 0 and 2 of
// each, then 1 and 3) side by side: the pairs of four phases.
KV_WIDE_KERNEL void pairsOfFour(const F16& a, const F16& b, F16& first, F16& second) {
    first = __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
    second =
        __builtin_shufflevector(a, b, 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
}

// A stretch of kEightApart samples: each of its eight phases sums its sixteen samples at once;
// the sums, eight registers of samples eight apart, are then put back in the samples' order into
// `values` (eight registers of sixteen consecutive samples).
KV_WIDE_KERNEL void dotEightApart(const float* weights, const float* samples, const int32_t* firsts,
                                  const int32_t* phases, F16* values) {
    F16 byPhase[8];
    for (int r = 0; r < 8; ++r)
        dotOfSixteenPlaces(weights + static_cast<size_t>(phases[r]) * kTaps, samples + firsts[r],
                           byPhase[r]);
    // byPhase[r][m] is sample r + 8m, so values[k] is lane 2k of each phase, then lane 2k + 1 of
    // each: pair k of every phase. Three rounds of two-register shuffles gather them.
    // One: for phases 2p and 2p + 1, pairs 0, 2, 4 and 6 (even) or 1, 3, 5 and 7 (odd), each
    // pair of the first phase beside that of the second.
    F16 even[4], odd[4];
    for (int p = 0; p < 4; ++p) {
        const F16& a = byPhase[2 * p];
        const F16& b = byPhase[2 * p + 1];
        even[p] =
            __builtin_shufflevector(a, b, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        odd[p] = __builtin_shufflevector(a, b, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15,
                                         30, 31);
    }
    // Two: for phases 0-3 (low) and 4-7 (high), a pair of each of the four phases in each half.
    F16 low[4], high[4];
    pairsOfFour(even[0], even[1], low[0], low[1]);
    pairsOfFour(odd[0], odd[1], low[2], low[3]);
    pairsOfFour(even[2], even[3], high[0], high[1]);
    pairsOfFour(odd[2], odd[3], high[2], high[3]);
    // Three: the pairs' first lanes, low phases then high, then their second lanes. The pairs
    // the halves of low[q] and high[q] hold:
    constexpr int kPairs[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
    for (int q = 0; q < 4; ++q) {
        const F16& a = low[q];
        const F16& b = high[q];
        values[kPairs[q][0]] =
            __builtin_shufflevector(a, b, 0, 2, 4, 6, 16, 18, 20, 22, 1, 3, 5, 7, 17, 19, 21, 23);
        values[kPairs[q][1]] = __builtin_shufflevector(a, b, 8, 10, 12, 14, 24, 26, 28, 30, 9, 11,
                                                       13, 15, 25, 27, 29, 31);
    }
}

// A mono sound's sixteen values added to `out`, as mixKernel adds them.
KV_WIDE_KERNEL void mixMonoSixteen(const Sound& sound, const F16& value, float* out) {
    F16 sum;
    loadVector(sum, out);
    storeVector(out, sum + value * (sound.left + sound.right) * 0.5f * sound.volume);
}

// Sixteen values from entry i into `values`, or, given a mono sound, added to `out` as mixKernel
// adds them (`out` is null without one).
KV_WIDE_KERNEL void takeSixteen(const F16& value, const Sound* mono, size_t i, float* values,
                                float* out) {
    if (mono) {
        mixMonoSixteen(*mono, value, out + i);
    } else {
        storeVector(values + i, value);
    }
}

// The n samples from entry i that the fast sums leave out, as interpolateRun takes them.
KV_WIDE_KERNEL void interpolateSome(const float* weights, const float* samples, long size,
                                    const int32_t* firsts, const int32_t* phases, size_t i,
                                    size_t n, float* values, const Sound* mono, float* out) {
    interpolateKernel(weights, samples, size, firsts + i, phases + i, n, values + i);
    if (mono) mixKernel(*mono, values + i, values + i, n, out + i);
}

// At most kRun samples, into `values`; or, given a mono sound, added to `out` as mixKernel adds
// them (`values` then holds only the samples the fast sums leave out).
KV_WIDE_KERNEL void interpolateRun(const float* weights, const float* samples, long size,
                                   const int32_t* firsts, const int32_t* phases, size_t n,
                                   float* values, const Sound* mono, float* out) {
    const auto limit =
        static_cast<int32_t>(std::min<long>(size - kTaps, std::numeric_limits<int32_t>::max()));
    // How each sixteen is summed, and the offsets of those dotSixteen takes, worked out before
    // the sums.
    enum class Sums : uint8_t { OneByOne, Sixteen, EightApart };
    alignas(64) uint64_t taps[kRun / 16][8];
    Sums how[kRun / 16];
    const size_t sixteens = n / 16;
    constexpr size_t kSixteensEightApart = kEightApart / 16;
    for (size_t r = 0; r < sixteens;) {
        if (r + kSixteensEightApart <= sixteens &&
            eightApart(firsts + 16 * r, phases + 16 * r, limit)) {
            how[r] = Sums::EightApart;
            r += kSixteensEightApart;
            continue;
        }
        I16 first, phase;
        loadVector(first, firsts + 16 * r);
        loadVector(phase, phases + 16 * r);
        how[r] = tapsOfSixteen(first, phase, limit, taps[r]) ? Sums::Sixteen : Sums::OneByOne;
        ++r;
    }
    for (size_t r = 0; r < sixteens;) {
        const size_t i = 16 * r;
        switch (how[r]) {
            case Sums::EightApart: {
                F16 stretch[kSixteensEightApart];
                dotEightApart(weights, samples, firsts + i, phases + i, stretch);
                for (size_t k = 0; k < kSixteensEightApart; ++k)
                    takeSixteen(stretch[k], mono, i + 16 * k, values, out);
                r += kSixteensEightApart;
                continue;
            }
            case Sums::Sixteen: {
                F16 value;
                dotSixteen(weights, samples + firsts[i], taps[r], value);
                takeSixteen(value, mono, i, values, out);
                break;
            }
            case Sums::OneByOne:
                interpolateSome(weights, samples, size, firsts, phases, i, 16, values, mono, out);
                break;
        }
        ++r;
    }
    const size_t i = 16 * sixteens;
    if (i < n) interpolateSome(weights, samples, size, firsts, phases, i, n - i, values, mono, out);
}

KV_WIDE_KERNEL void interpolateWide(const float* weights, const float* samples, long size,
                                    const int32_t* firsts, const int32_t* phases, size_t n,
                                    float* values) {
    for (size_t i = 0; i < n; i += kRun)
        interpolateRun(weights, samples, size, firsts + i, phases + i, std::min(kRun, n - i),
                       values + i, nullptr, nullptr);
}

KV_WIDE_KERNEL void mixWide(const Sound& sound, const float* firstValues, const float* secondValues,
                            size_t n, float* out) {
    const float both = sound.left + sound.right;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        F16 value, secondValue, sum, mixed;
        loadVector(value, firstValues + i);
        if (sound.second == nullptr) {
            mixed = value * both * 0.5f;
        } else {
            loadVector(secondValue, secondValues + i);
            mixed = (value * sound.left + secondValue * sound.right) * 0.5f;
        }
        loadVector(sum, out + i);
        storeVector(out + i, sum + mixed * sound.volume);
    }
    if (i < n) mixKernel(sound, firstValues + i, secondValues + i, n - i, out + i);
}

KV_WIDE_KERNEL void accumulateWide(const Placing& placing, const float* weights, const Sound& sound,
                                   size_t n, float* out) {
    alignas(64) int32_t firsts[kRun + 8], phases[kRun + 8];
    alignas(64) float firstValues[kRun], secondValues[kRun];
    placeWide(placing, n, firsts, phases);
    if (sound.second == nullptr) {
        // Each value straight into its sum.
        interpolateRun(weights, sound.first, sound.size, firsts, phases, n, firstValues, &sound,
                       out);
        return;
    }
    interpolateRun(weights, sound.first, sound.size, firsts, phases, n, firstValues, nullptr,
                   nullptr);
    interpolateRun(weights, sound.second, sound.size, firsts, phases, n, secondValues, nullptr,
                   nullptr);
    mixWide(sound, firstValues, secondValues, n, out);
}

KV_WIDE_KERNEL void levelWide(float volume, bool clips, float clip, float gain, size_t n,
                              float* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        F16 sample;
        loadVector(sample, out + i);
        F16 mixed = sample * volume;
        if (clips) {
            const F16 capped = clip < mixed ? clip : mixed;
            mixed = mixed < -clip ? -clip : capped;
        }
        storeVector(out + i, mixed * gain);
    }
    if (i < n) levelKernel(volume, clips, clip, gain, n - i, out + i);
}

// noiseHash, here for eight samples.
KV_WIDE_KERNEL void noiseHashOfEight(U8& x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
}

// Eight samples' noise at their levels. As 32-bit lanes a hash's low half (the microphone's two
// parts) comes before its high half (the room's), so that the levels alternate.
KV_WIDE_KERNEL void noiseOfEight(F16& to, const U8& hashes, const F16& levels) {
    const U16 halves = (U16)hashes;
    // (sum * unit - 1) * scale, with the same rounding: the sum less 65536 converts exactly, and
    // scaling by the unit (a power of two) is exact before and after the one rounded product. The
    // low part less 65536 is that part with its high 16 bits set.
    const I16 centred = (I16)(halves >> 16) + (I16)(halves | 0xFFFF0000u);
    to = __builtin_convertvector(centred, F16) * (kNoiseUnit * kNoiseScale) * levels;
}

KV_WIDE_KERNEL void addNoiseWide(uint64_t first, float roomLevel, float selfLevel, size_t n,
                                 float* out) {
    F16 levels;
    for (int j = 0; j < 16; j += 2) {
        levels[j] = selfLevel;
        levels[j + 1] = roomLevel;
    }
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U8 low = (first + i) + U8{0, 1, 2, 3, 4, 5, 6, 7};
        U8 high = low + 8;
        noiseHashOfEight(low);
        noiseHashOfEight(high);
        F16 lowNoise, highNoise, sum;
        noiseOfEight(lowNoise, low, levels);
        noiseOfEight(highNoise, high, levels);
        const F16 room = __builtin_shufflevector(lowNoise, highNoise, 1, 3, 5, 7, 9, 11, 13, 15, 17,
                                                 19, 21, 23, 25, 27, 29, 31);
        const F16 self = __builtin_shufflevector(lowNoise, highNoise, 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                 18, 20, 22, 24, 26, 28, 30);
        loadVector(sum, out + i);
        storeVector(out + i, sum + (room + self));
    }
    if (i < n) addNoiseKernel(first + i, roomLevel, selfLevel, n - i, out + i);
}

KV_WIDE_KERNEL void quantiseWide(const float* in, size_t n, int16_t* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // In floats: the scaling by a power of two is exact, and so is the fraction a truncation
        // leaves, which rounds as the half added in doubles does.
        F16 v;
        loadVector(v, in + i);
        v *= 32768.0f;
        v = v < -32768.0f ? -32768.0f : v;
        v = v > 32767.0f ? 32767.0f : v;
        const I16 whole = __builtin_convertvector(v, I16);
        const F16 fraction = v - __builtin_convertvector(whole, F16);
        // A true comparison is -1.
        const I16 rounded = whole - (I16)(fraction >= 0.5f) + (I16)(fraction <= -0.5f);
        // One narrowing move: the compilers narrow a converted vector in six instructions.
        storeVector(out + i, (S16)_mm512_cvtepi32_epi16((__m512i)rounded));
    }
    if (i < n) quantiseKernel(in + i, n - i, out + i);
}
#endif

// One build of the kernels for each instruction set, the same source in each.
#define KV_BUILD(suffix, impl, attributes)                                                         \
    attributes void place##suffix(const Placing& p, size_t n, int32_t* f, int32_t* ph) {           \
        place##impl(p, n, f, ph);                                                                  \
    }                                                                                              \
    attributes void interpolate##suffix(const float* w, const float* s, long size,                 \
                                        const int32_t* f, const int32_t* ph, size_t n, float* v) { \
        interpolate##impl(w, s, size, f, ph, n, v);                                                \
    }                                                                                              \
    attributes void accumulate##suffix(const Placing& p, const float* w, const Sound& sound,       \
                                       size_t n, float* out) {                                     \
        accumulate##impl(p, w, sound, n, out);                                                     \
    }                                                                                              \
    attributes void level##suffix(float volume, bool clips, float clip, float gain, size_t n,      \
                                  float* out) {                                                    \
        level##impl(volume, clips, clip, gain, n, out);                                            \
    }                                                                                              \
    attributes void addNoise##suffix(uint64_t first, float room, float self, size_t n,             \
                                     float* out) {                                                 \
        addNoise##impl(first, room, self, n, out);                                                 \
    }                                                                                              \
    attributes void quantise##suffix(const float* in, size_t n, int16_t* out) {                    \
        quantise##impl(in, n, out);                                                                \
    }                                                                                              \
    constexpr Kernels k##suffix{                                                                   \
        #suffix,       place##suffix,    interpolate##suffix, accumulate##suffix,                  \
        level##suffix, addNoise##suffix, quantise##suffix};

KV_BUILD(Baseline, Kernel, __attribute__((no_sanitize("address", "undefined"))))
#if defined(__x86_64__)
KV_BUILD(Avx2, Kernel, __attribute__((target("avx2"), no_sanitize("address", "undefined"))))
// AVX-512 for its 64-bit multiplies and narrowing moves, and its wider registers.
KV_BUILD(Avx512, Wide,
         __attribute__((target("avx2,avx512f,avx512dq,avx512vl"),
                        no_sanitize("address", "undefined"))))
#endif

std::vector<Kernels> supported() {
    std::vector<Kernels> kernels;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        kernels.push_back(kAvx512);
    if (__builtin_cpu_supports("avx2")) kernels.push_back(kAvx2);
#endif
    kernels.push_back(kBaseline);
    return kernels;
}

}  // namespace

std::span<const Kernels> supportedKernels() {
    static const std::vector<Kernels> kernels = supported();  // constant, found once
    return kernels;
}

const Kernels& best() {
    static const Kernels& kernels = supportedKernels().front();
    return kernels;
}

float interpolateAt(const float* weights, const float* samples, long size, long first,
                    size_t phase) {
    return interpolateOne(weights, samples, size, first, phase);
}

}  // namespace audio::kernels
