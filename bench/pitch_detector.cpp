// One analysis of the pitch detector (2048 16-bit samples to floats, the FFT, the doubled packed
// spectrum, the strongest bin below 20 kHz and its level) against a bare FFTW r2c of the same
// size. Prints the ratio of the two; the goal is 1.5x or less.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "env/PlatformEnvironment.h"
#include "framework/audio/PitchDetector.h"
#include "os/EnvironmentSlot.h"

namespace {

constexpr int kFrames = 2048;
constexpr double kRate = 352800;

std::vector<int16_t> benchTone() {
    std::vector<int16_t> out(kFrames);
    for (int i = 0; i < kFrames; ++i)
        out[i] = static_cast<int16_t>(
            std::lround(3000 * std::sin(2 * std::numbers::pi * 2000 * i / kRate)));
    return out;
}

void BM_PitchDetectorAnalysis(benchmark::State& state) {
    platform::Environment environment;
    os::EnvironmentSlot<PitchDetector::FftSetup> fft{PitchDetector::makeFftSetup};
    auto detector = PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
        static_cast<float>(kRate), 10, 15000, {});
    const auto samples = benchTone();
    for (auto _ : state) benchmark::DoNotOptimize(detector->analyse(samples.data(), false));
}
BENCHMARK(BM_PitchDetectorAnalysis)->Unit(benchmark::kMicrosecond);

void BM_BareFftw(benchmark::State& state) {
    float* in = fftwf_alloc_real(kFrames);
    fftwf_complex* out = fftwf_alloc_complex(kFrames / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFrames, in, out, FFTW_MEASURE);
    const auto samples = benchTone();
    for (int i = 0; i < kFrames; ++i) in[i] = samples[i] / 32768.0f;
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out[12][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
BENCHMARK(BM_BareFftw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto ratio = reporter.ratio("BM_PitchDetectorAnalysis", "BM_BareFftw"))
        std::printf("pitch detector analysis / bare FFTW r2c 2048: %.2fx (goal: 1.5x or less)\n",
                    *ratio);
    benchmark::Shutdown();
    return 0;
}
