// The pitch detector: the bin it picks and the level it reports, the feeding rule (how many blocks
// make an analysis, at most one at a time) and which delegate operation hears of the result.
#include "framework/audio/PitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "TestEnvironment.h"
#include "os/RunLoop.h"

namespace {

// One bin is kRate / 2048 = 172.27 Hz wide, and the expected bins and frequencies below follow
// from that width. Changing the rate moves all of them.
constexpr float kRate = 352800.0f;

// Makes a sine that starts at phase zero, with the amplitude given as a fraction of full scale:
// 0.1 peaks at about 3277. Keep it below 1, because a peak of 32768 does not fit an int16_t. By
// default it is as long as one analysis.
std::vector<int16_t> tone(double hz, double amplitude, size_t frames = PitchDetector::kN) {
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(
            std::lround(32768.0 * amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    return out;
}

// Records what the detector delivers and through which operation. The mask given to the
// constructor is the answer to respondsTo(), so a test chooses which operations the detector
// believes exist, although all of them are overridden here.
class Listener : public PitchDetectorDelegate {
  public:
    explicit Listener(uint32_t operations) : operations_(operations) {}
    uint32_t respondsTo() const override { return operations_; }
    void updatedFocusedPitch_decibel(float f, float db) override { add("focused", f, db); }
    void updatedPitch_decibel(float f, float db) override { add("pitch+db", f, db); }
    // This operation carries no level, so the report holds 0 in its place.
    void updatedPitch(float f) override { add("pitch", f, 0); }
    // The buffer arrives by value and is moved into the list, so it stays alive after the callback
    // for the test to inspect.
    void getOutputBuffer(std::vector<float> buffer) override {
        buffers.push_back(std::move(buffer));
    }

    struct Report {
        std::string via;
        float frequency, decibel;
    };
    std::vector<Report> reports;
    std::vector<std::vector<float>> buffers;

  private:
    void add(const char* via, float f, float db) { reports.push_back({via, f, db}); }
    uint32_t operations_;
};

class PitchDetectorTest : public kvtest::EnvironmentTest {
  protected:
    std::shared_ptr<PitchDetector> make(const std::shared_ptr<PitchDetectorDelegate>& delegate) {
        return PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
            kRate, 10, 15000, delegate);
    }
    // Results arrive through the main run loop, so a test has to call this before it looks at the
    // reports. A failed ASSERT here leaves only this helper; the calling test goes on.
    void settle() { ASSERT_TRUE(os::RunLoop::main().runUntilIdle(5)); }
};

TEST_F(PitchDetectorTest, PicksTheStrongestBinOrTheFocusedOneAndScalesItsLevel) {
    auto detector = make(nullptr);
    struct Case {
        double hz;
        double amplitude;
        int32_t focus;
        int32_t bin;
    };
    // The unfocused bin is hz / 172.27 rounded: 1000 gives 5.8, so 6, and 9000 gives 52.2, so 52.
    // With a focus, the tone is ignored and 3000 gives 17.4, so 17. The last tone is above the
    // 15000 passed as high bound in make() and is still picked.
    const Case cases[] = {
        {1000, 0.1, 0, 6},      // 1033.6 Hz, the nearest bin
        {9000, 0.1, 0, 52},     // 8957.8 Hz
        {1000, 0.1, 3000, 17},  // focused: 2928.5 Hz whatever plays
        {19000, 0.1, 0, 110},   // still below 20 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        detector->setFocusedPitch(c.focus);
        const auto samples = tone(c.hz, c.amplitude);
        const auto r = detector->analyse(samples.data(), c.focus > 0);
        EXPECT_EQ(r.bin, c.bin);
        EXPECT_FLOAT_EQ(r.frequency, static_cast<float>(c.bin) * kRate / 2048);
    }
    // A tone on a bin's centre: |X| = amplitude * 2048 (twice the plain transform), so the level is
    // 20 log10(a * 2048) + 10 log10(0.5e5).
    const double onBin = 30 * kRate / 2048;
    detector->setFocusedPitch(0);
    const auto samples = tone(onBin, 0.05);
    const auto r = detector->analyse(samples.data(), false);
    EXPECT_EQ(r.bin, 30);
    // In numbers, 20 log10(102.4) = 40.21 plus 10 log10(50000) = 46.99 gives 87.20 dB. The
    // tolerance leaves room for rounding the samples to 16 bits.
    EXPECT_NEAR(r.decibel, 20 * std::log10(0.05 * 2048) + 10 * std::log10(0.5e5), 0.05);

    const std::vector<int16_t> silence(2048, 0);
    const auto quiet = detector->analyse(silence.data(), false);
    EXPECT_EQ(quiet.bin, 0);
    EXPECT_EQ(quiet.frequency, 0);
    EXPECT_EQ(quiet.decibel, 0) << "below the level floor the level is 0";
    detector->setFocusedPitch(12000);
    EXPECT_EQ(detector->analyse(silence.data(), true).decibel, 0);
    // A focus beyond the spectrum reads no bin rather than past the buffer.
    detector->setFocusedPitch(200000);
    const auto beyond = detector->analyse(samples.data(), true);
    EXPECT_EQ(beyond.decibel, 0);
}

TEST_F(PitchDetectorTest, FeedingAnalysesOneFullBufferAtATimeWhateverTheBlockSize) {
    struct Case {
        int32_t block;
        int blocksBeforeFirst;  // blocks fed before the first analysis starts
    };
    // Short blocks fill the buffer past 2048; a block of 2048 or more is a full buffer by itself.
    const Case cases[] = {{256, 9}, {882, 3}, {1024, 3}, {2048, 1}, {4096, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        auto listener = std::make_shared<Listener>(PitchDetectorDelegate::kUpdatedPitchDecibel);
        auto detector = make(listener);
        // One steady tone, fed block after block.
        const auto samples = tone(5000, 0.1, static_cast<size_t>(c.block * c.blocksBeforeFirst));
        const int16_t* next = samples.data();
        // Feeds every block but the last. Moving the pointer along keeps the sine continuous
        // across blocks, so the assembled buffer holds one clean tone.
        for (int i = 1; i < c.blocksBeforeFirst; ++i, next += c.block) {
            detector->addSamples_inNumberFrames(next, c.block);
            settle();
            EXPECT_TRUE(listener->reports.empty()) << "after block " << i;
        }
        detector->addSamples_inNumberFrames(next, c.block);
        // Checked before settle(): the buffer is emptied within the feeding call itself, not when
        // the result is delivered.
        EXPECT_EQ(detector->samplesInSampleBuffer(), 0u) << "the rest of a full buffer is dropped";
        settle();
        ASSERT_EQ(listener->reports.size(), 1u);
        // The answer is a bin centre, so it may be off by half a bin: 5000 Hz falls in bin 29,
        // reported as 4995.7.
        EXPECT_NEAR(listener->reports[0].frequency, 5000, 172.27 / 2);
        EXPECT_FALSE(detector->running());
    }
}

TEST_F(PitchDetectorTest, ABufferFilledWhileAnAnalysisRunsIsDropped) {
    auto listener = std::make_shared<Listener>(PitchDetectorDelegate::kUpdatedPitchDecibel);
    auto detector = make(listener);
    const auto samples = tone(3000, 0.1, 4096);
    detector->setRunning(true);  // as if an analysis were under way
    detector->addSamples_inNumberFrames(samples.data(), 4096);
    EXPECT_EQ(detector->samplesInSampleBuffer(), 0u);
    settle();
    EXPECT_TRUE(listener->reports.empty());
    detector->setRunning(false);
    detector->addSamples_inNumberFrames(samples.data(), 4096);
    settle();
    // Exactly one report shows that the buffer refused earlier was discarded and not queued for
    // later.
    EXPECT_EQ(listener->reports.size(), 1u);
}

TEST_F(PitchDetectorTest, TheResultGoesToTheFirstOperationTheDelegateHas) {
    using D = PitchDetectorDelegate;
    struct Case {
        uint32_t operations;
        int32_t focus;
        const char* via;  // nullptr: nothing is delivered
        float frequency;
    };
    const float unfocused = 6 * kRate / 2048, focused = 17 * kRate / 2048;
    // The order of preference is focused, then pitch with level, then pitch alone. The focused
    // operation needs both its bit and a focus above 0. The 1000 Hz tone makes the two outcomes
    // distinct: bin 6 at 1033.6 Hz, or bin 17 at 2928.5 Hz.
    const Case cases[] = {
        {D::kUpdatedFocusedPitchDecibel | D::kUpdatedPitchDecibel | D::kUpdatedPitch, 3000,
         "focused", focused},
        {D::kUpdatedFocusedPitchDecibel | D::kUpdatedPitchDecibel, 0, "pitch+db", unfocused},
        // A focus without a focused receiver gives the strongest bin.
        {D::kUpdatedPitchDecibel | D::kUpdatedPitch, 3000, "pitch+db", unfocused},
        {D::kUpdatedPitch, 3000, "pitch", unfocused},
        {0, 3000, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operations);
        auto listener = std::make_shared<Listener>(c.operations);
        auto detector = make(listener);
        detector->setFocusedPitch(c.focus);
        const auto samples = tone(1000, 0.1);
        detector->addSamples_inNumberFrames(samples.data(), 2048);
        settle();
        if (!c.via) {
            EXPECT_TRUE(listener->reports.empty());
            continue;
        }
        // One report, even when the mask names several operations: the first match takes the
        // result and the others hear nothing.
        ASSERT_EQ(listener->reports.size(), 1u);
        EXPECT_EQ(listener->reports[0].via, c.via);
        EXPECT_FLOAT_EQ(listener->reports[0].frequency, c.frequency);
    }
}

TEST_F(PitchDetectorTest, ASpectrumReceiverOwnsEachAnalysisBuffer) {
    auto listener = std::make_shared<Listener>(PitchDetectorDelegate::kUpdatedPitchDecibel |
                                               PitchDetectorDelegate::kGetOutputBuffer);
    auto detector = make(listener);
    const auto samples = tone(1000, 0.1);
    for (int i = 0; i < 2; ++i) {
        detector->addSamples_inNumberFrames(samples.data(), 2048);
        settle();
    }
    ASSERT_EQ(listener->buffers.size(), 2u);
    ASSERT_EQ(listener->buffers[0].size(), 2048u);
    // Both buffers are still held here, so differing addresses prove that the second analysis did
    // not write over the first one's spectrum.
    EXPECT_NE(listener->buffers[0].data(), listener->buffers[1].data());
    // Bin 6 (real and imaginary part at 12 and 13) holds the tone.
    const float power = listener->buffers[0][12] * listener->buffers[0][12] +
                        listener->buffers[0][13] * listener->buffers[0][13];
    // A tone of 0.1 on a bin's centre would give (0.1 * 2048)² = about 41900. This one lies
    // slightly off centre and loses some of that, so 1000 is a wide margin that still rules out an
    // empty bin.
    EXPECT_GT(power, 1000.0f);
    PitchDetector::releaseOutputBuffer(listener->buffers[0]);
    EXPECT_TRUE(listener->buffers[0].empty());
    // This value is not the element count of the vector, which is 2048.
    EXPECT_EQ(PitchDetector::outputBufferSize(), 4096);
}

}  // namespace
