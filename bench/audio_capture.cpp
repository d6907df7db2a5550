// The microphone path per 2048-frame block: the capture unit renders the block from the acoustic
// model (a tone playing through the speaker to the bottom microphone) and hands it to its
// callback, which converts it to floats and runs a 2048-point real FFT, against a bare FFTW r2c
// of the same size; and the acoustic model's synthesis of one block alone. Prints the ratios to
// the bare transform (goal for the whole path: at most 5x). The path is the one of the app's runs
// on virtual time: queued execution, where the pacer hands each block over on the main thread
// (a capture thread, and its wake-up per block, is for the real clock only).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "audio/AcousticModel.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "audio/CaptureUnit.h"
#include "env/PlatformEnvironment.h"
#include "hw/AudioRoute.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

constexpr int kFrames = 2048;
constexpr double kRate = 352800;

// A 2048-point real FFT with its buffers, made once.
class Fft {
  public:
    Fft() : in_(kFrames), out_(kFrames / 2 + 1) {
        plan_ = fftwf_plan_dft_r2c_1d(kFrames, in_.data(), out_.data(), FFTW_MEASURE);
    }
    ~Fft() { fftwf_destroy_plan(plan_); }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
    float* input() { return in_.data(); }
    float run() {
        fftwf_execute(plan_);
        return out_[12][0];
    }

  private:
    std::vector<float> in_;
    std::vector<fftwf_complex> out_;
    fftwf_plan plan_;
};

// The device with a minute of 2 kHz playing through the speaker to the bottom microphone.
class ToneScene {
  public:
    ToneScene() {
        os::setExecutionMode(os::ExecutionMode::Queued);
        os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
        auto& session = audio::AudioSession::sharedInstance();
        session.setRecordPermission(audio::RecordPermission::Granted);
        session.setCategory(audio::Category::PlayAndRecord, audio::kOptionDefaultToSpeaker);
        session.setPreferredIOBufferDuration(kFrames / kRate);
        session.setActive(true);
        session.setOutputVolume(1.0f);
        audio::Pcm tone;
        tone.sampleRate = 44100;
        tone.channels.assign(1, std::vector<float>(44100 * 60));
        for (size_t i = 0; i < tone.channels[0].size(); ++i)
            tone.channels[0][i] = 0.5f * std::sin(2 * std::numbers::pi * 2000 * i / 44100.0);
        player_ = std::make_shared<audio::AudioPlayer>(std::make_shared<const audio::Pcm>(tone));
        player_->play();
    }

    // Back to the start of the tone before it ends, so that every block hears it.
    void keepPlaying() {
        if (player_->currentTime() > 50) player_->setCurrentTime(0);
    }

  private:
    platform::Environment environment_;
    std::shared_ptr<audio::AudioPlayer> player_;
};

void BM_CaptureToFft(benchmark::State& state) {
    ToneScene scene;
    Fft fft;
    std::vector<int16_t> block(kFrames);
    std::atomic<int> analysed{0};
    std::atomic<float> sink{0};
    auto unit = audio::CaptureUnit::make();
    unit->enableIO(audio::Scope::Input, audio::kInputElement, true);
    unit->setStreamFormat(audio::Scope::Output, audio::kInputElement,
                          audio::int16MonoFormat(kRate));
    unit->setInputCallback([&](audio::CaptureUnit& u, double, uint32_t frames) {
        u.render(audio::kInputElement, frames, block.data());
        for (uint32_t i = 0; i < frames; ++i) fft.input()[i] = block[i] / 32768.0f;
        sink = fft.run();
        ++analysed;
        return 0;
    });
    unit->initialize();
    if (unit->start() != 0 || unit->framesPerBlock() != kFrames) {
        state.SkipWithError("the capture unit did not start with 2048-frame blocks");
        return;
    }
    for (auto _ : state) {
        scene.keepPlaying();
        const int target = analysed + 1;
        os::RunLoop::main().runUntil([&] { return analysed >= target; }, 1);
    }
    unit->stop();
    benchmark::DoNotOptimize(sink.load());
}
BENCHMARK(BM_CaptureToFft)->Unit(benchmark::kMicrosecond);

// The model's synthesis of one block, on this thread, over the first 50 s of the tone.
void BM_SynthesisOfABlock(benchmark::State& state) {
    ToneScene scene;
    std::vector<float> samples(kFrames);
    const double start = os::Clock::shared().now();
    double at = start;
    for (auto _ : state) {
        audio::AcousticModel::current().render(at, kRate, samples);
        benchmark::DoNotOptimize(samples.data());
        at = at - start > 50 ? start : at + kFrames / kRate;
    }
}
BENCHMARK(BM_SynthesisOfABlock)->Unit(benchmark::kMicrosecond);

void BM_BareFft(benchmark::State& state) {
    Fft fft;
    for (int i = 0; i < kFrames; ++i)
        fft.input()[i] = 0.05f * std::sin(2 * std::numbers::pi * 2000 * i / kRate);
    for (auto _ : state) benchmark::DoNotOptimize(fft.run());
}
BENCHMARK(BM_BareFft)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto ratio = reporter.ratio("BM_CaptureToFft", "BM_BareFft"))
        std::printf(
            "capture -> FFT per 2048-frame block / bare FFTW r2c 2048: %.1fx (goal: at "
            "most 5x)\n",
            *ratio);
    if (auto ratio = reporter.ratio("BM_SynthesisOfABlock", "BM_BareFft"))
        std::printf("synthesis of a 2048-frame block / bare FFTW r2c 2048: %.1fx\n", *ratio);
    benchmark::Shutdown();
    return 0;
}
