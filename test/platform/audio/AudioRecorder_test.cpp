// The recorder writes what the microphone hears to a WAV file and meters it.
#include "audio/AudioRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "audio/AcousticModel.h"
#include "os/RunLoop.h"

namespace {

using audio::AudioRecorder;

class AudioRecorderTest : public kvtest::DeviceTest {
  protected:
    AudioRecorderTest() {
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        audio::AudioSession::sharedInstance().setOutputVolume(1.0f);
        kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    }
};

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
    recorder->updateMeters();  // the tone's start
    os::RunLoop::main().runFor(0.4);
    recorder->updateMeters();
    // A sine's power is its amplitude less 3 dB.
    const double tone = kvtest::toDb(0.5 * audio::AcousticModel::current().toneGain()) - 3.01;
    EXPECT_NEAR(recorder->averagePowerForChannel(0), tone, 0.5);
    EXPECT_NEAR(recorder->peakPowerForChannel(0), tone + 3.01, 0.5);
    EXPECT_EQ(recorder->averagePowerForChannel(1), -160) << "one channel only";

    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_NEAR(recorder->currentTime(), 1.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(path)), 44 + 44100 * 2, 4);
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AudioRecorderTest, RecordingNeedsThePermission) {
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Denied);
    auto recorder = AudioRecorder::withURL(env.root() / "take.wav", {});
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->record());
    EXPECT_EQ(AudioRecorder::withURL(env.root() / "take.wav", {1, 1, 64}), nullptr)
        << "a rate no converter takes";
}

}  // namespace
