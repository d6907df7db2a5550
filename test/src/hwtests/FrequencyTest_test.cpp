// The audio frequency check of the single-test list, end to end through the acoustic model: four
// tones through the check's output, heard (or not) on its microphone by the pitch detector.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "HwTestsFixture.h"
#include "PictureChecks.h"
#include "audio/AudioSession.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/audio/FrequencyTestViewController.h"
#include "net/FakeTransport.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Value.h"
#include "server/ServerLinks.h"

namespace {

class FrequencyTest : public HwTestsTest {
  protected:
    void SetUp() override {
        HwTestsTest::SetUp();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL(kAPI);
        // As the app links them at launch: exam logs go out through the request layer.
        CustomSetting::sharedInstance().setServerLink(std::make_shared<CustomAPIServerLink>());
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    }
    std::shared_ptr<FrequencyTestViewController> open(CheckType type) {
        auto screen = std::make_shared<FrequencyTestViewController>();
        presentSingle(screen, type);
        return screen;
    }
    // Presses START and lets the four tones play.
    void run(const std::shared_ptr<FrequencyTestViewController>& screen) {
        ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
        const double until = os::Clock::shared().now() + 60;
        while (os::Clock::shared().now() < until && screen->stage() < 4 && !screen->hasEnded())
            runFor(0.5);
    }
    // The exam logs posted to the maker's server.
    std::vector<os::Value> examLogs() const {
        std::vector<os::Value> logs;
        for (const auto& r : transport->requestsTo(std::string(kAPI) + "api/kvp_device/log/upload"))
            logs.push_back(os::parseJSON(r.body));
        return logs;
    }
    // Monitor lines of pitches the screen took in.
    static size_t pitchLines() {
        const auto lines = CustomSetting::sharedInstance().customMessages();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.find("Get different freq.") != std::string::npos;
        }));
    }
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

struct ToneCase {
    const char* name;
    const char* profile;
    CheckType type;
    bool passes;
    const char* dead = nullptr;  // a part of the device given out before the check
    // The microphones that listened in turn: an output unheard is listened to through each
    // microphone of the device.
    size_t listenings = 1;
    const char* reason = nullptr;  // a failure's reason, when checked
};

const ToneCase kToneCases[] = {
    {"Speaker", "iphone-15-pro", CheckTypeSpeaker, true},
    {"Receiver", "iphone-15-pro", CheckTypeReceiver, true},
    {"BottomMicrophone", "iphone-15-pro", CheckTypeMicBottom, true},
    {"BackMicrophone", "iphone-15-pro", CheckTypeMicBack, true},
    {"Earphones", "iphone-15-pro", CheckTypeEarphone, true},
    {"OlderSpeaker", "iphone-8", CheckTypeSpeaker, true},
    // Dead parts on a newer model, whose wide windows (any pitch for the earpiece's top tone)
    // would take the room's noise for a tone.
    {"DeadReceiver", "iphone-15-pro-aged", CheckTypeReceiver, false, nullptr, 3,
     "Too few of the test tones were heard. Listened through: Front Microphone, Rear "
     "Microphone, Bottom Microphone."},
    {"BlockedBackMicrophone", "iphone-15-pro-aged", CheckTypeMicBack, false},
    {"AgedSpeaker", "iphone-15-pro-aged", CheckTypeSpeaker, true},
    // A rattling speaker and a weak microphone still carry the tones' pitch.
    {"RattlingSpeaker", "iphone-8-worn", CheckTypeSpeaker, true},
    // The tablet and the iPod have a top and a rear microphone: each microphone check listens on
    // its own, so a dead one fails only its own check.
    {"TabletSpeaker", "ipad-air-wifi", CheckTypeSpeaker, true},
    {"TabletTopMicrophone", "ipad-air-wifi", CheckTypeMicTop, true},
    {"TabletDeadTopMicrophone", "ipad-air-wifi", CheckTypeMicTop, false, "topMicrophone"},
    {"TabletBackMicrophoneBesideADeadTop", "ipad-air-wifi", CheckTypeMicBack, true,
     "topMicrophone"},
    {"IpodSpeaker", "ipod-touch-7", CheckTypeSpeaker, true},
    {"IpodDeadBackMicrophone", "ipod-touch-7", CheckTypeMicBack, false, "backMicrophone"},
    {"IpodTopMicrophoneBesideADeadBack", "ipod-touch-7", CheckTypeMicTop, true, "backMicrophone"},
    // An output listened to through a dead microphone is listened to again through the next one,
    // whatever the model's default input: a healthy output passes.
    {"SpeakerBesideADeadBottomMicrophone", "iphone-15-pro", CheckTypeSpeaker, true,
     "bottomMicrophone", 2},
    {"ReceiverBesideADeadFrontMicrophone", "iphone-8", CheckTypeReceiver, true, "frontMicrophone",
     2},
    {"TabletSpeakerBesideADeadTopMicrophone", "ipad-air-wifi", CheckTypeSpeaker, true,
     "topMicrophone", 2},
    {"IpodSpeakerBesideADeadTopMicrophone", "ipod-touch-7", CheckTypeSpeaker, true, "topMicrophone",
     2},
    {"IpodSpeakerBesideADeadBackMicrophone", "ipod-touch-7", CheckTypeSpeaker, true,
     "backMicrophone"},
};

class FrequencyTones : public FrequencyTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(FrequencyTones, HearsTheTonesOfAWorkingPart) {
    const ToneCase& c = GetParam();
    loadDevice(c.profile);
    if (c.dead) device().setFault(c.dead, {.dead = true});
    openWindow();
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    if (c.type == CheckTypeEarphone) tester->plugHeadphones(true);
    auto screen = open(c.type);
    run(screen);
    ASSERT_EQ(screen->stage(), 4);
    EXPECT_EQ(screen->hits() >= screen->passingScore(), c.passes) << screen->hits() << " heard";
    if (c.passes) {
        EXPECT_GE(screen->hits(), 3) << "a working part carries most tones";
    } else {
        EXPECT_EQ(screen->hits(), 0);
    }

    // One exam log, sent as the last tone ends: the check's name, the outcome the person gets,
    // one tone record per tone in playing order with the window that judged it, and the model.
    const std::map<CheckType, const char*> names = {
        {CheckTypeSpeaker, "speaker"},     {CheckTypeReceiver, "receiver"},
        {CheckTypeMicBottom, "bottommic"}, {CheckTypeMicBack, "backmic"},
        {CheckTypeMicTop, "topmic"},       {CheckTypeEarphone, "earphone"}};
    const auto logs = examLogs();
    ASSERT_EQ(logs.size(), 1u);
    const os::Value& log = logs[0];
    EXPECT_EQ(log["EXAM"], names.at(c.type));
    EXPECT_EQ(log["RESULT"], c.passes ? 1 : 0);
    EXPECT_EQ(log["MODEL_NAME"], device().modelIdentifier());
    ASSERT_EQ(log["DATA"].size(), 4u * c.listenings);
    for (size_t i = 0; i < log["DATA"].size(); ++i) {
        SCOPED_TRACE(i);
        const os::Value& tone = log["DATA"][i];
        EXPECT_EQ(tone["targetFrequency"], FrequencyTestViewController::kFrequencies[i % 4]);
        EXPECT_EQ(tone["PASS_VALUE"], FrequencyTestViewController::kHoldWindow);
        ASSERT_TRUE(tone["FREQUENCY"].is_array());
        // A heard tone was reported near its pitch.
        if (c.passes && i == 0) {
            EXPECT_TRUE(std::any_of(
                tone["FREQUENCY"].begin(), tone["FREQUENCY"].end(),
                [](const os::Value& f) { return std::abs(f.get<double>() - 300) <= 200; }))
                << tone.dump();
        }
    }
    EXPECT_EQ(log["DATA"], screen->examLogData());

    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
    runFor(1);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_EQ(screen->isFailed(), !c.passes);
    if (c.reason) {
        EXPECT_EQ(screen->failureReason(), c.reason);
    }
    EXPECT_EQ(examLogs().size(), 1u) << "sent once";
}

INSTANTIATE_TEST_SUITE_P(Cases, FrequencyTones, ::testing::ValuesIn(kToneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A microphone's check hears the quiet room on every microphone before its first tone: one that
// hisses fails with no tone played, whatever its siblings do, as in every form; a healthy one
// beside a hissing or weak one passes.
TEST_F(FrequencyTest, AMicrophoneHissingInTheQuietRoomFailsBeforeItsTones) {
    struct Case {
        const char* name;
        const char* profile;
        std::map<std::string, hw::Fault> faults;
        CheckType type;
        bool passes;
    };
    const hw::Fault hiss{.noise = 40};
    const Case cases[] = {
        {"a phone's hissing alike",
         "iphone-8",
         {{"bottomMicrophone", hiss}, {"frontMicrophone", hiss}, {"backMicrophone", hiss}},
         CheckTypeMicFront,
         false},
        {"a tablet's hissing alike",
         "ipad-air-wifi",
         {{"topMicrophone", hiss}, {"backMicrophone", hiss}},
         CheckTypeMicTop,
         false},
        {"the old edge",
         "iphone-8",
         {{"frontMicrophone", {.noise = 20}}},
         CheckTypeMicFront,
         false},
        {"beside a hissing one",
         "iphone-15-pro",
         {{"bottomMicrophone", {.noise = 30}}},
         CheckTypeMicBack,
         true},
        {"beside a weak one",
         "ipad-air-wifi",
         {{"topMicrophone", {.gainDb = -6}}},
         CheckTypeMicBack,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice(c.profile);
        for (const auto& [part, fault] : c.faults) device().setFault(part, fault);
        openWindow();
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        auto screen = open(c.type);
        run(screen);
        if (c.passes) {
            ASSERT_EQ(screen->stage(), 4);
            EXPECT_GE(screen->hits(), 3);
            if (!screen->hasEnded()) screen->closePressed();
        } else {
            runFor(1);
            EXPECT_TRUE(screen->hasEnded());
            EXPECT_TRUE(screen->isFailed());
            EXPECT_EQ(screen->failureReason(),
                      os::format(CustomUtil::langStr("LOCALIZE_MIC_FAILED_HISS"),
                                 TestUtil::getTestName(c.type)));
            EXPECT_EQ(screen->hits(), 0) << "no tone played";
        }
        runFor(1);
    }
}

TEST_F(FrequencyTest, NewerModelsByTheirNumbers) {
    struct Case {
        os::Value numbers;
        bool newer;
    } cases[] = {
        {os::Value::array({"iPhone", "14", "7"}), true},
        {os::Value::array({"iPhone", "14", "6"}), false},
        {os::Value::array({"iPhone", "15", "1"}), true},
        {os::Value::array({"iPad", "16", "0"}), true},
        {os::Value::array({"x86_64"}), false},
        {os::Value::array(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrequencyTestViewController::isSpecialCheckOf(c.numbers), c.newer)
            << c.numbers.dump();
}

// A pitch reported when no tone plays (before the start, after the last tone, after a stop in
// the middle) is neither heard nor listed: even held close to a tone it counts for nothing.
TEST_F(FrequencyTest, LateDetectorResultsAreDropped) {
    struct Case {
        const char* when;
        int stage;  // the tone reached first (-1: not started; 4: all played)
        bool close;
        float pitch;
    };
    const Case cases[] = {{"before the start", -1, false, 300.5f},
                          {"past the last tone", 4, false, 12000.5f},
                          {"after a stop mid-test", 1, true, 2000.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        openWindow();
        auto screen = open(CheckTypeSpeaker);
        if (c.stage >= 0) {
            ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
            os::RunLoop::main().runUntil(
                [&] { return screen->stage() >= c.stage || screen->hasEnded(); }, 60);
            ASSERT_EQ(screen->stage(), c.stage);
        }
        if (c.close) {
            screen->closePressed();
            runFor(1);
        }
        const int32_t hits = screen->hits();
        const os::Value log = screen->examLogData();
        const size_t lines = pitchLines();
        for (int i = 0; i < 10; ++i) screen->updatedPitch(c.pitch + static_cast<float>(i % 2));
        EXPECT_EQ(screen->hits(), hits);
        EXPECT_EQ(screen->examLogData(), log);
        EXPECT_EQ(pitchLines(), lines);
        EXPECT_EQ(screen->stage(), c.stage);
        if (!screen->hasEnded()) screen->closePressed();
        runFor(1);
    }
}

TEST_F(FrequencyTest, HeadsetStateGuardsTheStart) {
    // A headset plugged in for a speaker check disables START until it comes out.
    tester->plugHeadphones(true);
    auto screen = open(CheckTypeSpeaker);
    runFor(0.3);
    EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_COMMON_TEST_UNPLUG_EARPHONE")));
    EXPECT_FALSE(screen->hasEnabled());
    tester->plugHeadphones(false);
    runFor(0.3);
    EXPECT_TRUE(screen->hasEnabled());
    EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    screen->closePressed();
    runFor(1);
    // The earphone check without a headset shows the notice and stays at -1.
    openWindow();
    auto earphone = open(CheckTypeEarphone);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
    runFor(1);
    EXPECT_TRUE(tester->isAlertShowing());
    EXPECT_EQ(tester->alertMessage(), CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLUG_EARPHONE"));
    EXPECT_EQ(earphone->stage(), -1);
}

// START with no headphones sensed shows the notice; after two notices the third START fails the
// earphone test, with the reason stored beside the failure. Headphones sensed by then start it.
TEST_F(FrequencyTest, TheThirdStartWithoutHeadphonesFailsTheEarphoneTest) {
    for (const bool plugAtLast : {false, true}) {
        SCOPED_TRACE(plugAtLast);
        openWindow();
        auto screen = open(CheckTypeEarphone);
        for (int notice = 0; notice < 2; ++notice) {
            ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
            runFor(1);
            ASSERT_TRUE(tester->isAlertShowing());
            EXPECT_EQ(tester->alertMessage(),
                      CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLUG_EARPHONE"));
            ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")));
            runFor(1);
            EXPECT_FALSE(screen->isFailed());
        }
        if (plugAtLast) tester->plugHeadphones(true);
        runFor(0.3);
        ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
        runFor(0.5);
        EXPECT_EQ(screen->isFailed(), !plugAtLast);
        EXPECT_EQ(screen->stage() >= 0, plugAtLast);
        if (!plugAtLast) {
            const std::string reason = CustomUtil::langStr("LOCALIZE_EARPHONETEST_NO_HEADPHONES");
            EXPECT_EQ(screen->failureReason(), reason);
            // The failure page says why, whole, where the person reads it.
            runFor(1);
            EXPECT_TRUE(tester->isShowing(reason)) << tester->screenText();
            snapshot("earphone-no-headphones");
        }
        if (!screen->hasEnded()) screen->closePressed();
        tester->plugHeadphones(false);
        runFor(1);
    }
}

TEST_F(FrequencyTest, ARefusedMicrophoneClosesWithoutScore) {
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Denied);
    auto screen = open(CheckTypeMicBottom);
    runFor(1);
    ASSERT_TRUE(tester->isAlertShowing());
    EXPECT_EQ(tester->alertTitle(),
              CustomUtil::langStr("LOCALIZE_COMMON_NOT_AUTHORIZED_ALERT_TITLE"));
    ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_REJECT")));
    runFor(1);
    EXPECT_FALSE(screen->isFailed());
    EXPECT_EQ(screen->stage(), -1);
}

TEST_F(FrequencyTest, PictureMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        loadDevice(profile);
        openWindow();
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        auto screen = open(CheckTypeSpeaker);
        ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
        while (screen->stage() < 2 && !screen->hasEnded()) runFor(0.25);
        snapshot(std::string("frequency-speaker-") + profile);
        // What the person follows: the test's name, the four tones and the busy button.
        std::vector<std::string> texts = {
            CustomUtil::langStr("LOCALIZE_SPEAKERTEST_TITLE"),
            CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING")};
        for (int i = 1; i <= 4; ++i)
            texts.push_back(CustomUtil::langStr(os::format("LOCALIZE_SPEAKERTEST_ITEM%02d", i)));
        for (const auto& text : texts)
            EXPECT_EQ(kvtest::unseenTextReason(*tester, text), "") << profile;
        screen->closePressed();
        runFor(1);
    }
}

}  // namespace
