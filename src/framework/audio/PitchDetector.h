#pragma once
// A 2048-point FFT analyser of 16-bit samples. Its owner feeds it blocks of any length; it analyses
// one block of 2048 samples at a time on a background thread (blocks that complete a buffer while
// an analysis runs are dropped, never queued) and reports a frequency and a level in decibels on
// the main thread: those of the strongest bin below 20 kHz, or those of the bin of a focused
// frequency.
//
// Scaling follows the packed real FFT the levels were calibrated on: every bin but 0 holds twice
// the plain transform, bin 0 holds the DC and Nyquist values (also doubled). The level of bin c is
// 10 log10(P * 0.5e5) with P = |X[c]|^2, or 0 when P < 2e-5.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class PitchDetector;

class PitchDetectorDelegate {
  public:
    // The optional operations a delegate has, as bits of respondsTo().
    enum Operation : uint32_t {
        kUpdatedFocusedPitchDecibel = 1,
        kUpdatedPitchDecibel = 2,
        kUpdatedPitch = 4,
        kGetOutputBuffer = 8,
    };
    virtual ~PitchDetectorDelegate() = default;
    virtual uint32_t respondsTo() const { return 0; }

    // One result per analysis, on the main thread, to the first operation the delegate has:
    // the focused one while a focused pitch is set, then the frequency and level, then the
    // frequency alone.
    virtual void updatedFocusedPitch_decibel(float /*frequency*/, float /*decibel*/) {}
    virtual void updatedPitch_decibel(float /*frequency*/, float /*decibel*/) {}
    virtual void updatedPitch(float /*frequency*/) {}
    // The spectrum of every analysis (2048 floats, real and imaginary part per bin), on the
    // analysis thread; the delegate owns it from then on.
    virtual void getOutputBuffer(std::vector<float> /*buffer*/) {}
};

class PitchDetector : public std::enable_shared_from_this<PitchDetector> {
  public:
    static constexpr int32_t kLog2n = 11;
    static constexpr int32_t kN = 1 << kLog2n;  // 2048
    static constexpr int32_t kNOver2 = kN / 2;
    // The samples held can reach a full buffer plus one block just short of it.
    static constexpr uint64_t kBufferCapacity = 2 * kN;

    // The FFT plan every detector of one launch executes on its own buffers (made once: planning
    // is slow and not thread-safe, executing is both fast and thread-safe).
    struct FftSetup;
    static std::shared_ptr<FftSetup> makeFftSetup();

    static std::shared_ptr<PitchDetector> initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
        float sampleRate, int32_t lowBoundFrequency, int32_t hiBoundFrequency,
        std::weak_ptr<PitchDetectorDelegate> delegate);
    // Bounds 40 and 4500.
    static std::shared_ptr<PitchDetector> initWithSampleRate_andDelegate(
        float sampleRate, std::weak_ptr<PitchDetectorDelegate> delegate);

    PitchDetector(float sampleRate, int32_t lowBoundFrequency, int32_t hiBoundFrequency,
                  std::weak_ptr<PitchDetectorDelegate> delegate);
    ~PitchDetector();
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    void setupFFT();

    // Collects `count` samples (on the feeding thread, main in the app): a block of 2048 or more
    // replaces what is held with its first 2048; a shorter one is appended. A full buffer starts
    // an analysis of its first 2048 samples unless one runs, and is emptied either way.
    void addSamples_inNumberFrames(const int16_t* samples, int32_t count);
    // The analysis of the samples handed to it (always 2048), on the calling thread.
    void performWithNumFrames(int32_t frames);

    static int32_t outputBufferSize() { return kN * 2; }
    static void releaseOutputBuffer(std::vector<float>& buffer);
    void releaseMemory() {}

    // One analysis of 2048 samples, without delivering it: what the background thread computes.
    struct Result {
        int32_t bin = 0;
        float frequency = 0;
        float decibel = 0;
    };
    Result analyse(const int16_t* samples, bool focused);

    int32_t lowBoundFrequency() const { return lowBoundFrequency_.load(); }
    void setLowBoundFrequency(int32_t value) { lowBoundFrequency_.store(value); }
    int32_t hiBoundFrequency() const { return hiBoundFrequency_.load(); }
    void setHiBoundFrequency(int32_t value) { hiBoundFrequency_.store(value); }
    float sampleRate() const { return sampleRate_.load(); }
    void setSampleRate(float value) { sampleRate_.store(value); }
    std::shared_ptr<PitchDetectorDelegate> delegate() const;
    void setDelegate(std::weak_ptr<PitchDetectorDelegate> delegate);
    bool running() const { return running_.load(); }
    void setRunning(bool value) { running_.store(value); }
    int32_t focusedPitch() const { return focusedPitch_.load(); }
    void setFocusedPitch(int32_t hz) { focusedPitch_.store(hz); }
    uint32_t samplesInSampleBuffer() const { return samplesInSampleBuffer_; }

  private:
    struct Buffers;

    // Feeding side (one thread at a time).
    std::vector<int16_t> sampleBuffer_;
    uint32_t samplesInSampleBuffer_ = 0;
    const uint32_t bufferLength_ = kN;

    // Analysis side: the copy of the block under analysis and the FFT's arrays, touched only by
    // the one analysis that runs.
    std::vector<int16_t> analysisSamples_;
    std::shared_ptr<FftSetup> fft_;
    std::unique_ptr<Buffers> buffers_;
    std::vector<float> outputBuffer_;

    std::atomic<bool> running_{false};
    std::atomic<int32_t> lowBoundFrequency_;
    std::atomic<int32_t> hiBoundFrequency_;
    std::atomic<float> sampleRate_;
    std::atomic<int32_t> focusedPitch_{0};
    mutable std::mutex delegateMutex_;
    std::weak_ptr<PitchDetectorDelegate> delegate_;
};
