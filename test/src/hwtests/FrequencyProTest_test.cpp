// The strict audio test screen: the basic and strict operators run through the acoustic model, and
// every play lands on the chart; the plotting itself is checked on raw-data records of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HwTestsFixture.h"
#include "PictureChecks.h"
#include "audio/AudioSession.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "framework/CheckOperator.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/audio/FrequencyProTestViewController.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Random.h"
#include "os/Sandbox.h"
#include "os/Value.h"
#include "shell/MCChart2DData.h"
#include "shell/MCChart2DView.h"
#include "ui/Layer.h"

namespace {

using ProScreen = FrequencyProTestViewController;

class FrequencyProTest : public HwTestsTest {
  protected:
    void SetUp() override {
        HwTestsTest::SetUp();
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    }
    std::shared_ptr<ProScreen> open(CheckType type) {
        auto screen =
            ProScreen::initWIthFrequencyTestType(TestUtil::frequencyTestTypeFromCheckType(type));
        presentSingle(screen, type);
        return screen;
    }
    // Another model for the rest of the test, held to its own sound standard.
    void loadModel(const std::string& profile) {
        loadDevice(profile);
        TestSpec::overwriteRule_object(
            "kCheckRuleSoundProStandard",
            TestSpec::defaultRules(CustomUtil::getMachRawName())["kCheckRuleSoundProStandard"]);
    }
    // The test of `type` run as a person does, from its start to Complete; null when it did not
    // reach its end within 600 s.
    std::shared_ptr<ProScreen> runToItsEnd(CheckType type) {
        openWindow();
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        auto screen = open(type);
        runFor(1);
        if (!tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")))
            return nullptr;
        const double until = os::Clock::shared().now() + 600;
        while (os::Clock::shared().now() < until && screen->stage() < 4) runFor(1);
        if (screen->stage() != 4 || !tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")))
            return nullptr;
        runFor(1);
        return screen;
    }
    // A raw-data record with `plays` plays over `volumes` steps, the given plays failing.
    static os::Value rawData(size_t volumes, size_t plays, size_t failing = SIZE_MAX) {
        os::Value raw = os::Value::object();
        raw["FREQUENCY_SCORES"] = os::Value::array({100, 100, 60, 0});
        raw["FREQUENCIES"] = os::Value::array({300, 1000, 4000, 8000});
        os::Value steps = os::Value::array();
        for (size_t i = 0; i < volumes; ++i) steps.push_back(0.1 * static_cast<double>(i + 1));
        raw["VOLUMES"] = steps;
        os::Value records = os::Value::array();
        for (size_t i = 0; i < plays; ++i) {
            os::Value record = os::Value::object();
            record["FREQUENCY"] = 300;
            record["VOLUME"] = 0.1;
            record["MAIN_DECIBEL"] = 40 + static_cast<int>(i);
            record["RESULT"] = i != failing;
            record["CHANNEL"] = 2;
            records.push_back(record);
        }
        raw["RECORDS"] = records;
        return raw;
    }
};

// A failed run names its parts and the first play outside the standard: its level, frequency and
// volume, how far out it lay and the band, then how many plays were out; without a band to name
// (no standard for the play, or no play failed) it says nothing of its own.
TEST_F(FrequencyProTest, AFailureNamesThePartAndHowFarOutItLay) {
    struct Case {
        size_t failing;
        double mean;
        const char* reason;
    } cases[] = {
        {1, 45,
         "Speaker heard by the Bottom Microphone: 41 dB at 300 Hz and volume 0.1, 1.0 dB "
         "outside the standard of 42.0 to 48.0 dB. 1 of 3 plays fell outside the standard."},
        {2, 36,
         "Speaker heard by the Bottom Microphone: 42 dB at 300 Hz and volume 0.1, 3.0 dB "
         "outside the standard of 33.0 to 39.0 dB. 1 of 3 plays fell outside the standard."},
        {SIZE_MAX, 45, ""},
    };
    for (const Case& c : cases) {
        os::Value raw = rawData(10, 3, c.failing);
        raw["SS"] = TestUtil::frequencyTestTypeFromCheckType(CheckTypeSpeaker);
        raw["MIC"] = TestUtil::frequencyTestTypeFromCheckType(CheckTypeMicBottom);
        for (auto& record : raw["RECORDS"]) {
            record["STD_MEAN"] = c.mean;
            record["STD_SD"] = 3.0;
        }
        EXPECT_EQ(ProScreen::failedPlaysReason(raw), c.reason);
    }
    EXPECT_EQ(ProScreen::failedPlaysReason(rawData(10, 3, 1)), "");
}

// A failed basic check says what it measured through which parts: the output that played and the
// microphone that listened, and whether the tones came at all or only too quietly. A microphone
// that heard a weak speaker too quietly is not said to have failed on its own. Tones heard, only
// too quietly, leave the verdict to the sweeps; a part heard not at all, or hissing, fails there.
TEST_F(FrequencyProTest, ABasicFailureNamesWhatPlayedAndWhatListened) {
    const auto record = [](CheckType type, CheckScore score, const char* commentKey) {
        return os::Value{{kTestID, type},
                         {kTestScore, score},
                         {"kTestComment", commentKey ? CustomUtil::langStr(commentKey) : ""}};
    };
    // A part through which no tone grew louder with the volume.
    const auto unheard = [](os::Value r) {
        r[kToneHeard] = false;
        return r;
    };
    const auto hissing = [](os::Value r) {
        r[kMicHissing] = true;
        return r;
    };
    const auto hissingAboveOthers = [&](os::Value r) {
        r = hissing(r);
        r[kMicHissingAboveOthers] = true;
        return r;
    };
    struct Case {
        const char* name;
        CheckType basic;
        os::Value records;
        const char* reason;
        bool sweeps;  // tones heard too quietly: the sweeps go on after it
    };
    const Case cases[] = {
        {"microphone, tones too quiet", CheckTypeMicFront,
         os::Value::array({record(CheckTypeMicFront, CheckScoreFailed, "LOCALIZE_SOUND_FAILED"),
                           record(CheckTypeSpeaker, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")}),
         "In the basic sound check the tones the Speaker played reached the Front Microphone too "
         "quietly, so no volume was judged.",
         true},
        {"an output the model lacks neither played nor listened", CheckTypeMicBack,
         os::Value::array(
             {record(CheckTypeMicBack, CheckScoreFailed, "LOCALIZE_SOUND_FAILED"),
              record(CheckTypeReceiver, CheckScoreFailed, "LOCALIZE_SPEAKER_FAILED_INITAILIZATION"),
              record(CheckTypeSpeaker, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")}),
         "In the basic sound check the tones the Speaker played reached the Rear Microphone too "
         "quietly, so no volume was judged.",
         true},
        {"microphone, nothing heard from two outputs", CheckTypeMicTop,
         os::Value::array(
             {record(CheckTypeMicTop, CheckScoreFailed, "LOCALIZE_SOUND_FAILED_NO_FREQUENCY"),
              record(CheckTypeReceiver, CheckScoreFailed, "LOCALIZE_SOUND_FAILED"),
              record(CheckTypeSpeaker, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")}),
         "In the basic sound check the Top Microphone heard none of the tones the Earpiece, "
         "Speaker played, so no volume was judged.",
         false},
        {"output, too quiet at one microphone", CheckTypeSpeaker,
         os::Value::array({record(CheckTypeSpeaker, CheckScoreFailed, "LOCALIZE_SOUND_FAILED"),
                           record(CheckTypeMicBottom, CheckScorePassed, nullptr)}),
         "In the basic sound check the tones the Speaker played reached the Bottom Microphone too "
         "quietly, so no volume was judged.",
         true},
        {"no records: the output's own microphone", CheckTypeSpeaker, os::Value(),
         "In the basic sound check the tones the Speaker played reached the Bottom Microphone too "
         "quietly, so no volume was judged.",
         false},
        // A microphone that picked up the room but no tone growing with the volume heard none.
        {"microphone, only the room heard", CheckTypeMicBack,
         os::Value::array(
             {unheard(record(CheckTypeMicBack, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")),
              record(CheckTypeSpeaker, CheckScorePassed, nullptr)}),
         "In the basic sound check the Rear Microphone heard none of the tones the Speaker "
         "played, so no volume was judged.",
         false},
        // A microphone drowned in its own hiss listened to nothing, whatever the output did; the
        // others' quiet room is named only where it stood above theirs.
        {"microphone hissing above the others", CheckTypeMicBottom,
         os::Value::array({hissingAboveOthers(record(CheckTypeMicBottom, CheckScoreFailed,
                                                     "LOCALIZE_SOUND_FAILED")),
                           record(CheckTypeSpeaker, CheckScorePassed, nullptr)}),
         "In the basic sound check the Bottom Microphone heard mostly its own noise, far above the "
         "quiet room the other microphones heard, so no volume was judged.",
         false},
        {"microphone hissing as the others do", CheckTypeMicBottom,
         os::Value::array(
             {hissing(record(CheckTypeMicBottom, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")),
              record(CheckTypeSpeaker, CheckScorePassed, nullptr)}),
         "In the basic sound check the Bottom Microphone heard mostly its own noise, far above "
         "what a healthy microphone hears of a quiet room, so no volume was judged.",
         false},
        {"output heard by no microphone", CheckTypeReceiver,
         os::Value::array(
             {unheard(record(CheckTypeReceiver, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")),
              unheard(record(CheckTypeMicBottom, CheckScoreFailed, "LOCALIZE_SOUND_FAILED")),
              unheard(record(CheckTypeMicFront, CheckScoreFailed, "LOCALIZE_SOUND_FAILED"))}),
         "In the basic sound check the Bottom Microphone, Front Microphone heard none of the "
         "tones the Earpiece played, so no volume was judged.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProScreen::basicFailureReason(c.basic, c.records), c.reason);
        EXPECT_EQ(ProScreen::basicCheckHeardTooQuietly(c.basic, c.records), c.sweeps);
        if (!c.sweeps) continue;
        // Said after the sweeps, it does not say that no volume was judged.
        std::string swept = c.reason;
        swept.replace(swept.find(", so no volume was judged."), std::string::npos, ".");
        EXPECT_EQ(ProScreen::basicFailureReason(c.basic, c.records, true), swept);
    }
}

// The second measures, on measures of our own: which pair plays next, and the verdict with its
// words once the measures tell the output and the microphones apart. A part passes only on a
// judged sweep through it within the standard; a failed one is named the weak part only where a
// partner of it is cleared through another part, and otherwise the reason says what each heard.
TEST_F(FrequencyProTest, TheMeasuresTellTheWeakPartApart) {
    using Measure = ProScreen::Measure;
    const auto m = [](CheckType source, CheckType microphone, bool met, double offset,
                      bool judged = true, double sd = 3) {
        Measure measure;
        measure.source = source;
        measure.microphone = microphone;
        measure.met = met;
        measure.judged = judged;
        measure.offset = offset;
        measure.sd = sd;
        return measure;
    };
    constexpr CheckType S = CheckTypeSpeaker, E = CheckTypeReceiver, B = CheckTypeMicBottom,
                        F = CheckTypeMicFront, R = CheckTypeMicBack;
    using Pair = std::optional<std::pair<CheckType, CheckType>>;
    struct Case {
        const char* name;
        CheckType basic;
        std::vector<Measure> measures;
        std::vector<CheckType> outputs;
        std::vector<CheckType> microphones;
        Pair next;
        bool passed;
        std::string reason = "";
        size_t shown = 0;
    };
    const std::string untold =
        "The outputs and the microphones could not be told apart: every microphone that listened "
        "heard every output outside the standard, so any of them may be the weak part.";
    const std::vector<CheckType> mics = {B, F, R};
    const Case cases[] = {
        {"output within at once", S, {m(S, B, true, 0)}, {S, E}, {B, F}, std::nullopt, true},
        {"output outside: the next microphone",
         S,
         {m(S, B, false, -4)},
         {S, E},
         {B, F},
         Pair{{S, F}},
         false},
        {"output met but never judged: the next microphone",
         S,
         {m(S, B, true, 0, false)},
         {S, E},
         {B, F},
         Pair{{S, F}},
         false},
        {"output within at the second",
         S,
         {m(S, B, false, -4), m(S, F, true, 0)},
         {S, E},
         {B, F},
         std::nullopt,
         true,
         "",
         1},
        {"output outside everywhere: the other output through the microphones",
         S,
         {m(S, B, false, -4), m(S, F, false, -5)},
         {S, E},
         {B, F},
         Pair{{E, B}},
         false},
        {"output outside everywhere, a microphone cleared by the other output",
         S,
         {m(S, B, false, -4), m(S, F, false, -5), m(E, B, true, 0)},
         {S, E},
         {B, F},
         std::nullopt,
         false,
         "Every microphone that listened heard the Speaker outside the standard (Bottom "
         "Microphone, Front Microphone)."},
        {"the other output out at the first microphone too",
         S,
         {m(S, B, false, -4), m(S, F, false, -5), m(E, B, false, -6)},
         {S, E},
         {B, F},
         Pair{{E, F}},
         false},
        {"the other output met at a microphone but never judged",
         S,
         {m(S, B, false, -4), m(S, F, false, -5), m(E, B, true, 0, false)},
         {S, E},
         {B, F},
         Pair{{E, F}},
         false},
        {"every microphone heard every output outside",
         S,
         {m(S, B, false, -6), m(S, F, false, -5), m(E, B, false, -6), m(E, F, false, 7)},
         {S, E},
         {B, F},
         std::nullopt,
         false,
         untold +
             " The Bottom Microphone heard the Speaker 6.0 dB below the standard's mean on "
             "average. The Front Microphone heard the Speaker 5.0 dB below the standard's mean on "
             "average. The Bottom Microphone heard the Earpiece 6.0 dB below the standard's mean "
             "on average. The Front Microphone heard the Earpiece 7.0 dB above the standard's "
             "mean on average."},
        {"one output, every microphone outside",
         S,
         {m(S, B, false, -6), m(S, F, false, -6, false)},
         {S},
         {B, F},
         std::nullopt,
         false,
         untold + " The Bottom Microphone heard the Speaker 6.0 dB below the standard's mean on "
                  "average. The Front Microphone heard no play of the Speaker that the standard "
                  "judges."},
        {"microphone within at once", B, {m(S, B, true, 0)}, {S, E}, mics, std::nullopt, true},
        {"microphone outside: the next output",
         B,
         {m(S, B, false, -6)},
         {S, E},
         mics,
         Pair{{E, B}},
         false},
        {"microphone met but never judged: the next output",
         B,
         {m(S, B, true, 0, false)},
         {S, E},
         mics,
         Pair{{E, B}},
         false},
        {"microphone within through the next output",
         B,
         {m(S, B, false, -6), m(E, B, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         true,
         "",
         1},
        {"microphone outside with every output: another microphone hears the first",
         B,
         {m(S, B, false, -6), m(E, B, false, -6)},
         {S, E},
         mics,
         Pair{{S, F}},
         false},
        {"microphone too quiet",
         B,
         {m(S, B, false, -6), m(E, B, false, -6), m(S, F, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         false,
         "The Bottom Microphone heard the Speaker too quietly, while the Front Microphone heard "
         "it within the standard."},
        {"microphone outside by nothing on average",
         B,
         {m(S, B, false, 0), m(E, B, false, 0), m(S, F, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         false,
         "The Bottom Microphone heard the Speaker too quietly, while the Front Microphone heard "
         "it within the standard."},
        {"microphone too loud",
         B,
         {m(S, B, false, 6), m(E, B, false, 6), m(S, F, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         false,
         "The Bottom Microphone heard the Speaker too loudly, while the Front Microphone heard it "
         "within the standard."},
        {"microphone too loud by half a decibel on average",
         B,
         {m(S, B, false, 0.5), m(E, B, false, 0.5), m(S, F, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         false,
         "The Bottom Microphone heard the Speaker too loudly, while the Front Microphone heard it "
         "within the standard."},
        {"another microphone within but never judged",
         B,
         {m(S, B, false, -6), m(E, B, false, -6), m(S, F, true, 0, false)},
         {S, E},
         mics,
         Pair{{S, R}},
         false},
        {"no microphone hears the first output within: the next output",
         B,
         {m(S, B, false, -6), m(E, B, false, -6), m(S, F, false, -6), m(S, R, false, -6)},
         {S, E},
         mics,
         Pair{{E, F}},
         false},
        {"microphone too quiet through the next output",
         B,
         {m(S, B, false, -12), m(E, B, false, -6), m(S, F, false, -6), m(S, R, false, -6),
          m(E, F, true, 0)},
         {S, E},
         mics,
         std::nullopt,
         false,
         "The Bottom Microphone heard the Earpiece too quietly, while the Front Microphone heard "
         "it within the standard.",
         1},
        // With one output weak alike at every microphone, nothing clears the microphone, however
        // near or far from the others it heard.
        {"one output: the microphone far quieter than the others",
         B,
         {m(S, B, false, -12), m(S, F, false, -6), m(S, R, false, -6)},
         {S},
         mics,
         std::nullopt,
         false,
         untold +
             " The Bottom Microphone heard the Speaker 12.0 dB below the standard's mean on "
             "average. The Front Microphone heard the Speaker 6.0 dB below the standard's mean on "
             "average. The Rear Microphone heard the Speaker 6.0 dB below the standard's mean on "
             "average."},
        {"one output: the microphone as the others",
         B,
         {m(S, B, false, -6.5), m(S, F, false, -6), m(S, R, false, -6)},
         {S},
         mics,
         std::nullopt,
         false,
         untold +
             " The Bottom Microphone heard the Speaker 6.5 dB below the standard's mean on "
             "average. The Front Microphone heard the Speaker 6.0 dB below the standard's mean on "
             "average. The Rear Microphone heard the Speaker 6.0 dB below the standard's mean on "
             "average."},
        {"one output: heard at the standard's mean or just above it",
         B,
         {m(S, B, false, 0), m(S, F, false, 0.5), m(S, R, false, -0.5)},
         {S},
         mics,
         std::nullopt,
         false,
         untold +
             " The Bottom Microphone heard the Speaker 0.0 dB above the standard's mean on "
             "average. The Front Microphone heard the Speaker 0.5 dB above the standard's mean on "
             "average. The Rear Microphone heard the Speaker 0.5 dB below the standard's mean on "
             "average."},
        {"one output: the microphone nearer than the others, louder",
         B,
         {m(S, B, false, 3.5), m(S, F, false, -12), m(S, R, false, 0, false)},
         {S},
         mics,
         std::nullopt,
         false,
         untold +
             " The Bottom Microphone heard the Speaker 3.5 dB above the standard's mean on "
             "average. The Front Microphone heard the Speaker 12.0 dB below the standard's mean "
             "on average. The Rear Microphone heard no play of the Speaker that the standard "
             "judges."},
        {"microphone without an output to hold it to",
         B,
         {m(S, B, false, -6)},
         {},
         mics,
         std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProScreen::Step step =
            ProScreen::judge(c.basic, c.measures, c.outputs, c.microphones);
        EXPECT_EQ(step.next, c.next);
        if (c.next) continue;
        EXPECT_EQ(step.passed, c.passed);
        EXPECT_EQ(step.reason, c.reason);
        EXPECT_EQ(step.shown, c.shown);
        // What the basic check heard goes after the words of a case nothing settles.
        EXPECT_EQ(step.untold, std::string(c.reason).starts_with(untold));
    }
}

// A run's measure: met when no judged play fell outside and the run was not cut short; the offset
// and spread are the means over the plays that had a band.
TEST_F(FrequencyProTest, AMeasureIsTheMeanOffsetOfTheJudgedPlays) {
    const auto play = [](int level, std::optional<double> mean, bool result = true) {
        os::Value record = {{"MAIN_DECIBEL", level}, {"RESULT", result}};
        if (mean) {
            record["STD_MEAN"] = *mean;
            record["STD_SD"] = 3.0;
        }
        return record;
    };
    os::Value raw = {{"RESULT", false},
                     {"RECORDS", os::Value::array({play(50, std::nullopt), play(70, 75.0, false),
                                                   play(74, 75.5), play(80, 75.5, false)})}};
    ProScreen::Measure measure = ProScreen::measureOf(CheckTypeSpeaker, CheckTypeMicBottom, raw);
    EXPECT_EQ(measure.source, CheckTypeSpeaker);
    EXPECT_EQ(measure.microphone, CheckTypeMicBottom);
    EXPECT_FALSE(measure.met);
    EXPECT_TRUE(measure.judged);
    EXPECT_DOUBLE_EQ(measure.offset, (-5.0 - 1.5 + 4.5) / 3);
    EXPECT_DOUBLE_EQ(measure.sd, 3.0);

    raw["RESULT"] = true;
    raw["RECORDS"] = os::Value::array({play(50, std::nullopt), play(60, std::nullopt)});
    measure = ProScreen::measureOf(CheckTypeSpeaker, CheckTypeMicBottom, raw);
    EXPECT_TRUE(measure.met) << "no play outside a band";
    EXPECT_FALSE(measure.judged);
    EXPECT_EQ(measure.offset, 0);

    raw["INTERRUPTED"] = true;
    EXPECT_FALSE(ProScreen::measureOf(CheckTypeSpeaker, CheckTypeMicBottom, raw).met);
    EXPECT_FALSE(ProScreen::measureOf(CheckTypeSpeaker, CheckTypeMicBottom, os::Value()).met);
}

TEST_F(FrequencyProTest, PlotsEachPlayAndAdvancesAtEachSweepsEnd) {
    auto screen = open(CheckTypeSpeakerPro);
    screen->drawChart();
    for (size_t r = 1; r <= 10; ++r) {
        screen->plotLastRecord(rawData(10, r, 3));
        if (r != 5) continue;
        // The failed fourth play is filled with the warning colour, the others with their line's.
        const auto& line = *screen->dataArray()[0];
        ASSERT_EQ(line.pointLayers().size(), 5u);
        EXPECT_NE(CustomSetting::customColor(27), line.lineColor());
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const auto fill = line.pointLayers()[i]->fillColor();
            ASSERT_TRUE(fill);
            EXPECT_EQ(*fill, i == 3 ? CustomSetting::customColor(27) : line.lineColor());
        }
    }
    EXPECT_EQ(screen->stage(), 0) << "stage stays -1 + the sweep; START was not pressed";
    ASSERT_EQ(screen->plotted()[0].size(), 10u);
    EXPECT_EQ(screen->plotted()[0].back().x, 100);  // the tenth step
    EXPECT_EQ(screen->plotted()[0].front().x, 10);
    EXPECT_EQ(screen->plotted()[0].front().y, 40);
    screen->plotLastRecord(rawData(10, 11));
    ASSERT_EQ(screen->plotted()[1].size(), 1u);
    EXPECT_EQ(screen->plotted()[1].front().x, 10) << "the eleventh play starts the next line";
    // Records that have no place are dropped: no volume steps, or a fifth sweep.
    screen->plotLastRecord(rawData(0, 5));
    screen->plotLastRecord(rawData(10, 41));
    size_t total = 0;
    for (const auto& line : screen->plotted()) total += line.size();
    EXPECT_EQ(total, 11u);
    EXPECT_EQ(screen->frequencyScores()[2], 60);
    screen->closePressed();
}

struct StrictCase {
    const char* name;
    const char* profile;
    CheckType type;
    bool passes;
    const char* part = nullptr;  // a part of the device worn before the test
    hw::Fault fault = {};
    const char* reason = nullptr;  // a failure's reason, word for word
};

class FrequencyProRuns : public FrequencyProTest,
                         public ::testing::WithParamInterface<StrictCase> {};

TEST_P(FrequencyProRuns, MeasuresThePartAgainstTheStandard) {
    const StrictCase& c = GetParam();
    loadDevice(c.profile);
    if (c.reason) os::Locale::current().setPreferredLanguages({"en"});
    if (c.part) device().setFault(c.part, c.fault);
    openWindow();
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    auto screen = open(c.type);
    runFor(1);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    const double until = os::Clock::shared().now() + 600;
    // While the plays go on, the stage counts the sweeps ended (the fourth is the completion's),
    // and each frequency whose sweep has ended is marked with the score it has so far.
    int32_t lastStage = 0;
    while (os::Clock::shared().now() < until && screen->stage() < 4 && !screen->hasEnded()) {
        runFor(1);
        const os::Value& raw = screen->soundRawData();
        if (screen->stage() >= 4 || !raw.is_object()) continue;
        const size_t steps = raw.value("VOLUMES", os::Value::array()).size();
        const size_t plays = raw.value("RECORDS", os::Value::array()).size();
        ASSERT_GT(steps, 0u);
        EXPECT_EQ(screen->stage(), static_cast<int32_t>(std::min<size_t>(3, plays / steps)))
            << plays << " plays";
        const size_t marked = static_cast<size_t>(screen->stage());
        const os::Value& scores = os::valueForKey(raw, "FREQUENCY_SCORES");
        ASSERT_GE(scores.is_array() ? scores.size() : 0, marked) << "a sweep ended unscored";
        for (size_t item = 0; item < marked; ++item) {
            SCOPED_TRACE(item);
            const auto score = static_cast<CheckScore>(os::intValue(scores[item]));
            const int64_t mark = score == CheckScorePassed ? 1 : score == CheckScoreFailed ? 0 : 2;
            EXPECT_EQ(screen->frequencyScores()[item], score);
            EXPECT_EQ(screen->resultDetailScoreViews()[item]->backgroundColor(),
                      ProScreen::scoreImageColorWithType(mark));
            if (!c.part && c.passes) {
                EXPECT_EQ(score, CheckScorePassed);
            }
        }
        lastStage = std::max(lastStage, screen->stage());
    }
    const os::Value& ended = screen->soundRawData();
    if (ended.is_object() && ended.value("RECORDS", os::Value::array()).size() >=
                                 3 * ended.value("VOLUMES", os::Value::array()).size()) {
        EXPECT_EQ(lastStage, 3) << "the first three sweeps were marked as they ended";
    }
    ASSERT_EQ(screen->stage(), 4);
    ASSERT_TRUE(screen->chartView());
    snapshot(std::string("frequency-pro-") + c.name + "-" + c.profile);
    size_t plotted = 0;
    for (const auto& line : screen->plotted()) plotted += line.size();
    if (c.passes) {
        EXPECT_GT(plotted, 0u) << "the plays are on the chart";
    }
    // A healthy pair sits on the standard: every judged play within 0.5 dB of its MEAN.
    if (!c.part && c.passes) {
        size_t judged = 0;
        for (const auto& record : screen->soundRawData().value("RECORDS", os::Value::array())) {
            if (!record.contains("STD_MEAN")) continue;
            ++judged;
            EXPECT_NEAR(os::doubleValue(record["MAIN_DECIBEL"]),
                        os::doubleValue(record["STD_MEAN"]), 0.55)
                << record.dump();
        }
        EXPECT_GT(judged, 0u);
    }
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
    runFor(1);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_EQ(screen->isFailed(), !c.passes) << "score " << screen->testScore();
    if (c.reason) {
        EXPECT_EQ(screen->failureReason().value_or(""), c.reason);
    }
}

const StrictCase kStrictCases[] = {
    {"Speaker", "iphone-15-pro", CheckTypeSpeakerPro, true},
    {"AgedSpeaker", "iphone-15-pro-aged", CheckTypeSpeakerPro, true},
    {"DeadReceiver", "iphone-15-pro-aged", CheckTypeReceiverPro, false},
    // The speaker of every shipped healthy base: sound, it passes; dead or weak, it fails.
    {"OlderSpeaker", "iphone-8", CheckTypeSpeakerPro, true},
    {"TabletSpeaker", "ipad-air-wifi", CheckTypeSpeakerPro, true},
    {"IpodSpeaker", "ipod-touch-7", CheckTypeSpeakerPro, true},
    {"DeadSpeaker", "iphone-15-pro", CheckTypeSpeakerPro, false, "speaker", {.dead = true}},
    {"OlderDeadSpeaker", "iphone-8", CheckTypeSpeakerPro, false, "speaker", {.dead = true}},
    {"TabletDeadSpeaker", "ipad-air-wifi", CheckTypeSpeakerPro, false, "speaker", {.dead = true}},
    {"IpodDeadSpeaker", "ipod-touch-7", CheckTypeSpeakerPro, false, "speaker", {.dead = true}},
    {"TabletWeakSpeaker", "ipad-air-wifi", CheckTypeSpeakerPro, false, "speaker", {.gainDb = -10}},
    // The standard's band is 3 dB either side of where a healthy part sits: 2 dB weaker is within
    // it, a torn membrane's 6 dB is not.
    {"SpeakerTwoDbWeak", "iphone-15-pro", CheckTypeSpeakerPro, true, "speaker", {.gainDb = -2}},
    {"OlderSpeakerTwoDbWeak", "iphone-8", CheckTypeSpeakerPro, true, "speaker", {.gainDb = -2}},
    {"SpeakerSixDbWeak", "iphone-15-pro", CheckTypeSpeakerPro, false, "speaker", {.gainDb = -6}},
    {"TabletSpeakerSixDbWeak",
     "ipad-air-wifi",
     CheckTypeSpeakerPro,
     false,
     "speaker",
     {.gainDb = -6}},
    {"WeakBottomMicTwoDb",
     "iphone-15-pro",
     CheckTypeMicBottomPro,
     true,
     "bottomMicrophone",
     {.gainDb = -2}},
    // A microphone beside a dead, weak or rattling earpiece, which the basic test finds wanting,
    // is measured through the speaker and passes; a weak microphone fails.
    {"FrontMicDeadEarpiece",
     "iphone-15-pro",
     CheckTypeMicFrontPro,
     true,
     "receiver",
     {.dead = true}},
    {"FrontMicWeakEarpiece",
     "iphone-15-pro",
     CheckTypeMicFrontPro,
     true,
     "receiver",
     {.gainDb = -10}},
    {"RearMicRattlingEarpiece",
     "iphone-8",
     CheckTypeMicBackPro,
     true,
     "receiver",
     {.distortion = 0.8}},
    {"WeakFrontMic",
     "iphone-15-pro",
     CheckTypeMicFrontPro,
     false,
     "frontMicrophone",
     {.gainDb = -10}},
    // The rear microphone test listens on the rear microphone of a model that cannot choose one
    // by its firmware, not on the top one it hears by default.
    {"IpodRearMic", "ipod-touch-7", CheckTypeMicBackPro, true},
    {"IpodRearMicDeadTopMic",
     "ipod-touch-7",
     CheckTypeMicBackPro,
     true,
     "topMicrophone",
     {.dead = true}},
    {"IpodDeadRearMic",
     "ipod-touch-7",
     CheckTypeMicBackPro,
     false,
     "backMicrophone",
     {.dead = true}},
    {"IpodWeakRearMic",
     "ipod-touch-7",
     CheckTypeMicBackPro,
     false,
     "backMicrophone",
     {.gainDb = -30}},
    // A microphone whose quiet room stands far above the others' hears its own hiss: it counts
    // as wanting, as a quiet one does, and the next microphone listens to the output, which
    // passes on every base; the hissing microphone's own test fails.
    {"SpeakerHissingBottomMic",
     "iphone-15-pro",
     CheckTypeSpeakerPro,
     true,
     "bottomMicrophone",
     {.noise = 80}},
    {"OlderSpeakerHissingBottomMic",
     "iphone-8",
     CheckTypeSpeakerPro,
     true,
     "bottomMicrophone",
     {.noise = 80}},
    {"TabletSpeakerHissingTopMic",
     "ipad-air-wifi",
     CheckTypeSpeakerPro,
     true,
     "topMicrophone",
     {.noise = 80}},
    {"IpodSpeakerHissingTopMic",
     "ipod-touch-7",
     CheckTypeSpeakerPro,
     true,
     "topMicrophone",
     {.noise = 80}},
    {"EarpieceHissingFrontMic",
     "iphone-15-pro",
     CheckTypeReceiverPro,
     true,
     "frontMicrophone",
     {.noise = 70}},
    {"OlderEarpieceHissingFrontMic",
     "iphone-8",
     CheckTypeReceiverPro,
     true,
     "frontMicrophone",
     {.noise = 70}},
    {"OlderHissingBottomMic",
     "iphone-8",
     CheckTypeMicBottomPro,
     false,
     "bottomMicrophone",
     {.noise = 80},
     "In the basic sound check the Bottom Microphone heard mostly its own noise, far above the "
     "quiet room the other microphones heard, so no volume was judged."},
    {"OlderHissingFrontMicThirtyDb",
     "iphone-8",
     CheckTypeMicFrontPro,
     false,
     "frontMicrophone",
     {.noise = 30},
     "In the basic sound check the Front Microphone heard mostly its own noise, far above the "
     "quiet room the other microphones heard, so no volume was judged."},
    {"HissingTopMicTablet",
     "ipad-air-wifi",
     CheckTypeMicTopPro,
     false,
     "topMicrophone",
     {.noise = 80},
     "In the basic sound check the Top Microphone heard mostly its own noise, far above the "
     "quiet room the other microphones heard, so no volume was judged."},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrequencyProRuns, ::testing::ValuesIn(kStrictCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that falls outside the standard does not say which of its two parts is weak. Each row
// weakens some parts of a base and runs every sound row of the model: a part passes only where a
// sweep through it lay within the standard, so no weak part is ever stored as passed; a weak part
// is named where a partner of it is cleared through another part, and where nothing is (every
// microphone weak, or one output only), every part involved fails saying so, also one whose basic
// check heard it too quietly. An output its basic check heard too quietly through weak
// microphones passes on a sweep through a sound one.
struct SoundVerdict {
    CheckType type;
    bool passes;
    const char* reason = "";  // how the failure reason begins
};

struct WeakPairCase {
    const char* name;
    const char* profile;
    std::map<std::string, hw::Fault> weak;  // part -> its fault
    std::vector<SoundVerdict> verdicts;     // every sound row of the model
};

class WeakPairRuns : public FrequencyProTest, public ::testing::WithParamInterface<WeakPairCase> {};

TEST_P(WeakPairRuns, FailsTheWeakPartAndNamesIt) {
    const WeakPairCase& c = GetParam();
    const std::map<CheckType, std::string> partOf = {
        {CheckTypeSpeakerPro, "speaker"},          {CheckTypeReceiverPro, "receiver"},
        {CheckTypeMicTopPro, "topMicrophone"},     {CheckTypeMicBottomPro, "bottomMicrophone"},
        {CheckTypeMicFrontPro, "frontMicrophone"}, {CheckTypeMicBackPro, "backMicrophone"},
    };
    for (const SoundVerdict& v : c.verdicts) {
        SCOPED_TRACE(TestUtil::getTestName(v.type));
        const bool weak = c.weak.contains(partOf.at(v.type));
        ASSERT_FALSE(weak && v.passes) << "a weak part in the table as passing";
        loadDevice(c.profile);
        os::Locale::current().setPreferredLanguages({"en"});
        for (const auto& [part, fault] : c.weak) device().setFault(part, fault);
        flow->reports.clear();
        const auto screen = runToItsEnd(v.type);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->hasEnded());
        const std::string reason = screen->failureReason().value_or("");
        EXPECT_EQ(screen->isFailed(), !v.passes) << reason;
        if (!v.passes) {
            EXPECT_EQ(reason.substr(0, std::string(v.reason).size()), v.reason) << reason;
            // A microphone that hisses is named in its own row alone: no other row rests on it.
            for (const auto& [type, part] : partOf) {
                if (type != v.type && c.weak.contains(part) && c.weak.at(part).noise > 0) {
                    EXPECT_EQ(reason.find(TestUtil::getTestName(type)), std::string::npos)
                        << reason;
                }
            }
            EXPECT_TRUE(tester->isShowing(reason)) << "on the failure page";
            // The score is stored as the failure page closes.
            screen->closePressed();
            runFor(1);
        }
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].score, v.passes ? CheckScorePassed : CheckScoreFailed)
            << "as stored";
    }
}

constexpr CheckType kSp = CheckTypeSpeakerPro, kEp = CheckTypeReceiverPro,
                    kTop = CheckTypeMicTopPro, kBot = CheckTypeMicBottomPro,
                    kFro = CheckTypeMicFrontPro, kRear = CheckTypeMicBackPro;

// The healthy sound rows of a phone and of a model with one output, but for `failing`.
std::vector<SoundVerdict> phoneRows(std::map<CheckType, const char*> failing) {
    std::vector<SoundVerdict> out;
    for (CheckType type : {kSp, kEp, kBot, kFro, kRear})
        out.push_back(failing.contains(type) ? SoundVerdict{type, false, failing[type]}
                                             : SoundVerdict{type, true});
    return out;
}
std::vector<SoundVerdict> oneOutputRows(std::map<CheckType, const char*> failing) {
    std::vector<SoundVerdict> out;
    for (CheckType type : {kSp, kTop, kRear})
        out.push_back(failing.contains(type) ? SoundVerdict{type, false, failing[type]}
                                             : SoundVerdict{type, true});
    return out;
}

// The rows as the professional run opens them, one after the other on the same tone draws.
std::vector<SoundVerdict> inProfessionalOrder(std::vector<SoundVerdict> rows) {
    const std::vector<CheckType> run = CustomSetting::allProfessionalTests();
    const auto at = [&](const SoundVerdict& v) {
        return std::find(run.begin(), run.end(), v.type);
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SoundVerdict& a, const SoundVerdict& b) { return at(a) < at(b); });
    return rows;
}

const hw::Fault kDb4 = {.gainDb = -4}, kDb6 = {.gainDb = -6}, kDb7 = {.gainDb = -7},
                kDb8 = {.gainDb = -8}, kDb10 = {.gainDb = -10};
constexpr const char* kUntold =
    "The outputs and the microphones could not be told apart: every microphone that listened "
    "heard every output outside the standard, so any of them may be the weak part. The ";
constexpr const char* kSpeakerOut =
    "Every microphone that listened heard the Speaker outside the standard (Bottom Microphone, "
    "Rear Microphone). Speaker heard by the Bottom Microphone: ";
constexpr const char* kEarpieceOut =
    "Every microphone that listened heard the Earpiece outside the standard (Front Microphone, "
    "Rear Microphone, Bottom Microphone). Earpiece heard by the Front Microphone: ";
constexpr const char* kBottomQuiet =
    "The Bottom Microphone heard the Speaker too quietly, while the Front Microphone heard it "
    "within the standard. Speaker heard by the Bottom Microphone: ";
constexpr const char* kFrontQuiet =
    "The Front Microphone heard the Earpiece too quietly, while the Bottom Microphone heard it "
    "within the standard.";
constexpr const char* kFrontQuietSpeaker =
    "The Front Microphone heard the Speaker too quietly, while the Bottom Microphone heard it "
    "within the standard.";
constexpr const char* kRearQuiet =
    "The Rear Microphone heard the Speaker too quietly, while the Bottom Microphone heard it "
    "within the standard.";
constexpr const char* kBottomQuietEarpiece =
    "The Bottom Microphone heard the Earpiece too quietly, while the Front Microphone heard it "
    "within the standard.";
constexpr const char* kTopQuiet =
    "The Top Microphone heard the Speaker too quietly, while the Rear Microphone heard it within "
    "the standard.";
constexpr const char* kOneOutputRearQuiet =
    "The Rear Microphone heard the Speaker too quietly, while the Top Microphone heard it within "
    "the standard.";
const std::map<std::string, hw::Fault> kPhoneMicsAlike = {
    {"bottomMicrophone", kDb6}, {"frontMicrophone", kDb6}, {"backMicrophone", kDb6}};
const std::map<std::string, hw::Fault> kPhoneMicsApart = {
    {"bottomMicrophone", kDb4}, {"frontMicrophone", kDb6}, {"backMicrophone", kDb8}};
// A bottom microphone that hisses (`noise` 40) hears the outputs' sweeps within the standard, but
// it fails its own test and stands witness for no part: behind weak front and rear microphones
// nothing else tells the outputs from them.
const std::map<std::string, hw::Fault> kPhoneHissingWitness = {
    {"bottomMicrophone", {.noise = 40}}, {"frontMicrophone", kDb6}, {"backMicrophone", kDb6}};
constexpr const char* kBottomHisses =
    "In the basic sound check the Bottom Microphone heard mostly its own noise, far above the "
    "quiet room the other microphones heard, so no volume was judged.";
constexpr const char* kFrontHisses =
    "In the basic sound check the Front Microphone heard mostly its own noise, far above the "
    "quiet room the other microphones heard, so no volume was judged.";
constexpr const char* kBottomQuietBehindRear =
    "The Bottom Microphone heard the Speaker too quietly, while the Rear Microphone heard it "
    "within the standard.";
const std::map<CheckType, const char*> kPhoneMicsAlikeRows = {
    {kSp, kUntold}, {kEp, kUntold}, {kBot, kUntold}, {kFro, kUntold}, {kRear, kUntold}};
const std::map<CheckType, const char*> kPhoneMicsApartRows = {
    {kSp, kUntold}, {kEp, kUntold}, {kBot, kUntold}, {kFro, kUntold}, {kRear, kUntold}};

const WeakPairCase kWeakPairCases[] = {
    // A phone: its microphones are told apart through the speaker and the earpiece.
    {"Iphone15ProWeakBottomMic",
     "iphone-15-pro",
     {{"bottomMicrophone", kDb6}},
     phoneRows({{kBot, kBottomQuiet}})},
    {"Iphone15ProSlightlyWeakBottomMic",
     "iphone-15-pro",
     {{"bottomMicrophone", kDb4}},
     phoneRows({{kBot, kBottomQuiet}})},
    {"Iphone15ProWeakFrontMic",
     "iphone-15-pro",
     {{"frontMicrophone", kDb6}},
     phoneRows({{kFro, kFrontQuiet}})},
    {"Iphone15ProWeakRearMic",
     "iphone-15-pro",
     {{"backMicrophone", kDb6}},
     phoneRows({{kRear, kRearQuiet}})},
    {"Iphone15ProMicsWeakAlike", "iphone-15-pro", kPhoneMicsAlike, phoneRows(kPhoneMicsAlikeRows)},
    {"Iphone15ProMicsWeakApart", "iphone-15-pro", kPhoneMicsApart, phoneRows(kPhoneMicsApartRows)},
    // The earpiece's basic check hears it too quietly through the weak microphones; the sweep
    // through the bottom one clears it.
    {"Iphone15ProWeakFrontAndRearMics",
     "iphone-15-pro",
     {{"frontMicrophone", kDb6}, {"backMicrophone", kDb6}},
     phoneRows({{kFro, kFrontQuiet}, {kRear, kRearQuiet}})},
    {"Iphone15ProWeakFrontAndRearMicsApart",
     "iphone-15-pro",
     {{"frontMicrophone", kDb10}, {"backMicrophone", kDb6}},
     phoneRows({{kFro, kFrontQuietSpeaker}, {kRear, kRearQuiet}})},
    {"Iphone15ProHissingWitness", "iphone-15-pro", kPhoneHissingWitness,
     inProfessionalOrder(phoneRows({{kSp, kUntold},
                                    {kEp, kUntold},
                                    {kBot, kBottomHisses},
                                    {kFro, kUntold},
                                    {kRear, kUntold}}))},
    {"Iphone15ProWeakSpeaker",
     "iphone-15-pro",
     {{"speaker", kDb6}},
     phoneRows({{kSp, kSpeakerOut}})},
    {"Iphone15ProWeakEarpiece",
     "iphone-15-pro",
     {{"receiver", kDb6}},
     phoneRows({{kEp, kEarpieceOut}})},
    {"Iphone15ProWeakSpeakerAndBottomMic",
     "iphone-15-pro",
     {{"speaker", kDb6}, {"bottomMicrophone", kDb6}},
     phoneRows({{kSp, kSpeakerOut}, {kBot, kBottomQuietEarpiece}})},
    {"Iphone8WeakBottomMic",
     "iphone-8",
     {{"bottomMicrophone", kDb6}},
     phoneRows({{kBot, kBottomQuiet}})},
    {"Iphone8WeakFrontMic",
     "iphone-8",
     {{"frontMicrophone", kDb6}},
     phoneRows({{kFro, kFrontQuiet}})},
    {"Iphone8WeakRearMic",
     "iphone-8",
     {{"backMicrophone", kDb6}},
     phoneRows({{kRear, kRearQuiet}})},
    {"Iphone8MicsWeakAlike", "iphone-8", kPhoneMicsAlike, phoneRows(kPhoneMicsAlikeRows)},
    {"Iphone8MicsWeakApart", "iphone-8", kPhoneMicsApart, phoneRows(kPhoneMicsApartRows)},
    {"Iphone8WeakFrontAndRearMicsInTheRunsOrder",
     "iphone-8",
     {{"frontMicrophone", kDb7}, {"backMicrophone", kDb7}},
     inProfessionalOrder(phoneRows({{kFro, kFrontQuietSpeaker}, {kRear, kRearQuiet}}))},
    {"Iphone8HissingWitness", "iphone-8", kPhoneHissingWitness,
     inProfessionalOrder(phoneRows({{kSp, kUntold},
                                    {kEp, kUntold},
                                    {kBot, kBottomHisses},
                                    {kFro, kUntold},
                                    {kRear, kUntold}}))},
    // The bottom microphone's own basic check never listens on the hissing front one: it is
    // still no witness.
    {"Iphone8WeakBottomMicHissingFrontMic",
     "iphone-8",
     {{"bottomMicrophone", kDb6}, {"frontMicrophone", {.noise = 40}}},
     phoneRows({{kBot, kBottomQuietBehindRear}, {kFro, kFrontHisses}})},
    {"Iphone8WeakSpeaker", "iphone-8", {{"speaker", kDb6}}, phoneRows({{kSp, kSpeakerOut}})},
    {"Iphone8WeakEarpiece", "iphone-8", {{"receiver", kDb6}}, phoneRows({{kEp, kEarpieceOut}})},
    {"Iphone8WeakSpeakerAndBottomMic",
     "iphone-8",
     {{"speaker", kDb6}, {"bottomMicrophone", kDb6}},
     phoneRows({{kSp, kSpeakerOut}, {kBot, kBottomQuietEarpiece}})},
    // A tablet and an iPod: one output, a top and a rear microphone. Nothing clears a part once
    // the speaker, or both microphones, are weak.
    {"IpadAirWifiWeakTopMic",
     "ipad-air-wifi",
     {{"topMicrophone", kDb6}},
     oneOutputRows({{kTop, kTopQuiet}})},
    {"IpadAirWifiWeakRearMic",
     "ipad-air-wifi",
     {{"backMicrophone", kDb6}},
     oneOutputRows({{kRear, kOneOutputRearQuiet}})},
    {"IpadAirWifiMicsWeakAlike",
     "ipad-air-wifi",
     {{"topMicrophone", kDb6}, {"backMicrophone", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpadAirWifiMicsWeakApart",
     "ipad-air-wifi",
     {{"topMicrophone", kDb4}, {"backMicrophone", kDb8}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpadAirWifiWeakSpeaker",
     "ipad-air-wifi",
     {{"speaker", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpadAirWifiWeakSpeakerEightDb",
     "ipad-air-wifi",
     {{"speaker", kDb8}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpadAirWifiWeakSpeakerAndTopMic",
     "ipad-air-wifi",
     {{"speaker", kDb6}, {"topMicrophone", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpadAirWifiWeakTopMicDeadRearMic",
     "ipad-air-wifi",
     {{"topMicrophone", kDb6}, {"backMicrophone", {.dead = true}}},
     oneOutputRows({{kSp, kUntold},
                    {kTop, kUntold},
                    {kRear,
                     "In the basic sound check the Rear Microphone heard none of the tones the "
                     "Speaker played, so no volume was judged."}})},
    {"IpodTouch7WeakTopMic",
     "ipod-touch-7",
     {{"topMicrophone", kDb6}},
     oneOutputRows({{kTop, kTopQuiet}})},
    {"IpodTouch7WeakRearMic",
     "ipod-touch-7",
     {{"backMicrophone", kDb6}},
     oneOutputRows({{kRear, kOneOutputRearQuiet}})},
    {"IpodTouch7MicsWeakAlike",
     "ipod-touch-7",
     {{"topMicrophone", kDb6}, {"backMicrophone", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpodTouch7MicsWeakApart",
     "ipod-touch-7",
     {{"topMicrophone", kDb4}, {"backMicrophone", kDb8}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpodTouch7WeakSpeaker",
     "ipod-touch-7",
     {{"speaker", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
    {"IpodTouch7WeakSpeakerAndTopMic",
     "ipod-touch-7",
     {{"speaker", kDb6}, {"topMicrophone", kDb6}},
     oneOutputRows({{kSp, kUntold}, {kTop, kUntold}, {kRear, kUntold}})},
};

INSTANTIATE_TEST_SUITE_P(Cases, WeakPairRuns, ::testing::ValuesIn(kWeakPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A microphone's strict test listens to the speaker: when the speaker is too weak for the basic
// check, the reason names the speaker that played and the microphone that listened, on a phone
// and on a tablet, and does not say the microphone failed on its own. A tone that rose above the
// quiet room was heard, too quietly, even in a room louder than the tone at the lower volume: the
// sweeps go on, and where nothing tells the speaker from the microphones the reason says so before
// what the basic check heard. A dead speaker was heard by none, and the test ends there. The
// output's own test says the same from its side: a dead speaker or earpiece was heard by none; a
// weak one is swept through every microphone, and named where the other output clears them.
TEST_F(FrequencyProTest, ABasicCheckBehindAWeakOutputNamesBothParts) {
    struct Case {
        const char* name;
        const char* profile;
        CheckType type;
        hw::Fault fault;
        std::optional<double> ambientDb;  // the room's noise, when not the profile's
        const char* begins;               // how the reason begins
        const char* ends;                 // and how it ends
        const char* part = "speaker";
    };
    constexpr const char* untold =
        "The outputs and the microphones could not be told apart: every microphone that listened "
        "heard every output outside the standard, so any of them may be the weak part. The ";
    const Case cases[] = {
        {"weak speaker, tablet",
         "ipad-air-wifi",
         CheckTypeMicTopPro,
         {.gainDb = -40},
         std::nullopt,
         untold,
         " In the basic sound check the tones the Speaker played reached the Top Microphone too "
         "quietly."},
        {"weak speaker, iPod",
         "ipod-touch-7",
         CheckTypeMicBackPro,
         {.gainDb = -40},
         std::nullopt,
         untold,
         " In the basic sound check the tones the Speaker played reached the Rear Microphone too "
         "quietly."},
        // Some 20 dB louder than the profile's room: the tones at the first volume stay under it,
        // at the second they rise above it.
        {"weak speaker, room louder than the first volume",
         "ipad-air-wifi",
         CheckTypeMicTopPro,
         {.gainDb = -40},
         -64,
         untold,
         " In the basic sound check the tones the Speaker played reached the Top Microphone too "
         "quietly."},
        {"dead speaker",
         "ipad-air-wifi",
         CheckTypeMicTopPro,
         {.dead = true},
         std::nullopt,
         "",
         "In the basic sound check the Top Microphone heard none of the tones the Speaker played, "
         "so no volume was judged."},
        {"weak speaker's own test, phone",
         "iphone-8",
         CheckTypeSpeakerPro,
         {.gainDb = -40},
         std::nullopt,
         "Every microphone that listened heard the Speaker outside the standard (Bottom "
         "Microphone, Front Microphone, Rear Microphone). Speaker heard by the Bottom Microphone: ",
         " plays fell outside the standard."},
        {"weak speaker's own test, tablet",
         "ipad-air-wifi",
         CheckTypeSpeakerPro,
         {.gainDb = -40},
         std::nullopt,
         untold,
         " In the basic sound check the tones the Speaker played reached the Top Microphone, Rear "
         "Microphone too quietly."},
        {"weak earpiece's own test, phone",
         "iphone-15-pro",
         CheckTypeReceiverPro,
         {.gainDb = -30},
         std::nullopt,
         "Every microphone that listened heard the Earpiece outside the standard (",
         " plays fell outside the standard.",
         "receiver"},
        {"dead speaker's own test, phone",
         "iphone-15-pro",
         CheckTypeSpeakerPro,
         {.dead = true},
         std::nullopt,
         "",
         "In the basic sound check the Bottom Microphone, Front Microphone, Rear Microphone heard "
         "none of the tones the Speaker played, so no volume was judged."},
        {"dead speaker's own test, tablet",
         "ipad-air-wifi",
         CheckTypeSpeakerPro,
         {.dead = true},
         std::nullopt,
         "",
         "In the basic sound check the Top Microphone, Rear Microphone heard none of the tones the "
         "Speaker played, so no volume was judged."},
        {"dead earpiece's own test, phone",
         "iphone-8",
         CheckTypeReceiverPro,
         {.dead = true},
         std::nullopt,
         "",
         "In the basic sound check the Bottom Microphone, Front Microphone, Rear Microphone heard "
         "none of the tones the Earpiece played, so no volume was judged.",
         "receiver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadModel(c.profile);
        if (c.ambientDb) {
            os::Value json = os::parseJSON(*os::file::read(*os::Sandbox::shared().resourcePath(
                std::string("devices/") + c.profile + ".json")));
            json["acoustics"]["ambientDb"] = *c.ambientDb;
            device().loadProfile(json);
        }
        os::Locale::current().setPreferredLanguages({"en"});
        device().setFault(c.part, c.fault);
        const auto screen = runToItsEnd(c.type);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->isFailed());
        const std::string reason = screen->failureReason().value_or("");
        const std::string begins = c.begins, ends = c.ends;
        EXPECT_EQ(reason.substr(0, begins.size()), begins) << reason;
        EXPECT_TRUE(reason.size() >= ends.size() &&
                    reason.compare(reason.size() - ends.size(), ends.size(), ends) == 0)
            << reason;
        EXPECT_TRUE(tester->isShowing(reason)) << "on the failure page";
    }
}

// A dead earpiece is heard by no microphone, whichever tones the check draws: the room's noise
// may rise by chance between two windows, but never above the room. The seeds draw tones with
// which it did.
TEST_F(FrequencyProTest, ADeadEarpieceIsHeardByNoMicrophoneWhicheverTonesAreDrawn) {
    for (const uint64_t seed : {11u, 13u, 17u}) {
        SCOPED_TRACE(seed);
        loadDevice("iphone-15-pro-aged");
        os::Random::shared().seed(seed);
        os::Locale::current().setPreferredLanguages({"en"});
        const auto screen = runToItsEnd(CheckTypeReceiverPro);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->isFailed());
        EXPECT_EQ(screen->failureReason().value_or(""),
                  "In the basic sound check the Bottom Microphone, Front Microphone, Rear "
                  "Microphone heard none of the tones the Earpiece played, so no volume was "
                  "judged.");
    }
}

// A hissing microphone is passed over: the speaker's test listens on the next microphone, and the
// microphone's own test fails saying so, the same on a second run.
TEST_F(FrequencyProTest, AHissingMicrophoneIsPassedOverAndFailsItsOwnTestAlike) {
    const std::string hiss =
        "In the basic sound check the Bottom Microphone heard mostly its own noise, far above the "
        "quiet room the other microphones heard, so no volume was judged.";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        loadDevice("iphone-8");
        os::Locale::current().setPreferredLanguages({"en"});
        device().setFault("bottomMicrophone", {.noise = 80});
        const auto speaker = runToItsEnd(CheckTypeSpeakerPro);
        ASSERT_TRUE(speaker);
        EXPECT_FALSE(speaker->isFailed()) << speaker->failureReason().value_or("");
        EXPECT_EQ(os::intValue(speaker->soundRawData().value("MIC", os::Value(-1))),
                  TestUtil::frequencyTestTypeFromCheckType(CheckTypeMicFront));

        loadDevice("iphone-8");
        os::Locale::current().setPreferredLanguages({"en"});
        device().setFault("bottomMicrophone", {.noise = 80});
        const auto microphone = runToItsEnd(CheckTypeMicBottomPro);
        ASSERT_TRUE(microphone);
        ASSERT_TRUE(microphone->isFailed());
        EXPECT_EQ(microphone->failureReason().value_or(""), hiss);
    }
}

// Microphones hissing alike all fail their own tests, and the outputs' tests, which no microphone
// could listen to, say so rather than naming a hissing microphone as one that heard nothing.
TEST_F(FrequencyProTest, MicrophonesHissingAlikeAllFailAndNoneStandsWitness) {
    struct Case {
        const char* profile;
        std::vector<std::string> microphones;
        std::vector<CheckType> tests;
        std::vector<CheckType> outputs;
    };
    const Case cases[] = {
        {"iphone-8",
         {"bottomMicrophone", "frontMicrophone", "backMicrophone"},
         {CheckTypeMicBottomPro, CheckTypeMicFrontPro, CheckTypeMicBackPro},
         {CheckTypeSpeakerPro, CheckTypeReceiverPro}},
        {"ipad-air-wifi",
         {"topMicrophone", "backMicrophone"},
         {CheckTypeMicTopPro, CheckTypeMicBackPro},
         {CheckTypeSpeakerPro}},
    };
    // The reason the test of `type` failed with, every microphone of the case hissing.
    auto failedWithAllHissing = [this](const Case& c, CheckType type) -> std::string {
        loadDevice(c.profile);
        os::Locale::current().setPreferredLanguages({"en"});
        for (const std::string& microphone : c.microphones)
            device().setFault(microphone, {.noise = 40});
        const auto screen = runToItsEnd(type);
        if (!screen || !screen->isFailed()) return "(not failed)";
        return screen->failureReason().value_or("");
    };
    for (const Case& c : cases) {
        for (const CheckType type : c.tests) {
            SCOPED_TRACE(::testing::Message() << c.profile << " " << type);
            // None stood above the others: the reason holds it against a quiet room alone.
            EXPECT_EQ(failedWithAllHissing(c, type),
                      os::format("In the basic sound check the %@ heard mostly its own noise, far "
                                 "above what a healthy microphone hears of a quiet room, so no "
                                 "volume was judged.",
                                 TestUtil::getTestName(TestUtil::basicCheckType(type))));
        }
        for (const CheckType type : c.outputs) {
            SCOPED_TRACE(::testing::Message() << c.profile << " " << type);
            EXPECT_EQ(failedWithAllHissing(c, type),
                      os::format("In the basic sound check every microphone heard mostly its own "
                                 "noise, so none could listen to the %@ and no volume was judged.",
                                 TestUtil::getTestName(TestUtil::basicCheckType(type))));
        }
    }
}

TEST_F(FrequencyProTest, PictureOnATablet) {
    loadDevice("ipad-air-wifi");
    openWindow();
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    auto screen = open(CheckTypeSpeakerPro);
    runFor(1);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    runFor(3);
    ASSERT_TRUE(screen->chartView());
    snapshot("frequency-pro-speaker-ipad-air-wifi");
    // The chart, the four frequencies and the busy button, whole and uncovered.
    EXPECT_EQ(kvtest::unseenReason(*tester, *screen->chartView()), "");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(kvtest::unseenTextReason(*tester, CustomUtil::langStr(os::format(
                                                        "LOCALIZE_FREQUENCY_PRO_ITEM%02d", i))),
                  "");
    EXPECT_EQ(kvtest::unseenTextReason(
                  *tester, CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING")),
              "");
    screen->closePressed();
    runFor(1);
}

// The console's "fd" (or anything it begins) turns on the demo run: START draws the bundle's
// recorded run, a line of its left or dual channel plays per frequency at a quarter of a second a
// point, marks each frequency as its line ends, and COMPLETE passes.
TEST_F(FrequencyProTest, TheConsoleDemoDrawsTheBundledRun) {
    auto screen = open(CheckTypeSpeakerPro);
    screen->monitorExamSetting("fd2");
    const auto lines = CustomSetting::sharedInstance().customMessages();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Use fake data. Please start test."), std::string::npos);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    runFor(0.9);
    EXPECT_EQ(screen->stage(), 0) << "the first line is still being drawn";
    EXPECT_EQ(screen->plotted()[0].size(), 4u);  // at 0, 0.25, 0.5 and 0.75 s
    runFor(10.1);
    ASSERT_EQ(screen->stage(), 4);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(screen->plotted()[i].size(), 10u) << "the right channel is not drawn";
        EXPECT_EQ(screen->plotted()[i].front().x, 10);
        EXPECT_EQ(screen->plotted()[i].back().x, 100);
        EXPECT_EQ(screen->dataArray()[i]->points().size(), 10u);
        EXPECT_EQ(screen->frequencyScores()[i], 100);
    }
    EXPECT_EQ(screen->testScore(), 100);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].score, CheckScorePassed);
}

}  // namespace
