/*
 * Gathers 16-bit samples until a buffer is full, runs one FFT over them on a background queue and
 * reports a frequency and level on the main queue. addSamples_inNumberFrames starts
 * performWithNumFrames, which calls analyse. running_ admits one analysis at a time, which is what
 * protects the analysis samples and FFT buffers; buffers that fill meanwhile are dropped. The
 * sample buffer has no lock, so samples must not be added from two threads at once.
 */
#include "framework/audio/PitchDetector.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "os/EnvironmentSlot.h"
#include "os/Queue.h"

// Holds only the plan. The arrays it was planned with can be freed at once because analyse
// executes it on each detector's own arrays, which FFTW allows when size and alignment match;
// fftwf_alloc gives that alignment. Executing a shared plan from several threads is allowed, but
// creating plans is not thread-safe by default.
struct PitchDetector::FftSetup {
    FftSetup() {
        float* in = fftwf_alloc_real(kN);
        fftwf_complex* out = fftwf_alloc_complex(kNOver2 + 1);
        // Estimated, not measured: for this size the estimated plan runs as fast as a measured
        // one, and measuring takes a quarter of a second at every launch.
        plan = fftwf_plan_dft_r2c_1d(kN, in, out, FFTW_ESTIMATE);
        fftwf_free(out);
        fftwf_free(in);
    }
    ~FftSetup() {
        if (plan) fftwf_destroy_plan(plan);
    }
    FftSetup(const FftSetup&) = delete;
    FftSetup& operator=(const FftSetup&) = delete;

    fftwf_plan plan = nullptr;
};

// The FFT's input and output, aligned as the plan expects.
struct PitchDetector::Buffers {
    // Memory from fftwf_alloc must go back through fftwf_free, not delete.
    struct Free {
        void operator()(void* p) const { fftwf_free(p); }
    };
    std::unique_ptr<float, Free> in{fftwf_alloc_real(kN)};
    std::unique_ptr<fftwf_complex, Free> out{fftwf_alloc_complex(kNOver2 + 1)};
};

std::shared_ptr<PitchDetector::FftSetup> PitchDetector::makeFftSetup() {
    return std::make_shared<FftSetup>();
}

std::shared_ptr<PitchDetector>
PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
    float sampleRate, int32_t lowBoundFrequency, int32_t hiBoundFrequency,
    std::weak_ptr<PitchDetectorDelegate> delegate) {
    return std::make_shared<PitchDetector>(sampleRate, lowBoundFrequency, hiBoundFrequency,
                                           std::move(delegate));
}

std::shared_ptr<PitchDetector> PitchDetector::initWithSampleRate_andDelegate(
    float sampleRate, std::weak_ptr<PitchDetectorDelegate> delegate) {
    return initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(sampleRate, 40, 4500,
                                                                   std::move(delegate));
}

PitchDetector::PitchDetector(float sampleRate, int32_t lowBoundFrequency, int32_t hiBoundFrequency,
                             std::weak_ptr<PitchDetectorDelegate> delegate)
    : lowBoundFrequency_(lowBoundFrequency),
      hiBoundFrequency_(hiBoundFrequency),
      sampleRate_(sampleRate),
      delegate_(std::move(delegate)) {
    setupFFT();
}

PitchDetector::~PitchDetector() = default;

void PitchDetector::setupFFT() {
    sampleBuffer_.assign(kBufferCapacity, 0);
    samplesInSampleBuffer_ = 0;
    analysisSamples_.assign(bufferLength_, 0);
    fft_ = os::EnvironmentSlot<FftSetup>::current().shared();
    buffers_ = std::make_unique<Buffers>();
    outputBuffer_.assign(kN, 0.0f);
}

std::shared_ptr<PitchDetectorDelegate> PitchDetector::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void PitchDetector::setDelegate(std::weak_ptr<PitchDetectorDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void PitchDetector::releaseOutputBuffer(std::vector<float>& buffer) {
    std::vector<float>().swap(buffer);
}

// A block of at least bufferLength_ samples replaces whatever was pending, and its tail is
// ignored. Shorter blocks are appended until the count exceeds bufferLength_. If that length were
// 1,000, blocks of 600 and 400 would not yet trigger; the next block would, and only the first
// 1,000 samples would be analysed.
void PitchDetector::addSamples_inNumberFrames(const int16_t* samples, int32_t count) {
    if (!samples || count <= 0) return;
    const auto n = static_cast<uint32_t>(count);
    bool full;
    if (n >= bufferLength_) {
        // A long block stands for a full buffer by itself.
        std::copy_n(samples, bufferLength_, sampleBuffer_.begin());
        samplesInSampleBuffer_ = bufferLength_;
        full = true;
    } else {
        // Up to bufferLength_ samples may be waiting and fewer than bufferLength_ arrive, so
        // sampleBuffer_ needs room for nearly twice that length.
        std::copy_n(samples, n, sampleBuffer_.begin() + samplesInSampleBuffer_);
        samplesInSampleBuffer_ += n;
        full = samplesInSampleBuffer_ > bufferLength_;
    }
    if (!full) return;
    // exchange returns the old value, so only the call that finds no analysis running starts one.
    // The samples are copied before queuing, as later blocks overwrite sampleBuffer_. The captured
    // shared_ptr keeps the detector alive until the work ends, so the detector must be owned by
    // one.
    if (!running_.exchange(true)) {
        std::copy_n(sampleBuffer_.begin(), bufferLength_, analysisSamples_.begin());
        os::Queue::global().async([self = shared_from_this()] { self->performWithNumFrames(kN); });
    }
    samplesInSampleBuffer_ = 0;
}

// Reads kN samples, so bufferLength_ must not be less than kN. Only the background analysis may
// call it, since it writes the shared buffers.
PitchDetector::Result PitchDetector::analyse(const int16_t* samples, bool focused) {
    float* in = buffers_->in.get();
    fftwf_complex* out = buffers_->out.get();
    for (int32_t k = 0; k < kN; ++k) in[k] = static_cast<float>(samples[k]) / 32768.0f;
    fftwf_execute_dft_r2c(fft_->plan, in, out);

    // Packs the spectrum into kN floats: the purely real first and last bins share the first two
    // slots, then each bin has a real and imaginary pair. Values are doubled, which makes each
    // power four times that of FFTW's own output.
    float* packed = outputBuffer_.data();
    packed[0] = 2 * out[0][0];
    packed[1] = 2 * out[kNOver2][0];
    for (int32_t b = 1; b < kNOver2; ++b) {
        packed[2 * b] = 2 * out[b][0];
        packed[2 * b + 1] = 2 * out[b][1];
    }
    auto power = [packed](int32_t b) {
        if (b < 0 || b >= kNOver2) return 0.0f;  // no such bin
        return packed[2 * b] * packed[2 * b] + packed[2 * b + 1] * packed[2 * b + 1];
    };

    const float rate = sampleRate_.load();
    Result result;
    if (focused) {
        // Rounds to the nearest bin, and that bin's frequency is reported, not the requested
        // pitch. If bins were 10 Hz apart, a focus of 1,004 Hz would read bin 100 and report 1,000
        // Hz.
        result.bin = static_cast<int32_t>(
            std::lround(static_cast<double>(focusedPitch_.load()) * kN / rate));
    } else {
        float best = 0;
        // Starts at bin 2, past the slot pair that mixes the first and last bins, and stops below
        // 20 kHz. On equal power the lower bin wins; with no power at all the bin keeps its
        // initial value.
        for (int32_t b = 2; b < kNOver2 && static_cast<float>(b) * rate / kN < 20000.0f; ++b) {
            const float p = power(b);
            if (p > best) {
                best = p;
                result.bin = b;
            }
        }
    }
    result.frequency = static_cast<float>(result.bin) * rate / kN;
    const float p = power(result.bin);
    // The cutoff is where the formula reaches zero: 0.00002 * 0.5 * 100000 is 1, whose logarithm
    // is 0. Levels are therefore never negative and log10 never sees zero. A power of 0.02 gives
    // 10 * log10(1000), or 30.
    result.decibel = p < 0.00002f ? 0.0f : 10.0f * std::log10(p * 0.5f * 100000.0f);
    return result;
}

// Runs on the background queue, and getOutputBuffer is called there too, before the result reaches
// the main queue. A frame count other than kN skips the analysis but still reports a default
// Result.
void PitchDetector::performWithNumFrames(int32_t frames) {
    auto target = delegate();
    const uint32_t has = target ? target->respondsTo() : 0;
    const bool focused =
        focusedPitch_.load() > 0 && (has & PitchDetectorDelegate::kUpdatedFocusedPitchDecibel);
    Result result;
    if (frames == kN) result = analyse(analysisSamples_.data(), focused);
    if (target && (has & PitchDetectorDelegate::kGetOutputBuffer)) {
        // The swap gives the spectrum to the delegate without copying it and leaves a zeroed
        // buffer of kN floats, the size the next analysis writes into.
        std::vector<float> handed(kN, 0.0f);
        handed.swap(outputBuffer_);
        target->getOutputBuffer(std::move(handed));
    } else {
        std::fill(outputBuffer_.begin(), outputBuffer_.end(), 0.0f);
    }
    target.reset();
    std::weak_ptr<PitchDetector> weak = weak_from_this();
    // The delegate is fetched again because it may have changed since the analysis, so its
    // abilities are asked for again too. At most one of the three callbacks is made.
    os::Queue::main().async([weak, result, focused] {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!delegate) return;
        const uint32_t ops = delegate->respondsTo();
        if (focused && (ops & PitchDetectorDelegate::kUpdatedFocusedPitchDecibel)) {
            delegate->updatedFocusedPitch_decibel(result.frequency, result.decibel);
        } else if (ops & PitchDetectorDelegate::kUpdatedPitchDecibel) {
            delegate->updatedPitch_decibel(result.frequency, result.decibel);
        } else if (ops & PitchDetectorDelegate::kUpdatedPitch) {
            delegate->updatedPitch(result.frequency);
        }
    });
    // Must come after the last use of the shared buffers, or a new analysis could overwrite them.
    // The queued result is a copy and does not depend on them.
    running_.store(false);
}
