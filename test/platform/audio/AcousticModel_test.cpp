// The acoustic model end to end: a tone file played through each output is captured by each
// microphone at its frequency and at the level the model predicts.
#include "audio/AcousticModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using audio::AcousticModel;
using audio::AudioSession;
using audio::Input;
using audio::Output;
using kvtest::amplitudeAt;
using kvtest::dominantFrequency;
using kvtest::Recording;
using kvtest::toDb;

// About -6 dB; every predicted level below is this amplitude times a gain.
constexpr double kToneAmplitude = 0.5;  // the tone files' level

// Shared ground of the acoustic tests. A test sets the route, the volume and perhaps a fault, then
// calls playAndListen(), which sends a tone through the whole chain and measures the capture; the
// result is compared with what the model states for the same route.
class AcousticModelTest : public kvtest::DeviceTest {
  protected:
    // Granted before each test body. Tests that load the profile again also grant it again.
    AcousticModelTest() { session().setRecordPermission(audio::RecordPermission::Granted); }

    AudioSession& session() { return AudioSession::sharedInstance(); }
    AcousticModel& model() { return AcousticModel::current(); }

    struct Heard {
        double frequency = 0;
        double amplitude = 0;  // of the tone's own frequency
        double rms = 0;
        // Covers the whole recording, unlike the other three fields, which are measured on the
        // window alone.
        bool silent = true;  // every sample was 0
    };
    // Plays `tone` once at full player volume and measures the middle of it.
    Heard playAndListen(const std::string& tone, double hz) {
        // Capture begins before the player starts and both are local, so each call records its own
        // sound from the beginning and leaves neither object to the next.
        Recording recording;
        EXPECT_EQ(recording.startStatus(), 0);
        auto player = kvtest::tonePlayer(tone);
        // Without a player the result keeps its defaults, zero frequency and level, and the
        // caller's expectations fail on them.
        if (!player) return {};
        player->prepareToPlay();
        player->play();
        // Long enough to contain the window measured next, which leaves out the start of the
        // capture, where the tone may not have settled.
        os::RunLoop::main().runFor(1.1);
        auto x = recording.window(0.2, 0.8);
        Heard heard;
        heard.frequency = dominantFrequency(x, kvtest::kCaptureRate);
        heard.amplitude = amplitudeAt(x, kvtest::kCaptureRate, hz);
        heard.rms = kvtest::rms(x);
        for (int16_t s : recording.samples()) heard.silent = heard.silent && s == 0;
        return heard;
    }
};

TEST_F(AcousticModelTest, EachOutputReachesEachMicrophoneAtTheModelsLevel) {
    struct Case {
        const char* name;
        uint32_t options;
        bool headset;
        const char* orientation;
        Output output;
        Input input;
    };
    // Without the speaker option the sound goes to the receiver, and mixing with others does not
    // change that. A plugged headset takes the output in any case, but the last row shows that the
    // bottom microphone can still be chosen as input beside it.
    const Case cases[] = {
        {"speaker to bottom", audio::kOptionDefaultToSpeaker, false, hw::kOrientationBottom,
         Output::Speaker, Input::Bottom},
        {"speaker to front", audio::kOptionDefaultToSpeaker, false, hw::kOrientationFront,
         Output::Speaker, Input::Front},
        {"speaker to back", audio::kOptionDefaultToSpeaker, false, hw::kOrientationBack,
         Output::Speaker, Input::Back},
        {"receiver to bottom", 0, false, hw::kOrientationBottom, Output::Receiver, Input::Bottom},
        {"receiver to front", audio::kOptionMixWithOthers, false, hw::kOrientationFront,
         Output::Receiver, Input::Front},
        {"receiver to back", 0, false, hw::kOrientationBack, Output::Receiver, Input::Back},
        {"earphones to the headset microphone", 0, true, "", Output::Earphone, Input::Headset},
        {"earphones to bottom", 0, true, hw::kOrientationBottom, Output::Earphone, Input::Bottom},
    };
    // Full volume adds 0 dB, so the path's gain alone decides the level in every row.
    session().setOutputVolume(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device().audio().setHeadphonesPlugged(c.headset);
        // Drops the choice made for the row before; the headset row names no orientation and
        // relies on the input following the plug.
        session().setPreferredInput(std::nullopt);
        kvtest::routeAudio(c.options, c.orientation);
        // Stops here on a wrong route, as the level would then be compared with that of another
        // path.
        ASSERT_EQ(model().currentOutput(), c.output);
        ASSERT_EQ(model().currentInput(), c.input);
        // Decibels to amplitude: a path of -16 dB gives 10^(-0.8) = 0.158, and 0.5 * 0.158 =
        // 0.079.
        const double predicted =
            kToneAmplitude * std::pow(10, model().pathGainDb(c.output, c.input) / 20);
        // At full volume and with no fault, the gain for the current route must equal the gain of
        // the named path.
        EXPECT_NEAR(model().toneGain() * kToneAmplitude, predicted, 1e-9);

        Heard heard = playAndListen("Sound_2000s", 2000);
        EXPECT_NEAR(heard.frequency, 2000, 2);
        EXPECT_NEAR(toDb(heard.amplitude), toDb(predicted), 0.5);
    }
}

TEST_F(AcousticModelTest, TonesAcrossTheBandKeepTheirFrequencyAndLevel) {
    session().setOutputVolume(1.0f);
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    // One prediction serves all the tones, so the path is expected to be flat from 300 to 12000
    // Hz: -6 - 16 = -22 dB for each.
    const double predicted = kToneAmplitude * model().toneGain();
    EXPECT_NEAR(toDb(predicted), toDb(kToneAmplitude) - 16, 1e-9) << "speaker to bottom is -16 dB";
    for (int hz : {300, 1000, 4500, 8000, 9000, 12000}) {
        SCOPED_TRACE(hz);
        Heard heard = playAndListen("Sound_" + std::to_string(hz) + "s", hz);
        EXPECT_NEAR(heard.frequency, hz, 2);
        EXPECT_NEAR(toDb(heard.amplitude), toDb(predicted), 0.5);
    }
}

TEST_F(AcousticModelTest, TheOutputVolumeMovesTheLevelByItsDecibels) {
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    session().setOutputVolume(1.0f);
    // The other volumes are measured against this capture, so the path's own gain cancels out. A
    // volume of 0.25 should read 12 dB lower, 0.1 should read 20 dB lower.
    const double full = playAndListen("Sound_3000s", 3000).amplitude;
    for (float volume : {0.6f, 0.25f, 0.1f}) {
        SCOPED_TRACE(volume);
        session().setOutputVolume(volume);
        const double heard = playAndListen("Sound_3000s", 3000).amplitude;
        EXPECT_NEAR(toDb(heard) - toDb(full), 20 * std::log10(volume), 0.3);
    }
}

TEST_F(AcousticModelTest, FaultsAreHeardAndADeadPartLeavesOnlyTheNoiseFloor) {
    struct Case {
        const char* name;
        std::function<void(hw::Device&)> wear;
        double levelDb;  // against the healthy level; NAN: only noise is heard
    };
    const Case cases[] = {
        {"healthy", [](hw::Device&) {}, 0},
        {"weak speaker", [](hw::Device& d) { d.setFault("speaker", {.gainDb = -12}); }, -12},
        {"weak bottom microphone",
         [](hw::Device& d) { d.setFault("bottomMicrophone", {.gainDb = -9}); }, -9},
        {"dead speaker", [](hw::Device& d) { d.setFault("speaker", {.dead = true}); }, NAN},
        {"broken speaker", [](hw::Device& d) { d.breakComponent(hw::Component::Speaker); }, NAN},
        {"dead bottom microphone",
         [](hw::Device& d) { d.setFault("bottomMicrophone", {.dead = true}); }, NAN},
    };
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    session().setOutputVolume(1.0f);
    // Taken before any fault is set; each row's level is added to it, so the weak speaker is
    // expected at -22 - 12 = -34 dB.
    const double healthy = kToneAmplitude * model().toneGain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the profile again removes the fault of the row before; otherwise the -9 dB
        // microphone would be heard at -21 dB behind the weak speaker. Permission, route and
        // volume are then set anew.
        device().loadProfile(device().profile().json);
        session().setRecordPermission(audio::RecordPermission::Granted);
        kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
        session().setOutputVolume(1.0f);
        // Must follow the reload, which would undo it.
        c.wear(device());
        Heard heard = playAndListen("Sound_2000s", 2000);
        EXPECT_FALSE(heard.silent) << "never digital silence";
        // NAN compares unequal even to itself, so the marker needs isnan.
        if (std::isnan(c.levelDb)) {
            EXPECT_EQ(model().toneGain(), 0);
            // The noise is spread over the band, so its share at the tone's one frequency lies
            // below the floor, while the level of the whole window lies at it.
            EXPECT_LT(toDb(heard.amplitude), model().noiseFloorDb()) << "no tone above the noise";
            EXPECT_NEAR(toDb(heard.rms), model().noiseFloorDb(), 1.5);
        } else {
            EXPECT_NEAR(toDb(heard.amplitude), toDb(healthy) + c.levelDb, 0.5);
            EXPECT_NEAR(heard.frequency, 2000, 2);
        }
    }
}

TEST_F(AcousticModelTest, ARattlingSpeakerClipsAndANoisyMicrophoneHisses) {
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    session().setOutputVolume(1.0f);
    // Read before the speaker is worn, to serve as the healthy reference for both checks.
    const double clean = kToneAmplitude * model().toneGain();
    device().setFault("speaker", {.distortion = 0.8});
    Recording recording;
    auto player = kvtest::tonePlayer("Sound_1000s");
    ASSERT_TRUE(player);
    player->play();
    os::RunLoop::main().runFor(1.1);
    auto x = recording.window(0.2, 0.8);
    // Clipped at a fifth of full level: the tone is lower and its odd harmonics appear.
    EXPECT_LT(toDb(amplitudeAt(x, kvtest::kCaptureRate, 1000)), toDb(clean) - 4);
    // Clipping both halves of the wave alike adds odd harmonics, and 3000 Hz is the third of this
    // 1000 Hz tone.
    EXPECT_GT(toDb(amplitudeAt(x, kvtest::kCaptureRate, 3000)), toDb(clean) - 20);

    // This part asks the model alone and captures nothing: a noise fault is given in decibels, so
    // 30 should lift the stated floor by about 30.
    const double quiet = model().noiseFloorDb();
    device().setFault("bottomMicrophone", {.noise = 30});
    EXPECT_NEAR(model().noiseFloorDb(), quiet + 30, 1.0);
}

TEST_F(AcousticModelTest, APluggedHeadsetTakesTheRouteAndThePath) {
    // No orientation is named, and the speaker's level is checked below against the path to the
    // bottom microphone.
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, "");
    session().setOutputVolume(1.0f);
    const double speaker = playAndListen("Sound_2000s", 2000).amplitude;
    EXPECT_EQ(model().currentOutput(), Output::Speaker);

    // Only the plug changes and the route is not set again, so the session has to move output and
    // input by itself, even with the speaker option still in force.
    device().audio().setHeadphonesPlugged(true);
    auto route = session().currentRoute();
    EXPECT_EQ(route.outputs[0].type, hw::kPortHeadphones);
    EXPECT_EQ(route.inputs[0].type, hw::kPortHeadsetMic);
    const double headset = playAndListen("Sound_2000s", 2000).amplitude;
    EXPECT_NEAR(toDb(headset),
                toDb(kToneAmplitude) + model().pathGainDb(Output::Earphone, Input::Headset), 0.5);
    EXPECT_NEAR(toDb(speaker),
                toDb(kToneAmplitude) + model().pathGainDb(Output::Speaker, Input::Bottom), 0.5);

    // The fault belongs to the earphones alone: it silences the tone while they are plugged in,
    // and the speaker is back at its earlier level once they are out, though the fault is never
    // cleared.
    device().setFault(hw::kPartEarphone, {.dead = true});
    EXPECT_LT(toDb(playAndListen("Sound_2000s", 2000).amplitude), model().noiseFloorDb());

    device().audio().setHeadphonesPlugged(false);
    EXPECT_EQ(session().currentRoute().outputs[0].type, hw::kPortBuiltInSpeaker);
    EXPECT_NEAR(toDb(playAndListen("Sound_2000s", 2000).amplitude), toDb(speaker), 0.3);
}

// Worn parts that a pitch rule still hears: the capture hisses at the floor the model states, yet
// each tone stays the strongest frequency, as on a phone.
TEST_F(AcousticModelTest, ANoisyMicrophoneAndRattlingEarphonesStillCarryTheTonesPitch) {
    struct Case {
        const char* name;
        bool headset;
        const char* orientation;
        const char* part;
        hw::Fault fault;
    };
    const Case cases[] = {
        {"bottom microphone 40 dB noisier",
         false,
         hw::kOrientationBottom,
         "bottomMicrophone",
         {.noise = 40}},
        {"headset microphone 40 dB noisier", true, "", hw::kPartHeadsetMicrophone, {.noise = 40}},
        {"rattling earphones", true, "", hw::kPartEarphone, {.distortion = 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the part worn in the row before, so each row hears a single fault.
        device().loadProfile(device().profile().json);
        session().setRecordPermission(audio::RecordPermission::Granted);
        device().audio().setHeadphonesPlugged(c.headset);
        kvtest::routeAudio(c.headset ? audio::kOptionMixWithOthers : audio::kOptionDefaultToSpeaker,
                           c.orientation);
        // Half volume lowers the tone by another 6 dB, which makes it harder for the pitch to
        // stand out of the hiss.
        session().setOutputVolume(0.5f);  // a volume the user may have left
        device().setFault(c.part, c.fault);
        {
            // The block ends this recording before playAndListen() starts its own. With no tone
            // playing, the level of the window is the noise itself.
            Recording quiet;
            os::RunLoop::main().runFor(0.6);
            EXPECT_NEAR(toDb(kvtest::rms(quiet.window(0.1, 0.5))), model().noiseFloorDb(), 1.0);
        }
        for (int hz : {300, 2000, 8000, 12000}) {
            SCOPED_TRACE(hz);
            // Only the pitch is checked, with a wider margin than the 2 Hz used for healthy parts.
            EXPECT_NEAR(playAndListen("Sound_" + std::to_string(hz) + "s", hz).frequency, hz, 5);
        }
    }
}

// The faults a route's blocks use are kept between blocks: a part worn, broken or mended while
// the same route keeps capturing is heard at once.
TEST_F(AcousticModelTest, AFaultThatChangesBetweenBlocksIsHeardAtOnce) {
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    session().setOutputVolume(1.0f);
    const double healthy = playAndListen("Sound_2000s", 2000).amplitude;
    // From here on the route is never set again, so a change is heard only if the model notices
    // the fault itself.
    device().setFault("bottomMicrophone", {.gainDb = -9});
    EXPECT_NEAR(toDb(playAndListen("Sound_2000s", 2000).amplitude), toDb(healthy) - 9, 0.5);
    // The microphone is still 9 dB down; the broken speaker removes the tone altogether.
    device().breakComponent(hw::Component::Speaker);
    EXPECT_LT(toDb(playAndListen("Sound_2000s", 2000).amplitude), model().noiseFloorDb());
    // Both parts have to be mended before the level can return to the first measurement.
    device().repairComponent(hw::Component::Speaker);
    device().clearFault("bottomMicrophone");
    EXPECT_NEAR(toDb(playAndListen("Sound_2000s", 2000).amplitude), toDb(healthy), 0.3);
}

// A capture takes its blocks quantised as they are rendered, part by part: the same samples as
// the floats rendered whole, clamped and rounded half away from zero, whatever the block's length.
TEST_F(AcousticModelTest, ACapturesSamplesAreTheRenderedFloatsQuantised) {
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    session().setOutputVolume(1.0f);
    auto player = kvtest::tonePlayer("Sound_2000s");
    ASSERT_TRUE(player);
    player->play();
    // The blocks are rendered directly for times from here on, after play(), so they contain the
    // tone.
    const double start = os::Clock::shared().now();
    struct Case {
        const char* name;
        const char* part;
        hw::Fault fault;
    };
    const Case cases[] = {{"healthy", nullptr, {}},
                          {"rattling speaker", "speaker", {.distortion = 0.8}},
                          {"hissing microphone", "bottomMicrophone", {.noise = 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.part) device().setFault(c.part, c.fault);
        // Lengths of different size, down to a very short one, so that a seam between the parts of
        // a block would show as a differing sample.
        for (size_t frames : {size_t{2048}, size_t{1000}, size_t{77}}) {
            for (double into : {0.0, 0.3}) {
                SCOPED_TRACE(testing::Message() << frames << " frames from " << into << " s");
                // The place in the capture that the noise follows. Both renders get the same one,
                // so they carry the same noise and can be compared exactly.
                const auto stream = static_cast<uint64_t>(into * kvtest::kCaptureRate) + 5;
                std::vector<float> floats(frames);
                model().render(start + into, kvtest::kCaptureRate, floats, stream);
                // Filled with a value other than 0, so a sample the render left unwritten does not
                // pass for silence.
                std::vector<int16_t> captured(frames, 1234);
                model().render(start + into, kvtest::kCaptureRate, std::span<int16_t>(captured),
                               stream);
                for (size_t i = 0; i < frames; ++i) {
                    const double v =
                        std::clamp(static_cast<double>(floats[i]) * 32768.0, -32768.0, 32767.0);
                    // The cast cuts towards zero, so half is added away from zero first: 2.5
                    // becomes 3 and -2.5 becomes -3. At the limits 32767.5 and -32768.5 are cut
                    // back into the range of int16_t.
                    ASSERT_EQ(captured[i], static_cast<int16_t>(v >= 0 ? v + 0.5 : v - 0.5))
                        << "sample " << i;
                }
            }
        }
        // Leaves the next row with its own fault alone.
        if (c.part) device().clearFault(c.part);
    }
}

// With no sound playing a block is the room's and the microphone's noise alone, which follows
// each sample's place in its capture: a long block, rendered in parts, is the short blocks that
// make it up, each from its own place.
TEST_F(AcousticModelTest, TheNoiseOfALongBlockIsThatOfTheShortBlocksItSpans) {
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    const double start = os::Clock::shared().now();
    const uint64_t stream = 12345;
    // The head covers samples 0 to 299 and the tail 300 to 999, so tail[0] must equal whole[300].
    const size_t frames = 1000, split = 300;
    std::vector<float> whole(frames), head(split), tail(frames - split);
    model().render(start, kvtest::kCaptureRate, whole, stream);
    model().render(start, kvtest::kCaptureRate, head, stream);
    // The tail gets the same time as the head and only its place moves on by 300: with no sound
    // playing, the noise depends on the place alone.
    model().render(start, kvtest::kCaptureRate, tail, stream + split);
    std::vector<int16_t> wholeCaptured(frames), headCaptured(split), tailCaptured(frames - split);
    // The same three blocks once more through the quantised render, which must split as exactly as
    // the floats do.
    model().render(start, kvtest::kCaptureRate, std::span<int16_t>(wholeCaptured), stream);
    model().render(start, kvtest::kCaptureRate, std::span<int16_t>(headCaptured), stream);
    model().render(start, kvtest::kCaptureRate, std::span<int16_t>(tailCaptured), stream + split);
    for (size_t i = 0; i < frames; ++i) {
        const bool inHead = i < split;
        // Compared for equality, not nearness: how a block is cut must not change a single sample.
        ASSERT_EQ(whole[i], inHead ? head[i] : tail[i - split]) << "sample " << i;
        ASSERT_EQ(wholeCaptured[i], inHead ? headCaptured[i] : tailCaptured[i - split])
            << "sample " << i;
    }
    // Guards the comparison above, which blocks of nothing but zeros would also pass.
    EXPECT_GT(*std::max_element(wholeCaptured.begin(), wholeCaptured.end()), 0) << "no noise";
}

}  // namespace
