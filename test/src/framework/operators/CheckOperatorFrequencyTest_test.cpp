// The strict frequency operator on the simulated device: a healthy part meets the shipped
// standards, a rattling or dead one does not; every play is recorded and reported; a play the
// standard lacks passes unjudged; silence and the app leaving the foreground end the run as they
// should.
#include "framework/operators/CheckOperatorFrequencyTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "OperatorTestSupport.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "framework/operators/CheckOperatorSound.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/Sandbox.h"
#include "ui/Application.h"

namespace {

using StrictOperatorTest = kvtest::OperatorTest;

// One row of the parameterised test. The faults are JSON text laid over the named device profile,
// and the score is the verdict of the whole run.
struct StrictCase {
    const char* name;
    const char* profile;
    const char* faults;
    CheckType type;
    CheckType partner;  // the other party the screen prefers
    CheckScore score;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StrictCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StrictCase& c, std::ostream* os) {
    *os << c.name;
}

class StrictOperatorCase : public kvtest::OperatorTest,
                           public ::testing::WithParamInterface<StrictCase> {};

TEST_P(StrictOperatorCase, JudgesEveryPlayAgainstTheStandard) {
    const StrictCase& c = GetParam();
    loadWorn(c.profile, os::parseJSON(c.faults));
    ASSERT_TRUE(make(c.type));
    // The partner has to be in the operator's info before the run starts, since the run takes its
    // other party from there.
    op->modifyOperatorInfo([&](os::Value& info) {
        info[CheckOperationFrequencyAssociatedTestID] = os::Value::array({c.partner});
    });
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.score, c.score);

    const os::Value info = op->operatorInfo();
    const os::Value raw = info[kCheckOperationFrequencyRawData];
    ASSERT_EQ(raw["RECORDS"].size(), 40u) << "four tones at ten volumes";
    EXPECT_EQ(raw["FREQUENCIES"], os::Value::array({300, 2000, 8000, 12000}));
    EXPECT_EQ(raw["RESULT"].get<bool>(), c.score == CheckScorePassed);
    EXPECT_FALSE(raw.contains("INTERRUPTED"));
    // The expected list is 0 to 39 in order, so a skipped, repeated or reordered play fails the
    // comparison, not just a wrong total.
    std::vector<int32_t> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(outcome.processes, expected) << "one sub-completion per play";
    int failedPlays = 0;
    for (const auto& record : raw["RECORDS"]) {
        // With the shipped standards, plays quieter than 0.15 have no entry and so carry no
        // STD_MEAN. The cut lies below the 0.2 step, so no volume is compared for exact equality.
        const bool judged = record["VOLUME"].get<double>() >= 0.15;
        EXPECT_EQ(record.contains("STD_MEAN"), judged);
        if (!record["RESULT"].get<bool>()) ++failedPlays;
    }
    if (c.score == CheckScorePassed) {
        EXPECT_EQ(failedPlays, 0);
        EXPECT_EQ(raw["FREQUENCY_SCORES"], os::Value::array({100, 100, 100, 100}));
    } else {
        // One failed play is enough for a failing run; how many fail depends on the fault, so only
        // a lower bound is checked.
        EXPECT_GT(failedPlays, 0);
    }
    const os::Value other = info[CheckOperationFrequencyOtherFinishedTest];
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(os::intValue(other[0][kTestID]), c.partner);
    EXPECT_EQ(info[CheckOperationFrequencyChannelVolume].size(), 4u);

    ASSERT_EQ(examLogs->logs.size(), 1u);
    const os::Value& log = examLogs->logs[0];
    EXPECT_EQ(os::stringValue(log["EXAM"]), TestUtil::getLogTestName(c.type));
    EXPECT_EQ(os::stringValue(log["MODEL_NAME"]), device().modelIdentifier());
    // The channel's verdict goes to the work log once its last tone ends: the last tone's score,
    // as the exam log's RESULT (the plays judged against the standard score the run after it).
    const auto workLog = os::file::read(CustomSetting::sharedInstance().workLogPath());
    // Has to be an ASSERT: the optional is dereferenced by the iterators below.
    ASSERT_TRUE(workLog);
    // The second group captures the verdict word. The leading tab and the final full stop with
    // newline tie the pattern to a complete log entry.
    const std::regex verdictLine("\tChannel (left|right|dual) check (passed|failed)\\.\n");
    std::vector<std::string> verdicts;
    for (std::sregex_iterator it(workLog->begin(), workLog->end(), verdictLine), end; it != end;
         ++it)
        verdicts.push_back((*it)[2]);
    // Comparing with a one-element list also proves that only one channel was judged. The word is
    // derived from the log's own RESULT and not from c.score, because the two can differ.
    EXPECT_EQ(verdicts,
              std::vector<std::string>{os::intValue(log["RESULT"]) == 1 ? "passed" : "failed"});
    ASSERT_EQ(log["DATA"].size(), 40u);
    // The recorder is whichever party is the microphone. When a speaker or receiver is tested,
    // that is the partner, as with CheckTypeMicBottom for HealthySpeaker; when a microphone is
    // tested, it is the tested part itself, as for HealthyBackMic.
    EXPECT_EQ(
        os::stringValue(log["DATA"][0]["RECODER"]),
        TestUtil::getLogTestName(TestUtil::basicCheckType(
            CustomSetting::isCheckTypeASoundSource(TestUtil::basicCheckType(c.type)) ? c.partner
                                                                                     : c.type)));
}

// The rows cover sound sources and microphones, each healthy and impaired. The lambda turns the
// row's name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Parts, StrictOperatorCase,
    ::testing::Values(
        StrictCase{"HealthySpeaker", "iphone-8", "{}", CheckTypeSpeakerPro, CheckTypeMicBottom,
                   100},
        StrictCase{"HealthyReceiver", "iphone-15-pro", "{}", CheckTypeReceiverPro,
                   CheckTypeMicFront, 100},
        StrictCase{"HealthyBackMic", "iphone-15-pro", "{}", CheckTypeMicBackPro, CheckTypeReceiver,
                   100},
        StrictCase{"RattlingSpeaker", "iphone-8", R"({"speaker": {"distortion": 0.8}})",
                   CheckTypeSpeakerPro, CheckTypeMicBottom, 0},
        StrictCase{"WornPhoneSpeaker", "iphone-8-worn", "{}", CheckTypeSpeakerPro, CheckTypeMicBack,
                   0},
        StrictCase{"DeadReceiver", "iphone-15-pro", R"({"receiver": {"dead": true}})",
                   CheckTypeReceiverPro, CheckTypeMicFront, 0},
        // The speaker the screen prefers is the one played through, not the dead
        // earpiece ahead of it in the list.
        StrictCase{"FrontMicThroughTheSpeaker", "iphone-15-pro", R"({"receiver": {"dead": true}})",
                   CheckTypeMicFrontPro, CheckTypeSpeaker, 100},
        // A model that cannot choose its microphone by firmware still listens on
        // the one the test names.
        StrictCase{"IpodRearMicDeadTopMic", "ipod-touch-7", R"({"topMicrophone": {"dead": true}})",
                   CheckTypeMicBackPro, CheckTypeSpeaker, 100},
        StrictCase{"IpodWeakRearMic", "ipod-touch-7", R"({"backMicrophone": {"gainDb": -30}})",
                   CheckTypeMicBackPro, CheckTypeSpeaker, 0}),
    [](const ::testing::TestParamInfo<StrictCase>& info) { return std::string(info.param.name); });

// A play the standard has no entry for is not judged: it passes with an empty reason, whichever
// level the standard lacks, while the plays it holds are judged as ever.
TEST_F(StrictOperatorTest, PlaysTheStandardLacksPassWithAnEmptyReason) {
    // The lookup path is frequency, microphone, output, channel, volume, then MEAN and SD. The
    // second to fourth rows break one level of that path each, and the next two break the entry
    // itself. A count of 4 is one play at 0.2 for each of the four tones. An SD of 200 makes the
    // band so wide that every level fits, while an SD of 1 makes it too narrow for the play.
    const struct {
        const char* name;
        const char* standard;
        int judged;  // plays with an entry
        CheckScore score;
        const char* reason;  // of the 0.2 play of the first tone
    } cases[] = {
        // Every tone uses the 2000 Hz entries, which have only 0.2.
        {"only one volume", R"({"2000": {"bottommic": {"speaker": {"Dual": {"0.2":
            {"MEAN": 0, "SD": 200}}}}}})",
         4, CheckScorePassed, ""},
        {"another microphone", R"({"2000": {"frontmic": {"speaker": {"Dual": {"0.2":
            {"MEAN": 0, "SD": 200}}}}}})",
         0, CheckScorePassed, ""},
        {"another output", R"({"2000": {"bottommic": {"receiver": {"Dual": {"0.2":
            {"MEAN": 0, "SD": 200}}}}}})",
         0, CheckScorePassed, ""},
        {"another channel", R"({"2000": {"bottommic": {"speaker": {"Left": {"0.2":
            {"MEAN": 0, "SD": 200}}}}}})",
         0, CheckScorePassed, ""},
        {"no spread", R"({"2000": {"bottommic": {"speaker": {"Dual": {"0.2":
            {"MEAN": 0}}}}}})",
         0, CheckScorePassed, ""},
        {"text in place of the mean", R"({"2000": {"bottommic": {"speaker": {"Dual": {"0.2":
            {"MEAN": "0", "SD": 200}}}}}})",
         0, CheckScorePassed, ""},
        // The gaps hide nothing: a play the standard holds still fails outside its band.
        {"one entry the play misses", R"({"2000": {"bottommic": {"speaker": {"Dual": {"0.2":
            {"MEAN": 0, "SD": 1}}}}}})",
         4, CheckScoreFailed, "Sound Pro Failed: Channel:Dual Freq:300 Vol:0.2 Decibel:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is replaced before the operator is made, so the whole run sees the case's
        // standard.
        ASSERT_TRUE(TestSpec::overwriteRule_object("kCheckRuleSoundProStandard",
                                                   os::parseJSON(c.standard)));
        // The fixture keeps one operator, outcome and log list across the loop. The previous
        // operator is shut down before the device is reloaded, and the records are cleared so that
        // the counts below belong to this case alone.
        if (op) op->destroy();
        outcome = {};
        loadDevice("iphone-8");
        examLogs->logs.clear();
        ASSERT_TRUE(make(CheckTypeSpeakerPro));
        op->modifyOperatorInfo([](os::Value& info) {
            info[CheckOperationFrequencyAssociatedTestID] = os::Value::array({CheckTypeMicBottom});
        });
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(outcome.score, c.score);
        const os::Value raw = op->operatorInfo()[kCheckOperationFrequencyRawData];
        ASSERT_EQ(raw["RECORDS"].size(), 40u);
        int judged = 0;
        for (const auto& record : raw["RECORDS"]) {
            // STD_MEAN marks a judged play. Without it the play has to count as passed, even in
            // the case whose run fails.
            if (!record.contains("STD_MEAN")) {
                EXPECT_TRUE(record["RESULT"].get<bool>()) << record.dump();
                continue;
            }
            ++judged;
            // The standards above hold only the 0.2 entry, so no other volume may be judged.
            EXPECT_NEAR(record["VOLUME"].get<double>(), 0.2, 1e-6);
            EXPECT_EQ(record["RESULT"].get<bool>(), c.score == CheckScorePassed);
        }
        EXPECT_EQ(judged, c.judged);
        ASSERT_EQ(examLogs->logs.size(), 1u);
        for (const auto& entry : examLogs->logs[0]["DATA"]) {
            // Selects the 0.2 plays by a window, since the logged level is converted to a double
            // first. The other plays must have an empty reason in every case, and the 0.2 plays as
            // well when the run passes.
            const bool held = os::doubleValue(entry["VOLUME_LEVEL"]) > 0.15 &&
                              os::doubleValue(entry["VOLUME_LEVEL"]) < 0.25;
            if (!held || c.score == CheckScorePassed) {
                EXPECT_EQ(os::stringValue(entry["Failure_Reason"]), "") << entry.dump();
            }
        }
        // Index 1 is the second play of the first tone, the one at 0.2.
        const std::string reason = os::stringValue(examLogs->logs[0]["DATA"][1]["Failure_Reason"]);
        // Only the beginning is compared, because the measured level that follows varies. For the
        // passing rows the prefix is empty, so the loop above is what checks their blank reasons.
        EXPECT_EQ(reason.substr(0, std::string(c.reason).size()), c.reason);
        // A failed play names the band it missed.
        if (c.score == CheckScoreFailed) {
            // The suffix is 13 characters long. The band is MEAN minus SD to MEAN plus SD, here 0
            // - 1 to 0 + 1, written with one decimal.
            EXPECT_EQ(reason.substr(reason.size() - 13), " (-1.0 ~ 1.0)") << reason;
        }
    }
}

// An input with no sound at all gives the ambient check nothing to measure. This test proves that
// the check then gives up after a limit and the run still ends with a score.
TEST_F(StrictOperatorTest, AMicrophoneThatHearsNothingFailsAfterTheAmbientLimit) {
    // The profile is read and edited in memory so that the ambient and self noise can be lowered
    // to -200. The device is therefore loaded, and recording allowed, by hand.
    auto path = os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json");
    ASSERT_TRUE(path);
    std::ifstream file(*path);
    os::Value json = os::parseJSON(std::string(std::istreambuf_iterator<char>(file), {}));
    json["acoustics"]["ambientDb"] = -200;
    json["acoustics"]["selfNoiseDb"] = -200;
    device().loadProfile(json);
    device().setFault("bottomMicrophone", hw::Fault{.dead = true});
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    ASSERT_TRUE(make(CheckTypeMicBottomPro));
    // The start time is taken after make(), so the 6 seconds cover the run alone. The 30 given to
    // runToEnd() is only the limit at which the test stops waiting.
    const double start = os::Clock::shared().now();
    ASSERT_TRUE(runToEnd(30)) << "digital silence does not hold the ambient check for ever";
    EXPECT_LT(os::Clock::shared().now() - start, 6.0);
    EXPECT_EQ(outcome.score, 0);
    // The comment tells the user that no frequency was heard, which sets this outcome apart from a
    // part that was heard but fell outside its band.
    EXPECT_EQ(outcome.comment, CustomUtil::langStr("LOCALIZE_SOUND_FAILED_NO_FREQUENCY"));
    const os::Value raw = op->operatorInfo()[kCheckOperationFrequencyRawData];
    EXPECT_EQ(raw["FREQUENCY_SCORES"], os::Value::array({0, 0, 0, 0}));
}

TEST_F(StrictOperatorTest, GoingToTheBackgroundInterruptsTheRun) {
    loadDevice("iphone-8");
    ASSERT_TRUE(make(CheckTypeSpeakerPro));
    // The steps are made one by one here, permission, then initialize(), then run(), because the
    // test has to step in before the run ends.
    op->getPermissionWithoutSuccessMethod();
    ASSERT_TRUE(op->initialize());
    ASSERT_TRUE(op->run());
    // Waiting for three of the forty plays ensures that the notification arrives in the middle of
    // the run, after some results already exist.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return outcome.processes.size() >= 3; }, 20));
    os::NotificationCenter::defaultCenter().post(ui::kApplicationDidEnterBackgroundNotification);
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return outcome.completions > 0; }, 5));
    // The loop runs on after the first completion, so that a leftover timer or play could still
    // deliver a second one. The count of 1 below means something only because of this wait.
    os::RunLoop::main().runFor(2);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.score, 0);
    const os::Value raw = op->operatorInfo()[kCheckOperationFrequencyRawData];
    EXPECT_TRUE(raw["INTERRUPTED"].get<bool>());
    // Every tone scores 0 although at least three plays had finished: an interrupted run keeps no
    // partial score.
    EXPECT_EQ(raw["FREQUENCY_SCORES"], os::Value::array({0, 0, 0, 0}));
    EXPECT_EQ(os::intValue(raw["RESULT"]), 0);
}

// The count depends on the precision of the division. In double, 0.5f / 0.05f is 9.99999985 and
// truncates to 9; done in single precision the quotient would round to 10 and the window would be
// one level longer.
TEST_F(StrictOperatorTest, TheAmbientCheckNeedsNineQuietLevels) {
    // The single-precision rules 0.5 s / 0.05 s give 9.9999..., whose whole part is 9.
    expectAmbientWindow(CheckTypeSpeakerPro, 9, [this] {
        // The cast is unchecked and relies on make() returning this class for the type, which the
        // factory test below confirms.
        return static_cast<CheckOperatorFrequencyTest&>(*op).isCheckingEnvironment();
    });
}

// Uses the same window of nine levels as the quiet case, but the surroundings stay too loud, so
// the way out is the notice's button.
TEST_F(StrictOperatorTest, TooNoisySurroundingsShowANoticeWhoseButtonGivesUp) {
    expectLoudNoticeGivesUp(CheckTypeMicBottomPro, 9, [this] {
        return static_cast<CheckOperatorFrequencyTest&>(*op).isCheckingEnvironment();
    });
}

TEST_F(StrictOperatorTest, TheFactoryGivesEachAudioTypeItsOperator) {
    // A null result and an operator of another class both make the cast null, so this checks
    // creation and class together.
    for (CheckType type : {4, 25, 31, 32, 36, 37, 98})
        EXPECT_TRUE(std::dynamic_pointer_cast<CheckOperatorSound>(make(type))) << type;
    for (CheckType type : {55, 56, 57, 58, 59, 60, 99})
        EXPECT_TRUE(std::dynamic_pointer_cast<CheckOperatorFrequencyTest>(make(type))) << type;
    // These values lie just outside the accepted ones, such as 54 and 61 around 55 to 60, with -1
    // as a negative. The factory answers them with null, so callers have to test the result.
    for (CheckType type : {3, 54, 61, 97, 100, -1}) EXPECT_FALSE(make(type)) << type;
}

// A route the device lacks has to stop the test at initialize(), before anything is played.
TEST_F(StrictOperatorTest, AnUnusableRouteFailsThePreparation) {
    loadDevice("ipad-air-wifi");  // no receiver
    ASSERT_TRUE(make(CheckTypeReceiverPro));
    op->getPermissionWithoutSuccessMethod();
    EXPECT_FALSE(op->initialize());
    // The failure is looked up only after the run loop has drained, so a report that arrives late,
    // or twice, is counted too.
    os::RunLoop::main().runUntilIdle(5);
    ASSERT_EQ(outcome.initializationFailures.size(), 1u);
    // A receiver test reports the speaker text. The key is spelled this way in the lookup and has
    // to match it letter for letter.
    EXPECT_EQ(outcome.initializationFailures[0],
              CustomUtil::langStr("LOCALIZE_SPEAKER_FAILED_INITAILIZATION"));
    // A failed preparation is reported only as an initialization failure; no completion follows
    // it, so a caller must handle both paths.
    EXPECT_EQ(outcome.completions, 0);
}

}  // namespace
