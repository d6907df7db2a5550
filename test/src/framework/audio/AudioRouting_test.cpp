// Audio routing of the settings object: the tables that map sound sources, microphones, channels
// and check types, the switches that the route must confirm, the searches that skip failed parts,
// and the output volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/NotificationCenter.h"

namespace {

using V = std::vector<int64_t>;

// Listens for the two change notifications of the settings object and keeps the numbers they
// carry, so a test can check both that a switch was announced and that a refused one was not.
class AudioRoutingTest : public kvtest::DeviceTest {
  protected:
    // Both observers capture this, so the registrations must not outlive the fixture; their tokens
    // are kept as members.
    AudioRoutingTest() {
        sourceToken_ = os::NotificationCenter::defaultCenter().addObserver(
            CustomSettingAudioSoundSourceDidChangedNotification, nullptr,
            [this](const os::Notification& n) { sources.push_back(os::intValue(n.userInfo)); });
        micToken_ = os::NotificationCenter::defaultCenter().addObserver(
            CustomSettingAudioMicrophoneDidChangedNotification, nullptr,
            [this](const os::Notification& n) { microphones.push_back(os::intValue(n.userInfo)); });
    }
    std::string firstOutput() const {
        auto outputs = audio::AudioSession::sharedInstance().currentRoute().outputs;
        return outputs.empty() ? "" : outputs.front().type;
    }
    // Gives an empty string when there is no input or the input has no selected data source, so a
    // comparison fails plainly instead of dereferencing nothing.
    std::string selectedMicrophone() const {
        auto inputs = audio::AudioSession::sharedInstance().currentRoute().inputs;
        if (inputs.empty() || !inputs.front().selectedDataSource) return "";
        return inputs.front().selectedDataSource->orientation;
    }
    // Check types in the order announced, such as 4 for the loudspeaker or 36 for the front
    // microphone, not options or list indices.
    std::vector<int64_t> sources, microphones;

  private:
    os::NotificationCenter::Token sourceToken_, micToken_;
};

// One part goes by several numbers, and the tables translate between them. The loudspeaker is
// index 0, option 8 and check type 4; the receiver is index 1, option 1 and check type 31. Unknown
// input gives -1 for an index or option and -999 for a check type.
TEST_F(AudioRoutingTest, TheVocabularyTables) {
    // Sound sources.
    for (auto [index, option] : {std::pair{0, 8}, {1, 1}, {2, -1}, {-1, -1}})
        EXPECT_EQ(CustomSetting::getAudioOptionWithSoundSourceIndex(index), option);
    for (auto [type, option] : {std::pair{4, 8}, {31, 1}, {3, 1}, {25, -1}, {55, -1}})
        EXPECT_EQ(CustomSetting::getAudioOptionWithSoundSourceTestID(type), option) << type;
    for (auto [option, index] : {std::pair{8, 0}, {1, 1}, {0, -1}, {2, -1}})
        EXPECT_EQ(CustomSetting::getAudioSoundSourceIndexWithOption(option), index);
    // Not a full inverse of the table above: check types 3 and 31 both map to option 1, but option
    // 1 leads back only to 31.
    for (auto [option, type] : {std::pair{8, 4}, {1, 31}, {0, -999}, {4, -999}})
        EXPECT_EQ(CustomSetting::getSoundSourceTestIDFromOption(option), type);
    for (CheckType type : {3, 31, 4}) EXPECT_TRUE(CustomSetting::isCheckTypeASoundSource(type));
    for (CheckType type : {25, 32, 55, 0})
        EXPECT_FALSE(CustomSetting::isCheckTypeASoundSource(type));

    // Microphones: index, orientation, check type, hardware kind.
    struct Mic {
        int64_t index;
        const char* orientation;
        CheckType type;
        uint64_t hardware;
    };
    // Each row is looked up from several sides, so an entry changed in one table and not in the
    // others fails here.
    for (const Mic& m : {Mic{0, "Bottom", 32, 5}, Mic{1, "Front", 36, 6}, Mic{2, "Back", 37, 7},
                         Mic{3, "Top", 25, 8}, Mic{4, "Right", 98, 10}}) {
        SCOPED_TRACE(m.orientation);
        EXPECT_EQ(CustomSetting::getAudioOrientationWithMicrophoneIndex(m.index), m.orientation);
        EXPECT_EQ(CustomSetting::getAudioOrientationWithMircophoneTestID(m.type), m.orientation);
        EXPECT_EQ(CustomSetting::getAudioMicrophoneIndexWithOrientation(m.orientation), m.index);
        EXPECT_EQ(CustomSetting::getMicrophoneTestIDFromOrientationString(m.orientation), m.type);
        EXPECT_EQ(CustomSetting::microphoneHardwareFromOrientation(m.orientation), m.hardware);
    }
    EXPECT_EQ(CustomSetting::getAudioOrientationWithMicrophoneIndex(5), "");
    EXPECT_EQ(CustomSetting::getAudioOrientationWithMircophoneTestID(4), "");
    EXPECT_EQ(CustomSetting::getAudioMicrophoneIndexWithOrientation(""), 5);
    EXPECT_EQ(CustomSetting::getAudioMicrophoneIndexWithOrientation("Side"), -1);
    // The fallbacks differ between tables. "Left" has no check type and gives -999, yet it has a
    // hardware kind, 9. "Side" is unknown and still gives 5, the same as "Bottom", so that result
    // alone does not prove a known orientation.
    EXPECT_EQ(CustomSetting::getMicrophoneTestIDFromOrientationString("Left"), -999);
    EXPECT_EQ(CustomSetting::microphoneHardwareFromOrientation("Left"), 9u);
    EXPECT_EQ(CustomSetting::microphoneHardwareFromOrientation("Side"), 5u);

    // Microphones to try per sound source and channel.
    const V bottomFirst{0, 1, 3, 2, 4}, frontFirst{1, 3, 2, 4, 0};
    // The lists hold microphone indices in the order to try them: 0, 1, 3, 2, 4 reads Bottom,
    // Front, Top, Back, Right.
    struct Trial {
        CheckType source;
        ChannelCheckType channel;
        V microphones;
    };
    // The channel can change the order for one source: check type 4 starts at the bottom for
    // channels 0 and 2 but at the front for channel 1. A channel without a list, or a check type
    // that is no sound source, gives an empty list.
    for (const Trial& t :
         {Trial{3, 0, bottomFirst}, Trial{3, 1, bottomFirst}, Trial{4, 0, bottomFirst},
          Trial{4, 2, bottomFirst}, Trial{4, 1, frontFirst}, Trial{31, 2, frontFirst},
          Trial{4, 3, {}}, Trial{25, 2, {}}}) {
        EXPECT_EQ(CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
                      t.source, t.channel),
                  t.microphones)
            << t.source << "/" << t.channel;
    }
    // Channels, and the lists of all parts.
    EXPECT_EQ(CustomSetting::getAudioSoundSourceChannels(3), (std::vector<ChannelCheckType>{0, 1}));
    // Check types 4 and 31 have the single channel 2, while 3 has the two channels 0 and 1, which
    // is what makes it dual.
    EXPECT_EQ(CustomSetting::getAudioSoundSourceChannels(4), (std::vector<ChannelCheckType>{2}));
    EXPECT_EQ(CustomSetting::getAudioSoundSourceChannels(31), (std::vector<ChannelCheckType>{2}));
    EXPECT_TRUE(CustomSetting::checkFrequencyTestIDHasDualChannel(3));
    EXPECT_FALSE(CustomSetting::checkFrequencyTestIDHasDualChannel(4));
    EXPECT_EQ(CustomSetting::getAllAudioSoundSourceBasicTestID(), (std::vector<CheckType>{4, 31}));
    EXPECT_EQ(CustomSetting::getAllAudioMicrophoneBasicTestID(),
              (std::vector<CheckType>{25, 37, 36, 98, 32}));
}

TEST_F(AudioRoutingTest, SoundSourcesToTryDependOnTheReceiver) {
    // The lists hold sound source indices: {1, 0} tries the receiver before the loudspeaker. Only
    // the bottom microphone, 32, starts with the loudspeaker, and 4, which is no microphone, gets
    // nothing to try.
    for (auto [mic, list] : {std::pair{25, V{1, 0}},
                             {36, V{1, 0}},
                             {37, V{1, 0}},
                             {98, V{1, 0}},
                             {32, V{0, 1}},
                             {4, V{}}})
        EXPECT_EQ(CustomSetting::getAudioSoundSourceWithMicrophoneTestID(mic), list) << mic;
    // Without a receiver the answer is the loudspeaker alone whatever is asked, even for 4, which
    // had an empty list before.
    loadDevice("ipad-air-wifi");  // no receiver
    for (CheckType mic : {25, 32, 4})
        EXPECT_EQ(CustomSetting::getAudioSoundSourceWithMicrophoneTestID(mic), V{0}) << mic;
}

// A switch counts only if the session accepts it and the route then shows it. Success returns true
// and posts one notification; a refusal returns false and posts none.
TEST_F(AudioRoutingTest, ASoundSourceSwitchIsConfirmedByTheRoute) {
    EXPECT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
    EXPECT_EQ(firstOutput(), hw::kPortBuiltInSpeaker);
    EXPECT_TRUE(CustomSetting::setAudioSoundSourceWithOption(1));
    EXPECT_EQ(firstOutput(), hw::kPortBuiltInReceiver);
    // The notification carries the check type, not the option: option 8 is announced as 4 and
    // option 1 as 31.
    EXPECT_EQ(sources, (std::vector<int64_t>{4, 31}));
    EXPECT_EQ(audio::AudioSession::sharedInstance().preferredSampleRate(), 44100);

    // Not confirmed: another option, a failing session, a phone without a receiver.
    EXPECT_FALSE(CustomSetting::setAudioSoundSourceWithOption(2));
    // Makes the next call of the named session step fail. It is armed again for the second refusal
    // because each one is used up by a single attempt.
    audio::AudioSession::sharedInstance().failNext("setActive");
    EXPECT_FALSE(CustomSetting::setAudioSoundSourceWithOption(8));
    audio::AudioSession::sharedInstance().failNext("setCategory");
    EXPECT_FALSE(CustomSetting::setAudioSoundSourceWithOption(8));
    // Still the two successful switches from the start; none of the refusals was announced.
    EXPECT_EQ(sources.size(), 2u);

    // Headphones confirm the receiver option.
    hw::Device::current().audio().setHeadphonesPlugged(true);
    EXPECT_TRUE(CustomSetting::setAudioSoundSourceWithOption(1));
    // Unplugged again so that the checks that follow see the device's own outputs.
    hw::Device::current().audio().setHeadphonesPlugged(false);

    loadDevice("ipad-air-wifi");
    EXPECT_FALSE(CustomSetting::setAudioSoundSourceWithOption(1));
    EXPECT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
}

TEST_F(AudioRoutingTest, AMicrophoneIsSelectedByOrientationWhenTheModelHasIt) {
    ASSERT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
    for (const char* orientation : {"Front", "Back", "Bottom"}) {
        EXPECT_TRUE(CustomSetting::setAudioMicrophoneWithOrientationString(orientation));
        EXPECT_EQ(selectedMicrophone(), orientation);
        EXPECT_TRUE(CustomSetting::isCurrentMicrophoneOrientationEqualTo(orientation));
    }
    // Front, Back and Bottom announced as their check types, in the order they were selected.
    EXPECT_EQ(microphones, (std::vector<int64_t>{36, 37, 32}));
    EXPECT_FALSE(CustomSetting::isCurrentMicrophoneOrientationEqualTo("Front"));
    // A microphone the model lacks, or a failing preference, switches nothing.
    EXPECT_FALSE(CustomSetting::setAudioMicrophoneWithOrientationString("Right"));
    audio::AudioSession::sharedInstance().failNext("setPreferredDataSource");
    EXPECT_FALSE(CustomSetting::setAudioMicrophoneWithOrientationString("Front"));
    // The preference failed, so the microphone chosen before it, the last one of the loop, is
    // still listening.
    EXPECT_EQ(selectedMicrophone(), "Bottom");
    // A switch that fails half way leaves the session as far as it got.
    audio::AudioSession::sharedInstance().failNext("setPreferredInput");
    EXPECT_FALSE(CustomSetting::setAudioMicrophoneWithOrientationString("Front"));
    // Only the count is checked after the half-finished switch: nothing was announced, while the
    // session itself may have changed.
    EXPECT_EQ(microphones.size(), 3u);

    CustomSetting::resetMicrophonePreferenceSetup();
    EXPECT_FALSE(audio::AudioSession::sharedInstance().preferredInput());
}

// A model without the firmware feature of the choice still lists its microphones by orientation:
// the one a test names is the one that listens, not whichever the device hears by default.
TEST_F(AudioRoutingTest, AModelWithoutTheFirmwareFeatureListensOnTheMicrophoneItNames) {
    loadDevice("ipod-touch-7");
    ASSERT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
    // The top microphone is what this model hears by default, so Back is chosen first: its
    // selection can only come from the call.
    EXPECT_EQ(selectedMicrophone(), "Top");
    EXPECT_TRUE(CustomSetting::setAudioMicrophoneWithOrientationString("Back"));
    EXPECT_EQ(selectedMicrophone(), "Back");
    EXPECT_TRUE(CustomSetting::setAudioMicrophoneWithOrientationString("Top"));
    EXPECT_EQ(selectedMicrophone(), "Top");
    EXPECT_EQ(microphones, (std::vector<int64_t>{37, 25}));
    // This model has no front microphone; the refusal leaves the top one selected.
    EXPECT_FALSE(CustomSetting::setAudioMicrophoneWithOrientationString("Front"));
    EXPECT_EQ(selectedMicrophone(), "Top");
}

// A search starts at the given position of the try list, passes over failed parts and parts that
// cannot be switched to, and leaves the first usable one selected. It returns that position in the
// list, not the part's index; -1 means that nothing from there on could be selected, -2 that the
// start lies outside the list.
TEST_F(AudioRoutingTest, SearchesSkipFailedPartsAndPartsThatCannotBeSelected) {
    ASSERT_TRUE(CustomSetting::setAudioSoundSourceWithOption(8));
    using CS = CustomSetting;
    // Loudspeaker, dual: bottom, front, top, back, right. A failed bottom microphone is skipped.
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                  4, 2, 0, {32}),
              1);
    EXPECT_EQ(selectedMicrophone(), "Front");
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                  4, 2, 0, {}),
              0);
    // The list has five entries, at positions 0 to 4, so a start at 5 is outside it and nothing is
    // tried.
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                  4, 2, 5, {}),
              -2);
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                  4, 3, 0, {}),
              -2)
        << "no list for that channel";
    // From the right microphone on (position 4) nothing can be selected on this model.
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                  4, 2, 4, {}),
              -1);
    // Receiver: front, top, back, right, bottom; front failed, and this model has no top one.
    EXPECT_EQ(CS::setAudioMicrophoneWithSoundSourceTestID_index_failedTestID(31, 0, {36}), 2);
    // The receiver's list is 1, 3, 2, 4, 0. Position 0 has failed and position 1 cannot be
    // selected, which leaves position 2, microphone index 2. Position and index agree here only by
    // coincidence.
    EXPECT_EQ(selectedMicrophone(), "Back");

    // Sound sources for a top microphone: receiver, then loudspeaker.
    EXPECT_EQ(CS::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(25, 0, {}), 0);
    EXPECT_EQ(firstOutput(), hw::kPortBuiltInReceiver);
    // The failed list holds check types, and 31 rules out the receiver at position 0. The search
    // moves on to position 1, the loudspeaker, and switches the route to it. In the next search 4
    // marks the loudspeaker, 36 marks it once more and 31 marks the receiver, so no source is
    // left.
    EXPECT_EQ(CS::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(25, 0, {31}), 1);
    EXPECT_EQ(firstOutput(), hw::kPortBuiltInSpeaker);
    // A failed type that is no source marks what the one before it marked.
    EXPECT_EQ(CS::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(25, 0, {4, 36, 31}),
              -1);
    // Two sources are listed, so position 2 is already past the end.
    EXPECT_EQ(CS::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(25, 2, {}), -2);
}

// The order of the calls is the point: restoring before anything is remembered does nothing, and
// after setAudioOriginalVolume it brings back the volume of that moment, whatever was set in
// between.
TEST_F(AudioRoutingTest, TheOutputVolumeIsClampedAndRemembered) {
    auto& route = hw::Device::current().audio();
    route.setOutputVolume(0.4f);
    CustomSetting::setAudioVolumeToOrigin();
    EXPECT_FLOAT_EQ(route.outputVolume(), 0.4f) << "nothing remembered: the volume stays";
    // Despite its name this changes no volume; it remembers the current one, 0.4, for the restore
    // at the end.
    CustomSetting::setAudioOriginalVolume();
    // Values above the range are cut to 1.0, so 1.7 gives full volume.
    CustomSetting::setAudioVolume(1.7f);
    EXPECT_FLOAT_EQ(route.outputVolume(), 1.0f);
    // Not clamped to zero as one might expect: a negative value leaves the output where it was,
    // here at 1.0.
    CustomSetting::setAudioVolume(-1);
    EXPECT_FLOAT_EQ(route.outputVolume(), 1.0f) << "a negative volume only prepares the control";
    CustomSetting::setAudioVolume(0.25f);
    EXPECT_FLOAT_EQ(route.outputVolume(), 0.25f);
    CustomSetting::setAudioVolumeToOrigin();
    EXPECT_FLOAT_EQ(route.outputVolume(), 0.4f);
}

}  // namespace
