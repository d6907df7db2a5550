// The sound operator on the simulated device: it passes healthy parts, fails a dead or weak
// speaker, receiver or microphone and names the part in its results, sends its exam log, and ends
// early on a microphone that hears nothing at all or when the app leaves the foreground.
#include "framework/operators/CheckOperatorSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OperatorTestSupport.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/Sandbox.h"
#include "ui/Application.h"

namespace {

struct SoundCase {
    const char* name;
    const char* profile;
    const char* faults;  // JSON object by part
    CheckType type;
    CheckScore score;
    bool hisses = false;    // failed as a microphone that heard its own hiss
    bool toneless = false;  // every microphone hissed: no tone was listened to
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

// The record of `type` in the operator's results, or null.
os::Value resultOf(const os::Value& info, CheckType type) {
    for (const auto& r : info[CheckOperationSoundTestResult])
        if (os::intValue(r[kTestID]) == type) return r;
    return nullptr;
}

using SoundOperatorTest = kvtest::OperatorTest;

class SoundOperatorCase : public kvtest::OperatorTest,
                          public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundOperatorCase, JudgesThePartUnderTest) {
    const SoundCase& c = GetParam();
    loadWorn(c.profile, os::parseJSON(c.faults));
    ASSERT_TRUE(make(c.type));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.type, c.type);
    EXPECT_EQ(outcome.score, c.score);

    const os::Value info = op->operatorInfo();
    const os::Value own = resultOf(info, c.type);
    ASSERT_FALSE(own.is_null()) << info.dump();
    EXPECT_EQ(os::intValue(own[kTestScore]), c.score);
    EXPECT_EQ(os::boolValue(own[kMicHissing]), c.hisses);
    if (c.score == CheckScorePassed) {
        EXPECT_EQ(outcome.comment, "");
    } else {
        EXPECT_FALSE(outcome.comment.empty());
        EXPECT_EQ(os::stringValue(own["kTestComment"]), outcome.comment);
    }
    // One exam log, for this test, with one entry per tone series heard.
    ASSERT_EQ(examLogs->logs.size(), 1u);
    const os::Value& log = examLogs->logs[0];
    EXPECT_EQ(os::stringValue(log["EXAM"]), TestUtil::getLogTestName(c.type));
    EXPECT_EQ(os::intValue(log["RESULT"]), c.score == CheckScorePassed ? 1 : 0);
    ASSERT_EQ(log["DATA"].empty(), c.toneless);
    for (const auto& entry : log["DATA"]) {
        EXPECT_FALSE(entry["VOLUME"].empty());
        EXPECT_TRUE(entry.contains("RECODER"));
        EXPECT_EQ(os::stringValue(entry["CHANNEL"]), "Dual");
    }
    // A single test reports its channel result to the screen, once a tone was listened to.
    const os::Value channels = info.value(CheckOperationSoundTestChannelResult, os::Value::array());
    if (!c.toneless) {
        ASSERT_FALSE(channels.empty());
        EXPECT_EQ(channels.back().get<bool>(), c.score == CheckScorePassed);
        EXPECT_FALSE(outcome.processes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SoundOperatorCase,
    ::testing::Values(
        SoundCase{"HealthySpeaker", "iphone-15-pro", "{}", CheckTypeSpeaker, 100},
        SoundCase{"HealthyReceiver", "iphone-8", "{}", CheckTypeReceiver, 100},
        SoundCase{"HealthyBottomMic", "iphone-15-pro", "{}", CheckTypeMicBottom, 100},
        SoundCase{"HealthyFrontMic", "iphone-8", "{}", CheckTypeMicFront, 100},
        SoundCase{"DeadSpeaker", "iphone-15-pro", R"({"speaker": {"dead": true}})",
                  CheckTypeSpeaker, 0},
        SoundCase{"WeakSpeaker", "iphone-8", R"({"speaker": {"gainDb": -24}})", CheckTypeSpeaker,
                  0},
        SoundCase{"DeadReceiver", "iphone-15-pro", R"({"receiver": {"dead": true}})",
                  CheckTypeReceiver, 0},
        SoundCase{"WeakReceiver", "iphone-8", R"({"receiver": {"gainDb": -20}})", CheckTypeReceiver,
                  0},
        SoundCase{"DeadBottomMic", "iphone-15-pro", R"({"bottomMicrophone": {"dead": true}})",
                  CheckTypeMicBottom, 0},
        SoundCase{"WeakFrontMic", "iphone-8", R"({"frontMicrophone": {"gainDb": -30}})",
                  CheckTypeMicFront, 0},
        // Its quiet room far above the other microphones': its own hiss.
        SoundCase{"HissingBottomMic", "iphone-8", R"({"bottomMicrophone": {"noise": 80}})",
                  CheckTypeMicBottom, 0, true},
        SoundCase{"HissingFrontMic", "iphone-15-pro", R"({"frontMicrophone": {"noise": 30}})",
                  CheckTypeMicFront, 0, true},
        // 20 dB over its floor: some 20 dB above the others', every time.
        SoundCase{"SomewhatHissingFrontMic", "iphone-8", R"({"frontMicrophone": {"noise": 20}})",
                  CheckTypeMicFront, 0, true},
        // Hissing alike, no microphone stands above another; each still stands
        // far above what a healthy one hears of the quiet room.
        SoundCase{"AllMicsHissingAlike", "iphone-8",
                  R"({"bottomMicrophone": {"noise": 40}, "frontMicrophone": )"
                  R"({"noise": 40}, "backMicrophone": {"noise": 40}})",
                  CheckTypeMicFront, 0, true, true},
        SoundCase{"AllMicsHissingAlikeAt30", "iphone-15-pro",
                  R"({"bottomMicrophone": {"noise": 30}, "frontMicrophone": )"
                  R"({"noise": 30}, "backMicrophone": {"noise": 30}})",
                  CheckTypeMicBottom, 0, true, true},
        SoundCase{"BothMicsHissingAlike", "ipad-air-wifi",
                  R"({"topMicrophone": {"noise": 40}, "backMicrophone": )"
                  R"({"noise": 40}})",
                  CheckTypeMicTop, 0, true, true},
        // The quieter of two hissing microphones.
        SoundCase{"BothMicsHissingUnalike", "ipod-touch-7",
                  R"({"topMicrophone": {"noise": 40}, "backMicrophone": )"
                  R"({"noise": 60}})",
                  CheckTypeMicTop, 0, true, true},
        // A weak or dead neighbour hears the room more quietly: the healthy
        // microphone beside it does not hiss.
        SoundCase{"HealthyFrontBesideAWeakMic", "iphone-8",
                  R"({"bottomMicrophone": {"gainDb": -6}})", CheckTypeMicFront, 100},
        SoundCase{"HealthyTopBesideADeadMic", "ipod-touch-7",
                  R"({"backMicrophone": {"dead": true}})", CheckTypeMicTop, 100}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST_F(SoundOperatorTest, NamesTheDeadMicrophoneAmongTheSpeakersResults) {
    // The speaker passes through the microphones that work; the dead one is recorded as failed.
    loadWorn("iphone-15-pro", os::parseJSON(R"({"frontMicrophone": {"dead": true}})"));
    ASSERT_TRUE(make(CheckTypeSpeaker));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome.score, CheckScorePassed);
    const os::Value info = op->operatorInfo();
    EXPECT_EQ(os::intValue(resultOf(info, CheckTypeMicBottom)[kTestScore]), 100);
    EXPECT_EQ(os::intValue(resultOf(info, CheckTypeMicBack)[kTestScore]), 100);
    const os::Value front = resultOf(info, CheckTypeMicFront);
    ASSERT_FALSE(front.is_null());
    EXPECT_EQ(os::intValue(front[kTestScore]), 0);
    EXPECT_EQ(os::stringValue(front["kTestComment"]), CustomUtil::langStr("LOCALIZE_SOUND_FAILED"));
    // Microphones the model cannot select are recorded as not prepared.
    EXPECT_EQ(os::stringValue(resultOf(info, CheckTypeMicTop)["kTestComment"]),
              CustomUtil::langStr("LOCALIZE_MIC_FAILED_INITAILIZATION"));
}

TEST_F(SoundOperatorTest, PassesOverAHissingMicrophoneAndNamesIt) {
    // The quiet room on each microphone first: the bottom one hears its own hiss far above the
    // others', counts as wanting, and the speaker is heard through the next ones.
    loadWorn("iphone-8", os::parseJSON(R"({"bottomMicrophone": {"noise": 80}})"));
    ASSERT_TRUE(make(CheckTypeSpeaker));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome.score, CheckScorePassed);
    const os::Value info = op->operatorInfo();
    const os::Value bottom = resultOf(info, CheckTypeMicBottom);
    ASSERT_FALSE(bottom.is_null()) << info.dump();
    EXPECT_EQ(os::intValue(bottom[kTestScore]), 0);
    EXPECT_TRUE(os::boolValue(bottom[kMicHissing]));
    EXPECT_FALSE(os::boolValue(bottom[kToneHeard]));
    // Wanting, not a microphone that could not be set up.
    EXPECT_EQ(os::stringValue(bottom["kTestComment"]),
              CustomUtil::langStr("LOCALIZE_SOUND_FAILED"));
    const os::Value front = resultOf(info, CheckTypeMicFront);
    EXPECT_EQ(os::intValue(front[kTestScore]), 100);
    EXPECT_FALSE(os::boolValue(front[kMicHissing]));
    EXPECT_TRUE(os::boolValue(front[kToneHeard]));
}

// The same microphone gets the same verdict whether a single test or the one-tap run judges it:
// 20 dB over its floor, where the rule once stood, it hisses in both, on either phone.
TEST_F(SoundOperatorTest, AMicrophoneNearTheRulesEdgeGetsOneVerdictInEveryForm) {
    for (const char* profile : {"iphone-8", "iphone-15-pro"}) {
        for (const bool oneTap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << profile << (oneTap ? ", one-tap" : ", single"));
            loadWorn(profile, os::parseJSON(R"({"frontMicrophone": {"noise": 20}})"));
            remake(CheckTypeMicFront,
                   oneTap ? std::shared_ptr<CheckOperatorDelegate>(runner) : nullptr);
            ASSERT_TRUE(runToEnd());
            EXPECT_EQ(outcome.score, CheckScoreFailed);
            const os::Value front = resultOf(op->operatorInfo(), CheckTypeMicFront);
            ASSERT_FALSE(front.is_null());
            EXPECT_TRUE(os::boolValue(front[kMicHissing]));
        }
    }
}

TEST_F(SoundOperatorTest, FailsAMicrophoneThatHearsNothingAfterTheAmbientLimit) {
    // A dead microphone in a silent room on a noiseless device: not even a noise floor.
    auto path = os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json");
    ASSERT_TRUE(path);
    std::ifstream file(*path);
    os::Value json = os::parseJSON(std::string(std::istreambuf_iterator<char>(file), {}));
    json["acoustics"]["ambientDb"] = -200;
    json["acoustics"]["selfNoiseDb"] = -200;
    device().loadProfile(json);
    device().setFault("bottomMicrophone", hw::Fault{.dead = true});
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    ASSERT_TRUE(make(CheckTypeMicBottom));
    const double start = os::Clock::shared().now();
    ASSERT_TRUE(runToEnd(30));
    EXPECT_GE(os::Clock::shared().now() - start, 5.0);
    EXPECT_LT(os::Clock::shared().now() - start, 6.0);
    EXPECT_EQ(outcome.score, 0);
    EXPECT_EQ(outcome.comment, CustomUtil::langStr("LOCALIZE_SOUND_FAILED_NO_FREQUENCY"));
    ASSERT_EQ(examLogs->logs.size(), 1u);
    EXPECT_EQ(os::intValue(examLogs->logs[0]["RESULT"]), 0);
    EXPECT_EQ(os::stringValue(examLogs->logs[0]["REASON"]), "") << "the comment says why";
}

TEST_F(SoundOperatorTest, AOneTapRunKeepsItsExamLogsInsteadOfPostingThem) {
    for (CheckType type : {CheckTypeSpeaker, CheckTypeMicBottom}) {
        SCOPED_TRACE(type);
        remake(type, runner);
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(outcome.score, CheckScorePassed);
    }
    EXPECT_TRUE(examLogs->logs.empty());
    const os::Value kept = CustomSetting::sharedInstance().examLog();
    ASSERT_EQ(kept.size(), 2u) << kept.dump();
    EXPECT_EQ(os::stringValue(kept[0]["EXAM"]), TestUtil::getLogTestName(CheckTypeSpeaker));
    EXPECT_EQ(os::stringValue(kept[1]["EXAM"]), TestUtil::getLogTestName(CheckTypeMicBottom));
    EXPECT_EQ(os::intValue(kept[1]["RESULT"]), 1);
    EXPECT_FALSE(kept[1]["DATA"].empty());
}

TEST_F(SoundOperatorTest, TheAmbientCheckNeedsTenQuietLevels) {
    expectAmbientWindow(CheckTypeSpeaker, 10, [this] {
        return static_cast<CheckOperatorSound&>(*op).isCheckingEnvironment();
    });
}

TEST_F(SoundOperatorTest, TooNoisySurroundingsShowANoticeWhoseButtonGivesUp) {
    expectLoudNoticeGivesUp(CheckTypeMicFront, 10, [this] {
        return static_cast<CheckOperatorSound&>(*op).isCheckingEnvironment();
    });
}

TEST_F(SoundOperatorTest, FailsWhenTheAppGoesToTheBackgroundDuringATone) {
    ASSERT_TRUE(make(CheckTypeSpeaker));
    op->getPermissionWithoutSuccessMethod();
    ASSERT_TRUE(op->initialize());
    ASSERT_TRUE(op->run());
    auto& sound = static_cast<CheckOperatorSound&>(*op);
    // Into the first tone.
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return !sound.targetFrequencies().empty() && !sound.isCheckingEnvironment(); }, 10));
    os::RunLoop::main().runFor(1.0);
    os::NotificationCenter::defaultCenter().post(ui::kApplicationDidEnterBackgroundNotification);
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return outcome.completions > 0; }, 5));
    EXPECT_EQ(outcome.score, 0);
    EXPECT_EQ(outcome.comment, CustomUtil::langStr("LOCALIZE_SOUND_FAILED_BACKGROUND"));
    // The end of the interrupted tone changes nothing.
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(examLogs->logs.size(), 1u);
    EXPECT_EQ(op->operatorInfo()[CheckOperationSoundTestChannelResult], os::Value::array({false}));
}

TEST_F(SoundOperatorTest, AnEmptyFrequencyListFromTheServerHearsNothingAndPassesNothing) {
    ASSERT_TRUE(TestSpec::overwriteRule_object("kCheckRuleSoundFrequencyList", os::Value::array()));
    ASSERT_TRUE(make(CheckTypeSpeaker));
    ASSERT_TRUE(runToEnd(60));
    EXPECT_EQ(outcome.score, 0);
    EXPECT_TRUE(static_cast<CheckOperatorSound&>(*op).targetFrequencies().empty());
}

TEST_F(SoundOperatorTest, ADestroyedOperatorNeverCompletes) {
    ASSERT_TRUE(make(CheckTypeMicBottom));
    op->getPermissionWithoutSuccessMethod();
    ASSERT_TRUE(op->initialize());
    ASSERT_TRUE(op->run());
    os::RunLoop::main().runFor(2);
    op->destroy();
    os::RunLoop::main().runFor(20);
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_TRUE(examLogs->logs.empty());
    EXPECT_FALSE(AudioController::sharedAudioManager()->rioUnit()->isRunning());
}

TEST_F(SoundOperatorTest, AnOperatorGivenUpBeforeItsPreparationLeavesTheVolume) {
    hw::Device::current().audio().setOutputVolume(0.4f);
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Denied);
    ASSERT_TRUE(make(CheckTypeSpeaker));
    op->getPermissionWithoutSuccessMethod();
    EXPECT_TRUE(op->isPermissionDenied());
    op->destroy();
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_FLOAT_EQ(hw::Device::current().audio().outputVolume(), 0.4f);
}

// The preparation's monitor lines number each branch's steps in order, an outcome of each switch
// apiece: the work log tells which output and microphone were refused.
TEST_F(SoundOperatorTest, PreparationNumbersEachBranchsStepsInOrder) {
    struct Case {
        const char* name;
        CheckType type;
        bool headphones;  // plugged: the loudspeaker is refused, the receiver's option is taken
        std::vector<std::string> steps;
    };
    const std::vector<std::string> done = {"3.", "4.", "5."};
    const std::vector<std::string> failed = {"3.", "failBlock - 1.", "failBlock - 2.",
                                             "failBlock - 3."};
    const auto path = [](std::vector<std::string> branch, const std::vector<std::string>& end) {
        branch.insert(branch.begin(), {"1.", "2."});
        branch.insert(branch.end(), end.begin(), end.end());
        return branch;
    };
    const Case cases[] = {
        {"a sound source", CheckTypeSpeaker, false, path({"SS - 1.", "SS - 2.", "SS - 3."}, done)},
        {"a sound source refused", CheckTypeSpeaker, true,
         path({"SS - 1.", "SS - 2.", "SS - 4."}, failed)},
        {"a microphone", CheckTypeMicBottom, false,
         path({"Mic - 1.", "Mic - 2.", "Mic - 6."}, done)},
        {"a microphone through the receiver's option", CheckTypeMicBottom, true,
         path({"Mic - 1.", "Mic - 3.", "Mic - 4.", "Mic - 6."}, done)},
        {"a microphone the model lacks", CheckTypeMicRight, false,
         path({"Mic - 1.", "Mic - 2.", "Mic - 7."}, failed)},
    };
    std::vector<std::string> steps;
    CustomSetting::sharedInstance().setCustomMessagesObserver(
        [&steps](const std::vector<std::string>& messages) {
            const std::string prefix = "Frequency Pro: initialize - ";
            const size_t at = messages.back().find(prefix);
            if (at != std::string::npos)
                steps.push_back(messages.back().substr(at + prefix.size()));
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device().audio().setHeadphonesPlugged(c.headphones);
        remake(c.type);
        op->getPermissionWithoutSuccessMethod();
        steps.clear();
        (void)op->initialize();
        EXPECT_EQ(steps, c.steps);
    }
    CustomSetting::sharedInstance().setCustomMessagesObserver(nullptr);
}

TEST_F(SoundOperatorTest, PreparationFailsWithoutTheRoute) {
    // A microphone this model does not have cannot be prepared.
    ASSERT_TRUE(make(CheckTypeMicRight));
    op->getPermissionWithoutSuccessMethod();
    EXPECT_FALSE(op->initialize());
    os::RunLoop::main().runUntilIdle(5);
    ASSERT_EQ(outcome.initializationFailures.size(), 1u);
    EXPECT_EQ(outcome.initializationFailures[0],
              CustomUtil::langStr("LOCALIZE_MIC_FAILED_INITAILIZATION"));
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_TRUE(op->isInitializationFailed());
}

}  // namespace
