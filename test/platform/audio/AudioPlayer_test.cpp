// The player: a rate of 0.5 or 2.0 keeps the tone's frequency and changes how long it plays; the
// end comes on the clock; volume, pan and stop reach the microphone. A file's decoded sound is
// shared until the file changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "audio/AcousticModel.h"
#include "audio/SoundFiles.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using audio::AudioPlayer;
using kvtest::amplitudeAt;
using kvtest::Recording;
using kvtest::toDb;

// Notes when and how a player ended. The time comes from the same clock the tests read before
// play(), so `at` less that start is the playing time. Tests wait on `count`, which is raised
// last, once the time and the flag are set.
class Ends : public audio::AudioPlayerDelegate {
  public:
    void audioPlayerDidFinishPlaying_successfully(AudioPlayer&, bool flag) override {
        at = os::Clock::shared().now();
        successfully = flag;
        ++count;
    }
    double at = 0;
    bool successfully = false;
    int count = 0;
};

class AudioPlayerTest : public kvtest::DeviceTest {
  protected:
    AudioPlayerTest() {
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        audio::AudioSession::sharedInstance().setOutputVolume(1.0f);
        kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    }
};

// Follows a one-second tone at three rates, first on the clock and then in what was recorded. At
// 0.5 it lasts 2 s, at 2.0 half a second, while the strongest frequency has to stay at 2000 Hz.
TEST_F(AudioPlayerTest, ARateKeepsThePitchAndChangesTheDuration) {
    for (float rate : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(rate);
        auto player = kvtest::tonePlayer("Sound_2000s");
        ASSERT_TRUE(player);
        auto ends = std::make_shared<Ends>();
        player->setDelegate(ends);
        player->prepareToPlay();
        player->setEnableRate(true);
        player->setRate(rate);
        EXPECT_DOUBLE_EQ(player->duration(), 1.0) << "the sound's own length";
        // The recording starts just before the sound, so second 0 of its windows is also the start
        // of the tone.
        Recording recording;
        const double start = os::Clock::shared().now();
        ASSERT_TRUE(player->play());
        // currentTime() counts seconds of the sound, not of the clock. At rate 0.5 the loop runs
        // 0.5 s and at 2.0 it runs 0.125 s, and both have to land on 0.25.
        os::RunLoop::main().runFor(0.25 / rate);
        EXPECT_NEAR(player->currentTime(), 0.25, 1e-6);
        // The slowest play has 1.5 s left here, so a limit of 3 s is reached only if the end does
        // not come.
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return ends->count == 1; }, 3));
        EXPECT_NEAR(ends->at - start, 1.0 / rate, 1e-6);
        EXPECT_TRUE(ends->successfully);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(audio::AcousticModel::current().emissionCount(), 0u);

        const double length = 1.0 / rate;
        // Measures the middle three fifths, clear of the tone's start and end: at rate 2.0 that is
        // 0.1 s to 0.4 s.
        auto middle = recording.window(0.2 * length, 0.8 * length);
        EXPECT_NEAR(kvtest::dominantFrequency(middle, kvtest::kCaptureRate), 2000, 3);
        const double expected = 0.5 * audio::AcousticModel::current().toneGain();
        EXPECT_NEAR(toDb(amplitudeAt(middle, kvtest::kCaptureRate, 2000)), toDb(expected), 1.5);
        // The tone is over once its time has passed.
        os::RunLoop::main().runFor(0.1);
        // Starts 20 ms after the end to let the last of the tone pass. Being 40 dB down means less
        // than a hundredth of the tone's amplitude.
        auto after = recording.window(length + 0.02, length + 0.08);
        EXPECT_LT(toDb(amplitudeAt(after, kvtest::kCaptureRate, 2000)), toDb(expected) - 40);
    }
}

TEST_F(AudioPlayerTest, RateChangesNeedToBeEnabled) {
    auto player = kvtest::tonePlayer("Sound_2000s");
    ASSERT_TRUE(player);
    auto ends = std::make_shared<Ends>();
    player->setDelegate(ends);
    // The rate is set without setEnableRate(true), so the sound still has to take its full second
    // and not half of one.
    player->setRate(2.0f);
    const double start = os::Clock::shared().now();
    player->play();
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return ends->count == 1; }, 3));
    EXPECT_NEAR(ends->at - start, 1.0, 1e-6);
    player->setRate(7.0f);
    EXPECT_EQ(player->rate(), 2.0f) << "clamped to 0.5 ... 2.0";
}

// Each case gives the level relative to full volume in the centre. Half the volume is
// 20*log10(0.5) = -6.02 dB, and a full pan to either side costs the same. The last case adds up
// two losses: -12.04 dB for a quarter of the volume and -2.5 dB for half a pan, a factor of 0.75.
TEST_F(AudioPlayerTest, VolumePanAndStopReachTheMicrophone) {
    struct Case {
        float volume, pan;
        double db;
    };
    const double expected = 0.5 * audio::AcousticModel::current().toneGain();
    for (const Case c : {Case{1, 0, 0}, Case{0.5f, 0, -6.02}, Case{1, -1, -6.02}, Case{1, 1, -6.02},
                         Case{0.25f, 0.5f, -12.04 - 2.5}}) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        auto player = kvtest::tonePlayer("Sound_2000s");
        ASSERT_TRUE(player);
        player->setVolume(c.volume);
        player->setPan(c.pan);
        Recording recording;
        player->play();
        // Stops short of the tone's one second, so stop() below meets a player that is still
        // playing.
        os::RunLoop::main().runFor(0.6);
        auto x = recording.window(0.1, 0.5);
        EXPECT_NEAR(toDb(amplitudeAt(x, kvtest::kCaptureRate, 2000)), toDb(expected) + c.db, 0.5);
        player->stop();
        // The loop is not run after stop(), so the emission has to be gone from the model by the
        // time stop() returns.
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(audio::AcousticModel::current().emissionCount(), 0u);
    }
}

TEST_F(AudioPlayerTest, TheTwoSecondFileHoldsTheFourCheckTonesInTurn) {
    auto player = kvtest::tonePlayer("2sec");
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    Recording recording;
    player->play();
    os::RunLoop::main().runFor(2.1);
    const int tones[] = {300, 2000, 8000, 12000};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(tones[i]);
        // Each tone fills half a second. Leaving 0.1 s off both ends keeps its neighbours out of
        // the measurement: for i = 2 the window is 1.1 s to 1.4 s and has to show 8000 Hz.
        auto quarter = recording.window(0.5 * i + 0.1, 0.5 * i + 0.4);
        EXPECT_NEAR(kvtest::dominantFrequency(quarter, kvtest::kCaptureRate), tones[i], 5);
    }
}

TEST_F(AudioPlayerTest, AFileThatIsNotSoundIsRefused) {
    std::string error;
    EXPECT_EQ(AudioPlayer::withContentsOfFile(env.root() / "missing.mp3", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // This file does exist, so here the refusal has to come from what it holds. `error` still has
    // its text from the first call, so just the null result is checked.
    auto path = *os::Bundle::main().resourcePath("devices/iphone-8", "json");
    EXPECT_EQ(AudioPlayer::withContentsOfFile(path, &error), nullptr);
}

TEST_F(AudioPlayerTest, AFileIsDecodedOnceUntilItChanges) {
    namespace fs = std::filesystem;
    audio::SoundFiles* files = audio::SoundFiles::current();
    ASSERT_TRUE(files);
    const fs::path oneSecond = *os::Bundle::main().resourcePath("Sound_2000s", "mp3");
    const fs::path twoSeconds = *os::Bundle::main().resourcePath("2sec", "mp3");
    const fs::path tone = env.root() / "tone.mp3";
    fs::copy_file(oneSecond, tone);
    const auto written = fs::last_write_time(tone);

    // The comparisons that follow are of pointers: equal means the same shared object, not merely
    // the same samples.
    const auto first = files->open(tone);
    ASSERT_TRUE(first);
    EXPECT_EQ(files->open(tone), first) << "the same file is decoded once";
    EXPECT_EQ(first->stretched(2.0), first->stretched(2.0)) << "and stretched once per rate";
    EXPECT_NE(first->stretched(2.0), first->stretched(0.5));
    // At rate 1.0 there is nothing to stretch, so the decoded sound itself comes back.
    EXPECT_EQ(first->stretched(1.0), first->pcm());
    auto before = AudioPlayer::withContentsOfFile(tone);
    ASSERT_TRUE(before);
    EXPECT_DOUBLE_EQ(before->duration(), 1.0);

    // Another sound under the same name and time: its size tells it apart.
    fs::copy_file(twoSeconds, tone, fs::copy_options::overwrite_existing);
    // Overwriting moved the write time on. Putting the old one back leaves the size as the sign
    // that the file changed.
    fs::last_write_time(tone, written);
    const auto second = files->open(tone);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_DOUBLE_EQ(second->pcm()->duration(), 2.0);
    auto after = AudioPlayer::withContentsOfFile(tone);
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->duration(), 2.0);
    EXPECT_DOUBLE_EQ(before->duration(), 1.0) << "a player keeps the sound it was made with";

    // The same size written again later: decoded anew.
    fs::last_write_time(tone, written + std::chrono::seconds(5));
    // Now the size is the same and the write time alone differs, so both have to count when a kept
    // sound is matched to its file.
    EXPECT_NE(files->open(tone), second);

    // A file that went away is not played from what was kept.
    fs::remove(tone);
    std::string error;
    EXPECT_EQ(AudioPlayer::withContentsOfFile(tone, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
