// The audio session: the route it gets for its category and what is plugged in, the built-in
// microphone's data sources, the record permission and scripted failures.
#include "audio/AudioSession.h"

#include <gtest/gtest.h>

#include <atomic>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using audio::AudioSession;
using audio::Category;

class AudioSessionTest : public kvtest::DeviceTest {
  protected:
    AudioSession& session() { return AudioSession::sharedInstance(); }
    // The type of the first output, or an empty string if the route has none, so a missing output
    // shows as a failed comparison and not as a read past the end.
    std::string output() {
        auto route = session().currentRoute();
        return route.outputs.empty() ? "" : route.outputs[0].type;
    }
};

// Goes through category, options and headset on fresh profiles. Play and record uses the receiver
// unless default-to-speaker is given, playback uses the speaker without it, and a plugged headset
// takes both output and input whatever the option says.
TEST_F(AudioSessionTest, TheRouteFollowsTheCategoryAndTheHeadset) {
    struct Case {
        const char* profile;
        Category category;
        uint32_t options;
        bool headset;
        const char* output;
        const char* input;
    };
    const Case cases[] = {
        {"iphone-15-pro", Category::PlayAndRecord, audio::kOptionDefaultToSpeaker, false,
         hw::kPortBuiltInSpeaker, hw::kPortBuiltInMic},
        {"iphone-15-pro", Category::PlayAndRecord, audio::kOptionMixWithOthers, false,
         hw::kPortBuiltInReceiver, hw::kPortBuiltInMic},
        {"iphone-15-pro", Category::Playback, 0, false, hw::kPortBuiltInSpeaker,
         hw::kPortBuiltInMic},
        {"iphone-15-pro", Category::PlayAndRecord, audio::kOptionDefaultToSpeaker, true,
         hw::kPortHeadphones, hw::kPortHeadsetMic},
        {"iphone-15-pro", Category::PlayAndRecord, audio::kOptionMixWithOthers, true,
         hw::kPortHeadphones, hw::kPortHeadsetMic},
        // No receiver: the speaker plays.
        {"ipad-air-wifi", Category::PlayAndRecord, audio::kOptionMixWithOthers, false,
         hw::kPortBuiltInSpeaker, hw::kPortBuiltInMic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.output);
        loadDevice(c.profile);
        // Has to follow loadDevice(), since the plug is set on the device just loaded, and precede
        // the category, so the route is worked out with the headset in place.
        device().audio().setHeadphonesPlugged(c.headset);
        ASSERT_TRUE(session().setCategory(c.category, c.options));
        ASSERT_TRUE(session().setActive(true));
        EXPECT_EQ(output(), c.output);
        auto route = session().currentRoute();
        ASSERT_EQ(route.inputs.size(), 1u);
        EXPECT_EQ(route.inputs[0].type, c.input);
    }
    audio::SessionError error;
    EXPECT_FALSE(session().setCategory(Category::Playback, audio::kOptionDefaultToSpeaker, &error))
        << "default-to-speaker belongs to play and record";
    EXPECT_EQ(error.code, AudioSession::kErrorBadParameter);
}

TEST_F(AudioSessionTest, TheBuiltInMicrophoneHasADataSourcePerMicrophone) {
    ASSERT_TRUE(session().setCategory(Category::PlayAndRecord, audio::kOptionDefaultToSpeaker));
    auto inputs = session().availableInputs();
    ASSERT_EQ(inputs.size(), 1u);
    // Refers into `inputs`, which has to outlive it. It is a snapshot taken before any preference
    // was set, so the checks below ask currentRoute() again to see changes.
    const auto& mic = inputs[0];
    EXPECT_EQ(mic.type, hw::kPortBuiltInMic);
    std::vector<std::string> orientations;
    for (const auto& source : mic.dataSources) orientations.push_back(source.orientation);
    EXPECT_EQ(orientations, (std::vector<std::string>{hw::kOrientationBottom, hw::kOrientationFront,
                                                      hw::kOrientationBack}));
    EXPECT_EQ(session().currentRoute().inputs[0].selectedDataSource->orientation,
              hw::kOrientationBottom)
        << "bottom until another is preferred";

    // Neither orientation is the default, so a preference that was ignored would show up as
    // bottom.
    for (const char* orientation : {hw::kOrientationFront, hw::kOrientationBack}) {
        ASSERT_TRUE(session().setPreferredDataSource(mic, audio::dataSourceFor(orientation)));
        ASSERT_TRUE(session().setPreferredInput(mic));
        auto route = session().currentRoute();
        EXPECT_EQ(route.inputs[0].selectedDataSource->orientation, orientation);
        EXPECT_EQ(route.inputs[0].preferredDataSource->orientation, orientation);
    }
    audio::SessionError error;
    EXPECT_FALSE(
        session().setPreferredDataSource(mic, audio::dataSourceFor(hw::kOrientationTop), &error))
        << "this iPhone has no top microphone";
    EXPECT_EQ(error.code, AudioSession::kErrorBadParameter);

    // A plugged headset takes the input unless the built-in microphone is preferred.
    device().audio().setHeadphonesPlugged(true);
    // The preference from the last pass of the loop is still in force, so the headset joins the
    // available inputs without taking over. Clearing it with nullopt hands the input to the
    // headset.
    EXPECT_EQ(session().currentRoute().inputs[0].type, hw::kPortBuiltInMic);
    EXPECT_EQ(session().availableInputs().size(), 2u);
    ASSERT_TRUE(session().setPreferredInput(std::nullopt));
    EXPECT_EQ(session().currentRoute().inputs[0].type, hw::kPortHeadsetMic);
}

TEST_F(AudioSessionTest, RatesBuffersAndModeAreKept) {
    EXPECT_TRUE(session().setMode(audio::Mode::Measurement));
    EXPECT_EQ(session().mode(), audio::Mode::Measurement);
    EXPECT_TRUE(session().setPreferredSampleRate(44100));
    EXPECT_EQ(session().sampleRate(), 44100);
    // A preferred rate is a wish: the call succeeds even though 352800 cannot be met, and
    // sampleRate() tells what was really given.
    EXPECT_TRUE(session().setPreferredSampleRate(352800));
    EXPECT_EQ(session().sampleRate(), 48000) << "beyond the hardware";
    EXPECT_TRUE(session().setPreferredIOBufferDuration(0.0025));
    EXPECT_DOUBLE_EQ(session().ioBufferDuration(), 0.0025);
    EXPECT_TRUE(session().setPreferredInputNumberOfChannels(1));
    // Unlike the rate, a channel count that cannot be met is refused, and the count of 1 set
    // before stays.
    EXPECT_FALSE(session().setPreferredInputNumberOfChannels(3));
    EXPECT_EQ(session().inputNumberOfChannels(), 1);
}

TEST_F(AudioSessionTest, ScriptedFailuresFailOnceWithAnError) {
    // Arms a failure for the next setActive() alone. That call has to leave the session inactive,
    // and the same call made again has to succeed.
    session().failNext("setActive");
    audio::SessionError error;
    EXPECT_FALSE(session().setActive(true, &error));
    EXPECT_EQ(error.code, AudioSession::kErrorScripted);
    EXPECT_FALSE(session().isActive());
    EXPECT_TRUE(session().setActive(true));
    EXPECT_TRUE(session().isActive());
}

TEST_F(AudioSessionTest, TheRecordPermissionIsAskedOnceAndAnsweredLater) {
    struct Case {
        const char* answer;
        bool granted;
    };
    for (const Case c : {Case{"granted", true}, Case{"denied", false}}) {
        SCOPED_TRACE(c.answer);
        // Works on a copy of the profile's JSON and loads it anew in each pass. Loading also puts
        // the permission back to undetermined, without which the second case would get the first
        // one's answer.
        os::Value json = device().profile().json;
        json["acoustics"] = {{"recordPermissionAnswer", c.answer}, {"answerDelay", 0.5}};
        device().loadProfile(json);
        EXPECT_EQ(session().recordPermission(), audio::RecordPermission::Undetermined);

        std::atomic<int> answers{0};
        // Both start out as the opposite of what is expected, so a callback that set nothing could
        // not pass. They are atomic because the answer arrives off the main thread.
        std::atomic<bool> granted{!c.granted}, onMain{true};
        session().requestRecordPermission([&](bool g) {
            granted = g;
            onMain = os::isMainThread();
            // Counted last: once main sees the new count, the answer and the thread check have
            // already been stored.
            ++answers;
        });
        // Stops 0.1 s short of the scripted delay of 0.5 s.
        os::RunLoop::main().runFor(0.4);
        EXPECT_EQ(answers, 0) << "the user has not answered yet";
        EXPECT_EQ(session().recordPermission(), audio::RecordPermission::Undetermined);
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return answers == 1; }, 1));
        EXPECT_EQ(granted, c.granted);
        EXPECT_FALSE(onMain) << "answered on a queue of the platform";
        EXPECT_EQ(session().recordPermission(),
                  c.granted ? audio::RecordPermission::Granted : audio::RecordPermission::Denied);

        // Asked again, it answers at once with what was decided.
        session().requestRecordPermission([&](bool g) {
            granted = g;
            ++answers;
        });
        // The limit of 0.01 s is far below the answer delay, so a second round of asking would
        // miss it. Waiting also keeps the captured locals alive until the callback has used them.
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return answers == 2; }, 0.01));
        EXPECT_EQ(granted, c.granted);
    }
}

TEST_F(AudioSessionTest, TheOutputVolumeIsTheSystemsAndObserved) {
    std::vector<float> heard;
    auto token = session().addOutputVolumeObserver([&](float v) { heard.push_back(v); });
    session().setOutputVolume(0.8f);
    // Above the range, so it is brought down to 1.0. The observer has to hear the clamped value
    // and not the 2.0 that was passed.
    session().setOutputVolume(2.0f);
    EXPECT_EQ(session().outputVolume(), 1.0f);
    EXPECT_EQ(device().audio().outputVolume(), 1.0f);
    // The loop is not run in this test, so both changes have to reach the observer without it.
    EXPECT_EQ(heard, (std::vector<float>{0.8f, 1.0f}));
}

}  // namespace
