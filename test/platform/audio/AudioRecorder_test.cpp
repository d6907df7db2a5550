// The recorder writes what the microphone hears to a WAV file and meters it.
#include "audio/AudioRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "audio/AcousticModel.h"
#include "os/RunLoop.h"

namespace {

using audio::AudioRecorder;

class AudioRecorderTest : public kvtest::DeviceTest {
  protected:
    // The permission has to be there before record() is called. Full output volume keeps a volume
    // term out of the expected levels.
    AudioRecorderTest() {
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        audio::AudioSession::sharedInstance().setOutputVolume(1.0f);
        kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    }
};

// Meters the quiet room first and the tone second, in one recording, then checks the file that
// came of it.
TEST_F(AudioRecorderTest, MetersWhatTheMicrophoneHearsAndWritesIt) {
    const auto path = env.root() / "tempRecordedSound";
    auto recorder = AudioRecorder::withURL(path, {44100, 1, 96});
    ASSERT_TRUE(recorder);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->prepareToRecord());
    ASSERT_TRUE(recorder->record());
    os::RunLoop::main().runFor(0.5);
    recorder->updateMeters();
    const float quiet = recorder->averagePowerForChannel(0);
    EXPECT_NEAR(quiet, audio::AcousticModel::current().noiseFloorDb(), 1.5);

    auto player = kvtest::tonePlayer("Sound_2000s");
    ASSERT_TRUE(player);
    player->play();
    os::RunLoop::main().runFor(0.1);
    // Takes in the step from quiet to tone, so that the reading 0.4 s later is of the steady tone.
    recorder->updateMeters();  // the tone's start
    os::RunLoop::main().runFor(0.4);
    recorder->updateMeters();
    // A sine's power is its amplitude less 3 dB.
    const double tone = kvtest::toDb(0.5 * audio::AcousticModel::current().toneGain()) - 3.01;
    EXPECT_NEAR(recorder->averagePowerForChannel(0), tone, 0.5);
    // The 3.01 dB taken off for the power are added back, since the peak follows the amplitude
    // itself.
    EXPECT_NEAR(recorder->peakPowerForChannel(0), tone + 3.01, 0.5);
    EXPECT_EQ(recorder->averagePowerForChannel(1), -160) << "one channel only";

    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // The three runs add up to 0.5 + 0.1 + 0.4 = 1.0 s, and the time has to stay readable after
    // stop().
    EXPECT_NEAR(recorder->currentTime(), 1.0, 1e-6);
    // A 44-byte header and 44100 mono samples of 2 bytes make 88244 bytes. The tolerance of 4 is
    // two samples.
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(path)), 44 + 44100 * 2, 4);
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The file holds what was heard as little-endian 16-bit samples, the same in every channel.
TEST_F(AudioRecorderTest, TheFileHoldsEachSampleInEveryChannel) {
    const auto path = env.root() / "stereo.wav";
    auto recorder = AudioRecorder::withURL(path, {44100, 2, 96});
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->prepareToRecord());
    ASSERT_TRUE(recorder->record());
    auto player = kvtest::tonePlayer("Sound_2000s");
    ASSERT_TRUE(player);
    player->play();
    os::RunLoop::main().runFor(0.5);
    recorder->stop();

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // Half a second is 22050 frames of two 2-byte samples, 88200 bytes after the header. This has
    // to be an ASSERT, because the header reads below index up to byte 43 without a check of their
    // own.
    ASSERT_NEAR(static_cast<double>(bytes.size()), 44 + 22050 * 2 * 2, 8);
    // The header's data size is the samples' bytes, for a player to read them all.
    const auto byteAt = [&bytes](size_t at) {
        // Going through uint8_t first matters where char is signed: a byte of 0x88 would otherwise
        // widen to 0xFFFFFF88 and spoil the bytes it is combined with. A size of 88200 is stored
        // as 88 58 01 00.
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]));
    };
    EXPECT_EQ(byteAt(40) | byteAt(41) << 8 | byteAt(42) << 16 | byteAt(43) << 24,
              bytes.size() - 44);
    const auto sample = [&bytes](size_t at) {
        // The low byte comes first, and the cast to int16_t brings the sign back: FF FF reads as
        // -1.
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                    static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    int peak = 0;
    // One frame is 4 bytes, the left sample and then the right. The bound leaves out a frame cut
    // short at the end.
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        ASSERT_EQ(sample(at), sample(at + 2)) << "frame at byte " << at;
        // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(sample(at))));
    }
    const double amplitude = 0.5 * audio::AcousticModel::current().toneGain() * 32767;
    EXPECT_NEAR(peak, amplitude, amplitude * 0.1);
}

// The denial replaces what the constructor granted. Making the recorder still works without the
// permission; it is record() that refuses.
TEST_F(AudioRecorderTest, RecordingNeedsThePermission) {
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Denied);
    auto recorder = AudioRecorder::withURL(env.root() / "take.wav", {});
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->record());
    EXPECT_EQ(AudioRecorder::withURL(env.root() / "take.wav", {1, 1, 64}), nullptr)
        << "a rate no converter takes";
}

}  // namespace
