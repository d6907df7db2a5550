// The shared capture unit and detector end to end: tones played through the simulated speaker are
// captured by the bottom microphone and found within one bin, whatever the capture's block size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DeviceFixture.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/RunLoop.h"

namespace {

// Stands on both sides of the detector: it receives the captured blocks, feeds them to the
// detector, and gets the detector's findings back through updatedPitch_decibel.
class Capture : public AudioControllerDelegate, public PitchDetectorDelegate {
  public:
    uint32_t respondsTo() const override { return kUpdatedPitchDecibel; }
    // Blocks are counted even without a detector. The capture is mono, so length is both the
    // number of samples and the number of frames.
    void receivedAudioSamples_length(const AudioSamples& samples, int32_t length) override {
        ++blocks;
        lastLength = length;
        if (detector) detector->addSamples_inNumberFrames(samples->data(), length);
    }
    void updatedPitch_decibel(float f, float db) override {
        frequencies.push_back(f);
        levels.push_back(db);
    }
    // Filled in by start. A Capture made without it only counts blocks and analyses nothing.
    std::shared_ptr<PitchDetector> detector;
    int blocks = 0;
    int32_t lastLength = 0;
    std::vector<float> frequencies, levels;
};

class AudioCaptureTest : public kvtest::DeviceTest {
  protected:
    AudioCaptureTest() {
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        hw::Device::current().audio().setOutputVolume(0.5f);
    }
    // Released in the destructor so that a test left early by a failed ASSERT still gives up the
    // shared unit.
    ~AudioCaptureTest() override { AudioController::releaseDelegate(); }

    // The order matters: the detector and its delegate first, then the controller, then
    // loudspeaker and microphone, and the block duration before startAudio, so that the unit
    // starts with the requested route and size. A return of 0 from startAudio means success.
    std::shared_ptr<Capture> start(double bufferSeconds) {
        auto capture = std::make_shared<Capture>();
        capture->detector = AudioController::sharedPitchDetectorWithDelegate(capture);
        auto controller = AudioController::sharedAudioManager();
        controller->initialize();
        EXPECT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
        EXPECT_TRUE(CustomSetting::setAudioMicrophoneWithOrientationString(hw::kOrientationBottom));
        audio::AudioSession::sharedInstance().setPreferredIOBufferDuration(bufferSeconds);
        EXPECT_EQ(controller->startAudio(), 0);
        return capture;
    }
};

TEST_F(AudioCaptureTest, TheSharedUnitCapturesAtItsFormatAndHandsBlocksToItsDelegateOnMain) {
    auto capture = start(AudioController::kIOBufferDuration);
    const auto format = AudioController::sharedAudioManager()->audioFormat();
    EXPECT_EQ(format, audio::int16MonoFormat(352800));
    EXPECT_FLOAT_EQ(capture->detector->sampleRate(), 352800.0f);
    EXPECT_EQ(capture->detector->lowBoundFrequency(), 10);
    EXPECT_EQ(capture->detector->hiBoundFrequency(), 15000);
    os::RunLoop::main().runFor(0.1);
    // 0.1 seconds at 352800 Hz is 35280 frames, or 40 blocks of 882; one block either way is
    // allowed at the edges.
    EXPECT_NEAR(capture->blocks, 40, 1);
    EXPECT_EQ(capture->lastLength, 882);
    EXPECT_FALSE(capture->levels.empty()) << "the room is never digital silence";

    // Another user takes the detector: the focus is cleared and the blocks go to the new one.
    capture->detector->setFocusedPitch(2000);
    auto other = std::make_shared<Capture>();
    // The same detector object is handed out again, so a new user takes over its state and its
    // delegate instead of getting a second detector.
    EXPECT_EQ(AudioController::sharedPitchDetectorWithDelegate(other), capture->detector);
    EXPECT_EQ(capture->detector->focusedPitch(), 0);
    const int before = capture->blocks;
    os::RunLoop::main().runFor(0.05);
    EXPECT_EQ(capture->blocks, before);
    EXPECT_GT(other->blocks, 0);

    // One release has to undo all of it: the unit stops, and both the controller and the detector
    // forget their delegate.
    AudioController::releaseDelegate();
    EXPECT_FALSE(AudioController::sharedAudioManager()->rioUnit()->isRunning());
    EXPECT_EQ(AudioController::sharedAudioManager()->delegate(), nullptr);
    EXPECT_EQ(capture->detector->delegate(), nullptr);
}

TEST_F(AudioCaptureTest, EachToneIsFoundWithinOneBinAtEveryBlockSize) {
    std::vector<int> tones = {300, 2000, 8000, 12000};
    for (int hz = 1000; hz <= 9000; hz += 500) tones.push_back(hz);
    // About 172.3 Hz, so a 2000 Hz tone may be read as anything from about 1828 to 2172 Hz.
    const double binWidth = 352800.0 / 2048;
    // Chosen around the 2048 samples behind the bin width: 256 needs eight blocks to fill them,
    // 882 does not divide them evenly, and 4096 holds them twice.
    for (int frames : {256, 882, 4096}) {
        SCOPED_TRACE(frames);
        auto capture = start(frames / 352800.0);
        for (int hz : tones) {
            SCOPED_TRACE(hz);
            auto path = os::Bundle::main().resourcePath(os::format("Sound_%ds", hz), "mp3");
            ASSERT_TRUE(path);
            auto player = audio::AudioPlayer::withContentsOfFile(*path);
            ASSERT_TRUE(player);
            player->play();
            os::RunLoop::main().runFor(0.05);  // past the tone's fade-in
            // Drops the readings taken during the fade-in, so only the steady tone is judged.
            capture->frequencies.clear();
            os::RunLoop::main().runFor(0.1);
            player->stop();
            ASSERT_FALSE(capture->frequencies.empty());
            EXPECT_EQ(capture->lastLength, frames);
            for (float f : capture->frequencies) EXPECT_LE(std::abs(f - hz), binWidth) << f;
        }
        // Stops the unit so that the next start can open it with another block size.
        AudioController::releaseDelegate();
    }
}

}  // namespace
