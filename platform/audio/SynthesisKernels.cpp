#include "audio/SynthesisKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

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

KV_KERNEL void placeKernel(const Placing& p, size_t n, int32_t* firsts, int32_t* phases) {
    const double half = p.half;
    for (size_t i = 0; i < n; i += 4) {
        // As the scalar code: t = start + k / rate; place = (t - soundStart) * soundRate.
        D4 offset;
        loadVector(offset, p.offsets + i);
        const D4 t = p.start + offset;
        const D4 pos = (t - p.soundStart) * p.soundRate;
        const L4 heard = (pos >= -half) & (pos < p.last);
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

// One build of the kernels for each instruction set, the same source in each.
#define KV_BUILD(suffix, attributes)                                                               \
    attributes void place##suffix(const Placing& p, size_t n, int32_t* f, int32_t* ph) {           \
        placeKernel(p, n, f, ph);                                                                  \
    }                                                                                              \
    attributes void interpolate##suffix(const float* w, const float* s, long size,                 \
                                        const int32_t* f, const int32_t* ph, size_t n, float* v) { \
        interpolateKernel(w, s, size, f, ph, n, v);                                                \
    }                                                                                              \
    attributes void accumulate##suffix(const Placing& p, const float* w, const Sound& sound,       \
                                       size_t n, float* out) {                                     \
        accumulateKernel(p, w, sound, n, out);                                                     \
    }                                                                                              \
    attributes void level##suffix(float volume, bool clips, float clip, float gain, size_t n,      \
                                  float* out) {                                                    \
        levelKernel(volume, clips, clip, gain, n, out);                                            \
    }                                                                                              \
    attributes void addNoise##suffix(uint64_t first, float room, float self, size_t n,             \
                                     float* out) {                                                 \
        addNoiseKernel(first, room, self, n, out);                                                 \
    }                                                                                              \
    attributes void quantise##suffix(const float* in, size_t n, int16_t* out) {                    \
        quantiseKernel(in, n, out);                                                                \
    }                                                                                              \
    constexpr Kernels k##suffix{                                                                   \
        #suffix,       place##suffix,    interpolate##suffix, accumulate##suffix,                  \
        level##suffix, addNoise##suffix, quantise##suffix};

KV_BUILD(Baseline, __attribute__((no_sanitize("address", "undefined"))))
#if defined(__x86_64__)
// AVX-512 for its 64-bit multiplies and narrowing moves, on 256-bit vectors.
KV_BUILD(Avx2, __attribute__((target("avx2"), no_sanitize("address", "undefined"))))
KV_BUILD(Avx512, __attribute__((target("avx2,avx512f,avx512dq,avx512vl"),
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
