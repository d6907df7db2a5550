// Every build of the synthesis kernels this processor runs gives, bit for bit, what the plain
// scalar arithmetic gives: the rendered sound must not depend on the machine.
#include "audio/SynthesisKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace audio::kernels {

// A failure names the build.
void PrintTo(const Kernels& kernels, std::ostream* out) {
    *out << kernels.name;
}

}  // namespace audio::kernels

namespace {

namespace kernels = audio::kernels;

// Half the reach of a sample's taps, in the sound's samples. A place counts as heard from 12
// before the sound's first frame up to, but not including, 12 past its length, and the first tap
// lies 11 before the place's whole part.
constexpr int kHalf = 12;
// Steps into which the distance between two of the sound's samples is split. The fraction is
// rounded to the nearest step, so a phase can come out as 512 itself; weight tables that serve any
// place therefore need kPhases + 1 rows.
constexpr int kPhases = 512;

// GetParam() is one build's table of kernel functions. The fixture holds no state, so the tests
// may run in any order.
class SynthesisKernelsTest : public testing::TestWithParam<kernels::Kernels> {};

// Comparing the bit patterns is stricter than comparing floats: 0.0f == -0.0f holds, but their
// bits differ, and a result off by the last bit fails.
uint32_t bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Works out each sample's place anew in double arithmetic and holds the build's first tap and
// phase to it. Places are integers once rounded, so they are compared exactly.
TEST_P(SynthesisKernelsTest, PlacesAsTheScalarArithmetic) {
    struct Case {
        double start, rate, soundStart, soundRate;
        // The run starts at entry `from` of the offsets table and is n samples long. The last
        // case, with from 3 and n 1, has its place at 3 / 8000 * 44100 = 16.5375, just inside its
        // limit of 5 + 12 = 17; its first tap is 16 - 11 = 5 and its phase 275.
        size_t from, n;
        double frames;
    };
    // A clock far from zero, rates that are and are not whole multiples, sounds that start and
    // end inside the run.
    const Case cases[] = {
        {1.7e9 + 0.123, 352800, 1.7e9, 44100, 0, 256, 44100 * 60},
        {1.7e9 + 0.0001, 352800, 1.7e9 + 0.0003, 44100, 0, 256, 44100},
        {2.5, 48000, 2.5 - 0.001, 44100, 100, 93, 180},
        {1000.0, 44100, 999.99, 48000, 0, 255, 600},
        {0.0, 8000, 0.0, 44100, 3, 1, 5},
    };
    for (const Case& c : cases) {
        std::vector<double> offsets(c.from + c.n + 4);
        // The same division as in the expected place below, so both start from the same rounded
        // double. Multiplying by 1 / rate could round differently and move a place across a phase
        // step.
        for (size_t k = 0; k < offsets.size(); ++k) offsets[k] = static_cast<double>(k) / c.rate;
        const double last = c.frames + kHalf;
        // The kernel's sample 0 is entry `from` of the table. Placing holds a bare pointer into
        // the vector, which must outlive the call and keep its storage.
        const kernels::Placing placing{.start = c.start,
                                       .offsets = offsets.data() + c.from,
                                       .soundStart = c.soundStart,
                                       .soundRate = c.soundRate,
                                       .last = last,
                                       .half = kHalf,
                                       .phases = kPhases};
        std::vector<int32_t> firsts(kernels::kRun), phases(kernels::kRun);
        GetParam().place(placing, c.n, firsts.data(), phases.data());
        int heard = 0;
        for (size_t i = 0; i < c.n; ++i) {
            const size_t k = c.from + i;
            // The two clock readings are subtracted before the small offset is added. Near 1.7e9
            // neighbouring doubles lie about 2.4e-7 s apart, a twelfth of a sample at 352800 Hz,
            // so adding the offset to the start first would round it and shift phases by several
            // steps.
            const double pos =
                ((c.start - c.soundStart) + static_cast<double>(k) / c.rate) * c.soundRate;
            SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", sample " << k);
            // For an unheard sample only the phase of -1 is promised; its first tap is not looked
            // at.
            if (pos < -kHalf || pos >= last) {
                EXPECT_EQ(phases[i], -1);
                continue;
            }
            ++heard;
            // A cast cuts towards zero, so kHalf is added first to keep the value from being
            // negative, and taken off after. A place of -0.25 becomes 11.75, then 11, then -1; a
            // plain cast would give 0 and a negative fraction.
            const long base = static_cast<long>(pos + kHalf) - kHalf;
            EXPECT_EQ(firsts[i], base - kHalf + 1);
            // Adding 0.5 before the cast rounds to the nearest step. A fraction of 0.9995 gives
            // 512.24, hence phase 512, and the base is not moved on to make it phase 0.
            EXPECT_EQ(phases[i],
                      static_cast<int32_t>((pos - static_cast<double>(base)) * kPhases + 0.5));
        }
        // Guards the case itself: if no sample heard the sound, the checks of first tap and phase
        // would never have run.
        EXPECT_GT(heard, 0);
    }
}

// On a clock far from zero, at eight times the sound's rate, a sample's place is an eighth of the
// sound's sample on from the one before: the phases repeat every eight samples, whatever the time.
TEST_P(SynthesisKernelsTest, PlacesEveryEighthSampleOnePlaceOn) {
    // Eight times 44100, so neighbouring samples lie 512 / 8 = 64 phases apart.
    constexpr double kRate = 352800;
    std::vector<double> offsets(kernels::kRun + 4);
    for (size_t k = 0; k < offsets.size(); ++k) offsets[k] = static_cast<double>(k) / kRate;
    for (const double since : {0.2500123, 3.3e-4, 41.123456789}) {
        SCOPED_TRACE(testing::Message() << since << " s into the sound");
        const double start = 1772442000.0 + 123.456;
        // The sound is taken as 60 s long and the latest start is about 41 s in, so the places
        // stay well inside it and no phase of -1 upsets the pattern checked below.
        const kernels::Placing placing{.start = start,
                                       .offsets = offsets.data(),
                                       .soundStart = start - since,
                                       .soundRate = 44100,
                                       .last = 44100.0 * 60 + kHalf,
                                       .half = kHalf,
                                       .phases = kPhases};
        std::vector<int32_t> firsts(kernels::kRun), phases(kernels::kRun);
        GetParam().place(placing, kernels::kRun, firsts.data(), phases.data());
        for (size_t i = 0; i + 8 < kernels::kRun; ++i) {
            // Eight samples on is exactly one of the sound's samples on: the phase returns and the
            // first tap moves by one. Rounding that drifted with the clock reading would break
            // this for some sample.
            ASSERT_EQ(phases[i + 8], phases[i]) << "sample " << i;
            ASSERT_EQ(firsts[i + 8], firsts[i] + 1) << "sample " << i;
            // Steps of 64 leave the remainder by 64 unchanged, also across the wrap into the next
            // of the sound's samples. From phase 278 the run goes 342, 406, 470, then 534 - 512 =
            // 22, and each leaves 22.
            ASSERT_EQ(phases[i] % (kPhases / 8), phases[0] % (kPhases / 8)) << "sample " << i;
        }
    }
}

// Compares the kernel with sums written out here, and also holds the single-sample interpolateAt
// to the same bits, so either may be used for a sample without changing the sound.
TEST_P(SynthesisKernelsTest, InterpolatesAsTheScalarSums) {
    // A fixed seed gives every build the same weights and samples, and lets a failure be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // A phase picks a row of kTaps weights. The phases below are i % 8 or -1, so eight rows are
    // enough here.
    constexpr int kRows = 8;
    std::vector<float> weights(kRows * kernels::kTaps);
    for (float& w : weights) w = uniform(random) * 0.1f;
    constexpr long kSize = 200;
    std::vector<float> samples(kSize);
    for (float& s : samples) s = uniform(random);
    // Runs inside the sound, across both of its ends, with unheard samples, and a ragged tail.
    std::vector<int32_t> firsts, phases;
    // First taps run from 0 to 57 in threes, then 170 to 189 near the end of the 200 samples, then
    // from kTaps - 2 before the start upwards. Samples 5, 18, 31, 44 and 57 are unheard, so gaps
    // fall in each stretch. The count of 61 is no multiple of 4 or 8, which leaves a tail.
    for (int i = 0; i < 61; ++i) {
        firsts.push_back(i < 20   ? 3 * i
                         : i < 40 ? kSize - 30 + (i - 20)
                                  : -kernels::kTaps + i - 38);
        phases.push_back(i % 13 == 5 ? -1 : i % kRows);
    }
    // 99 cannot pass for a result, so a sample the kernel leaves unwritten shows up, including an
    // unheard one, which must be set to 0.
    std::vector<float> values(firsts.size(), 99.0f);
    GetParam().interpolate(weights.data(), samples.data(), kSize, firsts.data(), phases.data(),
                           firsts.size(), values.data());
    for (size_t i = 0; i < firsts.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i << ", first " << firsts[i]);
        if (phases[i] < 0) {
            EXPECT_EQ(values[i], 0.0f);
            continue;
        }
        const float* w = weights.data() + phases[i] * kernels::kTaps;
        const long first = firsts[i];
        float expected = 0;
        // The order of adding depends on whether all the taps lie inside the sound. Float addition
        // rounds at each step, so a build that took the other branch's order would differ in the
        // last bits.
        if (first >= 0 && first + kernels::kTaps <= kSize) {
            // Eight running sums in tap order, paired low with high, then in a fixed order.
            float sums[8] = {};
            // Tap t belongs to sum t % 8, as in the lanes of an eight-wide register. A build with
            // narrower registers must still keep these eight sums apart.
            for (int t = 0; t < kernels::kTaps; ++t) sums[t % 8] += w[t] * samples[first + t];
            float pairs[4];
            for (int j = 0; j < 4; ++j) pairs[j] = sums[j] + sums[j + 4];
            expected = (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
        } else {
            // Taps outside the sound are skipped, so the samples array is never read before its
            // start or past its end, and the rest go into one sum in tap order.
            for (int t = 0; t < kernels::kTaps; ++t) {
                const long j = first + t;
                if (j >= 0 && j < kSize) expected += w[t] * samples[j];
            }
        }
        EXPECT_EQ(bits(values[i]), bits(expected));
        EXPECT_EQ(bits(kernels::interpolateAt(weights.data(), samples.data(), kSize, first,
                                              static_cast<size_t>(phases[i]))),
                  bits(expected));
    }
}

// Checks accumulate against the same build's place and interpolate, with the pan and volume
// arithmetic written out here. The reference is thus only as good as those two kernels, which have
// tests of their own.
TEST_P(SynthesisKernelsTest, AccumulatesEachSoundAsPlacedInterpolatedAndPanned) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> weights((kPhases + 1) * kernels::kTaps);
    for (float& w : weights) w = uniform(random) * 0.1f;
    constexpr long kSize = 300;
    std::vector<float> left(kSize), right(kSize);
    for (float& s : left) s = uniform(random);
    for (float& s : right) s = uniform(random);
    struct Case {
        bool stereo;
        float pan, volume;
        size_t n;
    };
    // Mono and stereo, panned either way, whole and ragged runs; the sound starts and ends inside
    // the run, so some samples do not hear it.
    const Case cases[] = {{false, 0.0f, 0.8f, 256},
                          {false, -0.3f, 1.0f, 93},
                          {true, 0.25f, 0.6f, 256},
                          {true, -0.7f, 0.9f, 13}};
    // At 3000 Hz each sample moves 14.7 of the sound's samples on, and the sound starts five
    // samples into the run. Places are (i - 5) * 14.7, heard from -12 up to 312: samples 5 to 26.
    // The run of 13 therefore hears 8 samples, the longer ones 22.
    const double rate = 3000;
    std::vector<double> offsets(kernels::kRun + 4);
    for (size_t k = 0; k < offsets.size(); ++k) offsets[k] = static_cast<double>(k) / rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << ", n " << c.n);
        const kernels::Placing placing{.start = 1000.0,
                                       .offsets = offsets.data(),
                                       .soundStart = 1000.0 + 5.0 / rate,
                                       .soundRate = 44100,
                                       .last = kSize + kHalf,
                                       .half = kHalf,
                                       .phases = kPhases};
        // A null second channel marks a mono sound. The pan only ever turns one side down: 0.25
        // gives left 0.75 and right 1, and -0.7 gives left 1 and right 0.3.
        const kernels::Sound sound{.first = left.data(),
                                   .second = c.stereo ? right.data() : nullptr,
                                   .size = kSize,
                                   .left = std::min(1.0f, 1.0f - c.pan),
                                   .right = std::min(1.0f, 1.0f + c.pan),
                                   .volume = c.volume};
        std::vector<float> out(c.n);
        // The output starts out non-zero because accumulate adds to what is there; a build that
        // overwrote it would fail. The copy for the expected values must be taken before the call.
        for (float& s : out) s = uniform(random) * 0.01f;
        std::vector<float> expected = out;
        GetParam().accumulate(placing, weights.data(), sound, c.n, out.data());

        std::vector<int32_t> firsts(kernels::kRun), phases(kernels::kRun);
        std::vector<float> firstValues(c.n), secondValues(c.n);
        GetParam().place(placing, c.n, firsts.data(), phases.data());
        GetParam().interpolate(weights.data(), left.data(), kSize, firsts.data(), phases.data(),
                               c.n, firstValues.data());
        GetParam().interpolate(weights.data(), right.data(), kSize, firsts.data(), phases.data(),
                               c.n, secondValues.data());
        int heard = 0;
        for (size_t i = 0; i < c.n; ++i) {
            heard += phases[i] >= 0;
            // The order of the products and sums is part of what is compared. A mono sound is
            // scaled by the mean of both sides, so at pan 0 it passes unchanged and at -0.3 it is
            // scaled by (1 + 0.7) / 2 = 0.85.
            const float value =
                c.stereo ? (firstValues[i] * sound.left + secondValues[i] * sound.right) * 0.5f
                         : firstValues[i] * (sound.left + sound.right) * 0.5f;
            expected[i] += value * sound.volume;
            EXPECT_EQ(bits(out[i]), bits(expected[i])) << "sample " << i;
        }
        EXPECT_GT(heard, 0);
        // Together with the check above, this makes sure the run held both heard and unheard
        // samples.
        EXPECT_LT(heard, static_cast<int>(c.n));
    }
}

// What a sample's taps sum to, as the scalar code adds them: eight running sums in tap order,
// paired low with high, then in a fixed order; at either end of the sound, one sum of the taps
// inside it; 0 where the sample does not hear the sound.
float scalarTaps(const std::vector<float>& weights, const std::vector<float>& samples, long first,
                 int32_t phase) {
    // Must come before the row is looked up: -1 cast to size_t would become a huge index.
    if (phase < 0) return 0;
    const float* w = weights.data() + static_cast<size_t>(phase) * kernels::kTaps;
    // Signed, because `first` may be negative and is compared with it; an unsigned size would turn
    // such a first tap into a very large number.
    const auto size = static_cast<long>(samples.size());
    float sum = 0;
    if (first >= 0 && first + kernels::kTaps <= size) {
        float sums[8] = {};
        for (int t = 0; t < kernels::kTaps; ++t) sums[t % 8] += w[t] * samples[first + t];
        float pairs[4];
        for (int j = 0; j < 4; ++j) pairs[j] = sums[j] + sums[j + 4];
        return (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
    }
    for (int t = 0; t < kernels::kTaps; ++t) {
        const long j = first + t;
        if (j >= 0 && j < size) sum += w[t] * samples[j];
    }
    return sum;
}

// Long runs inside a long sound, which a build may sum many samples at a time, beside runs it must
// take sample by sample: each sample still sums as the scalar code does.
TEST_P(SynthesisKernelsTest, InterpolatesLongRunsAsTheScalarSums) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> weights((kPhases + 1) * kernels::kTaps);
    for (float& w : weights) w = uniform(random) * 0.1f;
    // Longer than 16-bit offsets reach.
    std::vector<float> samples(70000);
    for (float& s : samples) s = uniform(random);
    const auto size = static_cast<int32_t>(samples.size());
    // The lambdas capture nothing and so convert to plain function pointers. `first` is given the
    // sound's size so that a case can be laid out from its end.
    struct Case {
        const char* name;
        int32_t (*first)(int32_t i, int32_t size);
        int32_t (*phase)(int32_t i);
    };
    // Sample 77 of the third case has phase (80 % 8) * 64 + 17 + 1 = 18 where the pattern has 17,
    // so a build that trusts a repeat after looking at a few samples is caught. The far samples
    // lie over 65535 from their neighbours, past any 16-bit offset. The backwards case starts at
    // phase 512, the extra row.
    const Case cases[] = {
        {"eight times the sound's rate", [](int32_t i, int32_t) { return 1000 + i / 8; },
         [](int32_t i) { return (i % 8) * 64 + i % 5; }},
        {"eight times the sound's rate, on fixed phases",
         [](int32_t i, int32_t) { return 1000 + (i + 3) / 8; },
         [](int32_t i) { return (i + 3) % 8 * 64 + 17; }},
        {"on fixed phases but for one sample",
         [](int32_t i, int32_t) { return 1000 + (i + 3) / 8; },
         [](int32_t i) { return (i + 3) % 8 * 64 + 17 + (i == 77 ? 1 : 0); }},
        {"on fixed phases up to the sound's end",
         [](int32_t i, int32_t size) { return size - 54 + i / 8; },
         [](int32_t i) { return i % 8 * 64; }},
        {"a little over the sound's rate", [](int32_t i, int32_t) { return 2000 + i * 147 / 160; },
         [](int32_t i) { return i * 37 % (kPhases + 1); }},
        {"under the sound's rate", [](int32_t i, int32_t) { return 300 + i * 5; },
         [](int32_t i) { return i * 11 % kPhases; }},
        {"backwards", [](int32_t i, int32_t) { return 5000 - i; },
         [](int32_t i) { return kPhases - i; }},
        {"some samples far from the others",
         [](int32_t i, int32_t size) { return i % 16 == 9 ? size - 40 : 10 + i; },
         [](int32_t i) { return i % 7; }},
        {"across the sound's end", [](int32_t i, int32_t size) { return size - 150 + i; },
         [](int32_t i) { return 400 - i; }},
        {"across the sound's start", [](int32_t i, int32_t) { return i - 100; },
         [](int32_t i) { return i; }},
        {"with samples that do not hear the sound", [](int32_t i, int32_t) { return 700 + i / 3; },
         [](int32_t i) { return i % 37 == 3 ? -1 : 3 * i % kPhases; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Past a whole run, ending with a part of one.
        constexpr int32_t kCount = kernels::kRun + 40;
        std::vector<int32_t> firsts(kCount), phases(kCount);
        for (int32_t i = 0; i < kCount; ++i) {
            firsts[i] = c.first(i, size);
            phases[i] = c.phase(i);
        }
        std::vector<float> values(kCount, 99.0f);
        GetParam().interpolate(weights.data(), samples.data(), size, firsts.data(), phases.data(),
                               kCount, values.data());
        for (int32_t i = 0; i < kCount; ++i) {
            // Compared by bits for unheard samples too, so these must be positive zero.
            ASSERT_EQ(bits(values[i]), bits(scalarTaps(weights, samples, firsts[i], phases[i])))
                << "sample " << i << ", first " << firsts[i] << ", phase " << phases[i];
        }
    }
}

// A capture's run through a long sound it hears throughout, at eight times the sound's rate (the
// app's): the places, sums and pan law of every sample as the scalar code has them.
TEST_P(SynthesisKernelsTest, AccumulatesALongSoundAsTheScalarCode) {
    // Here the expected values come from no kernel at all: place, taps and pan are each worked out
    // in plain code, so an error shared by a build's own kernels cannot hide.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> weights((kPhases + 1) * kernels::kTaps);
    for (float& w : weights) w = uniform(random) * 0.1f;
    std::vector<float> left(44100), right(44100);
    for (float& s : left) s = uniform(random);
    for (float& s : right) s = uniform(random);
    const double rate = 352800, soundRate = 44100;
    std::vector<double> offsets(kernels::kRun + 4);
    for (size_t k = 0; k < offsets.size(); ++k) offsets[k] = static_cast<double>(k) / rate;
    struct Case {
        bool stereo;
        float pan, volume;
        double into;  // where the run starts in the sound, in seconds
    };
    // Each start lies far enough from both ends of the one-second sound that every sample hears it
    // with all its taps inside. That is why the loop below has no unheard branch.
    const Case cases[] = {
        {false, 0.0f, 0.9f, 0.25}, {false, 0.4f, 0.5f, 0.7123}, {true, -0.2f, 1.0f, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << ", from " << c.into << " s");
        const double start = 1.7e9 + 3.0, soundStart = start - c.into;
        const kernels::Placing placing{.start = start,
                                       .offsets = offsets.data(),
                                       .soundStart = soundStart,
                                       .soundRate = soundRate,
                                       .last = static_cast<double>(left.size()) + kHalf,
                                       .half = kHalf,
                                       .phases = kPhases};
        const kernels::Sound sound{.first = left.data(),
                                   .second = c.stereo ? right.data() : nullptr,
                                   .size = static_cast<long>(left.size()),
                                   .left = std::min(1.0f, 1.0f - c.pan),
                                   .right = std::min(1.0f, 1.0f + c.pan),
                                   .volume = c.volume};
        std::vector<float> out(kernels::kRun);
        for (float& s : out) s = uniform(random) * 0.01f;
        std::vector<float> expected = out;
        GetParam().accumulate(placing, weights.data(), sound, out.size(), out.data());
        for (size_t k = 0; k < out.size(); ++k) {
            // With the run starting 0.25 s in, sample 0 lies at 11025, giving first tap 11014 and
            // phase 0; sample 1 lies an eighth further on, at phase 64.
            const double pos = ((start - soundStart) + static_cast<double>(k) / rate) * soundRate;
            const long base = static_cast<long>(pos + kHalf) - kHalf;
            const long first = base - kHalf + 1;
            const auto phase =
                static_cast<int32_t>((pos - static_cast<double>(base)) * kPhases + 0.5);
            const float value = scalarTaps(weights, left, first, phase);
            const float mixed = c.stereo
                                    ? (value * sound.left +
                                       scalarTaps(weights, right, first, phase) * sound.right) *
                                          0.5f
                                    : value * (sound.left + sound.right) * 0.5f;
            expected[k] += mixed * sound.volume;
            ASSERT_EQ(bits(out[k]), bits(expected[k])) << "sample " << k;
        }
    }
}

// The 19 inputs leave a tail after any group of 4, 8 or 16. They include negative zero, whose sign
// must survive, and values on both sides of the clip levels.
TEST_P(SynthesisKernelsTest, LevelsClipsAndGainsAsTheScalarCode) {
    const std::vector<float> in = {0.0f,  -0.0f, 0.3f,      -0.3f, 0.95f,   -0.95f, 1.2f,
                                   -1.2f, 0.5f,  -0.51f,    1e-7f, 0.7071f, -0.65f, 0.6f,
                                   0.61f, 2.0f,  -0.00001f, 0.42f, -0.999f};
    struct Case {
        float volume;
        bool clips;
        float clip, gain;
    };
    // The first case does not clip, so 1.2 must pass its clip level of 1 untouched. In the last,
    // 2.0 * 0.5 lands exactly on the clip level.
    const Case cases[] = {{1.0f, false, 1.0f, 0.0316f},
                          {0.8f, true, 0.6f, 0.5f},
                          {0.37f, true, 0.1f, 3.0f},
                          {0.5f, true, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        std::vector<float> out = in;
        GetParam().level(c.volume, c.clips, c.clip, c.gain, out.size(), out.data());
        for (size_t i = 0; i < in.size(); ++i) {
            float mixed = in[i] * c.volume;
            // Clipping falls between volume and gain, so the gain scales the clipped value. In the
            // second case 0.95 * 0.8 = 0.76 is cut to 0.6 and leaves as 0.3.
            if (c.clips) mixed = std::clamp(mixed, -c.clip, c.clip);
            EXPECT_EQ(bits(out[i]), bits(mixed * c.gain))
                << "sample " << i << ", clip " << c.clip << ", volume " << c.volume;
        }
    }
}

TEST_P(SynthesisKernelsTest, AddsTheNoiseOfEachSample) {
    // The noise is a function of the sample's 64-bit index alone, so a run may be split anywhere
    // without changing it. The last start reaches index 2^64 - 3, which a build that keeps fewer
    // bits of the index would get wrong.
    for (const uint64_t first : {uint64_t{0}, uint64_t{123456789}, ~uint64_t{0} - 40}) {
        constexpr size_t kCount = 39;
        std::vector<float> out(kCount);
        for (size_t i = 0; i < kCount; ++i) out[i] = 0.01f * static_cast<float>(i);
        const float room = 0.003f, self = 0.0007f;
        GetParam().addNoise(first, room, self, kCount, out.data());
        for (size_t i = 0; i < kCount; ++i) {
            // Unsigned arithmetic wraps modulo 2^64, and the mixing relies on it in the sum and in
            // both products. A build with only 32-bit multiplies must still produce the full low
            // 64 bits.
            uint64_t x = first + i + 0x9E3779B97F4A7C15ull;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            x ^= x >> 31;
            // Cuts x into four 16-bit parts. The room takes the upper two and the self noise the
            // lower two, so the two noises share no bits.
            const auto part = [x](int shift) { return static_cast<float>((x >> shift) & 0xFFFF); };
            // Two even parts, summed and centred, lie from -1 to just under 1 with a variance of
            // about 1/6. The factor is the square root of 6 and brings that to about 1, so `room`
            // and `self` act as root-mean-square levels, with peaks near 2.45 times as high.
            const float roomNoise = ((part(48) + part(32)) / 65536.0f - 1.0f) * 2.44948974f;
            const float selfNoise = ((part(16) + part(0)) / 65536.0f - 1.0f) * 2.44948974f;
            // The two noises are added together first and then to the output; adding them one
            // after the other could round differently.
            const float expected =
                0.01f * static_cast<float>(i) + (room * roomNoise + self * selfNoise);
            EXPECT_EQ(bits(out[i]), bits(expected)) << "sample " << first + i;
        }
    }
}

TEST_P(SynthesisKernelsTest, QuantisesHalfAwayFromZero) {
    // Half of one 16-bit step, where the rounding rule shows: half a step goes to 1 and its
    // negative to -1, while rounding halves to even would give 0 for both.
    const float half = 0.5f / 32768.0f;
    const std::vector<float> in = {
        0.0f,   -0.0f,  half,      -half,      3 * half, -3 * half,           0.49f,
        -0.49f, 1.0f,   -1.0f,     1.5f,       -1.5f,    32766.5f / 32768.0f, -32767.5f / 32768.0f,
        1e-9f,  -1e-9f, 0.123456f, -0.987654f, 0.75f};
    // Full scale is 32768, so 1.0 does not fit and is held at 32767, while -1.0 fits as -32768;
    // 1.5 and -1.5 must saturate and not wrap round. 0.49 gives 16056.32 and so 16056.
    const std::vector<int16_t> expected = {0,      0,     1,      -1,     2,      -2,    16056,
                                           -16056, 32767, -32768, 32767,  -32768, 32767, -32768,
                                           0,      0,     4045,   -32363, 24576};
    std::vector<int16_t> out(in.size());
    GetParam().quantise(in.data(), in.size(), out.data());
    EXPECT_EQ(out, expected);
}

// Each supported build runs the whole suite. Begin and end come from separate calls, so
// supportedKernels() has to give the same range each time.
INSTANTIATE_TEST_SUITE_P(EachBuild, SynthesisKernelsTest,
                         testing::ValuesIn(kernels::supportedKernels().begin(),
                                           kernels::supportedKernels().end()),
                         [](const testing::TestParamInfo<kernels::Kernels>& info) {
                             // The build's name becomes part of the test's name, so it must be
                             // unique and made only of letters, digits and underscores, as
                             // GoogleTest requires.
                             return std::string(info.param.name);
                         });

}  // namespace
