// The flashlight and audio inline checks on the simulated device: the torch must brighten the back
// camera's frames, the tones of the tone file must reach the microphone.
#include <gtest/gtest.h>

#include <map>

#include "InlineCheckTest.h"
#include "audio/AudioSession.h"
#include "camera/CameraSystem.h"
#include "camera/PixelBuffer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/onetap/OneTapAudioCheck.h"
#include "flows/onetap/OneTapFlashlightCheck.h"
#include "framework/audio/AudioController.h"
#include "hw/AudioRoute.h"
#include "os/Clock.h"
#include "os/Format.h"

namespace {

using kvtest::InlineCheckTest;

struct DeviceCase {
    const char* name;
    const char* profile;
    std::vector<std::string> deadParts;
    CheckType type;
    int32_t score;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

std::string deviceCaseName(const ::testing::TestParamInfo<DeviceCase>& info) {
    return info.param.name;
}

// ---- flashlight ----

class FlashlightCase : public InlineCheckTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(FlashlightCase, TheTorchMustBrightenTheFrames) {
    const DeviceCase& c = GetParam();
    loadWith(c.profile, c.deadParts);
    camera::CameraSystem::shared().setAuthorizationStatus(camera::AuthorizationStatus::Authorized);
    host.stageType = CheckTypeFlashlight;
    auto check = std::make_shared<OneTapFlashlightCheck>(host);
    check->testFlashlight();
    ASSERT_TRUE(runUntilCompleted(10));
    EXPECT_EQ(host.scoreNow(), c.score);
    if (c.score == CheckScorePassed)
        EXPECT_FALSE(host.commentNow());
    else
        EXPECT_EQ(host.commentNow(),
                  CustomUtil::langStr(c.score == CheckScoreNotTested
                                          ? "LOCALIZE_ONETAP_NO_FLASHLIGHT"
                                          : "LOCALIZE_ONETAP_FAIL_FLASH_NO_CHANGE"));
    // Only a torch the device lacks is remembered as missing, for the certificate.
    EXPECT_EQ(CustomSetting::isPartMissing(CheckTypeFlashlight), c.score == CheckScoreNotTested);
    // Each measurement's line of figures reaches the work log whole, its count of passes too.
    size_t figureLines = 0;
    for (const auto& line : CustomSetting::sharedInstance().customMessages()) {
        if (line.find("Flash:") == std::string::npos) continue;
        ++figureLines;
        EXPECT_TRUE(line.find("\tPass:") != std::string::npos &&
                    line.find("<redacted>") == std::string::npos)
            << line;
    }
    EXPECT_EQ(figureLines > 0, c.score != CheckScoreNotTested);
    os::RunLoop::main().runFor(3);
    EXPECT_FALSE(check->isCapturing()) << "the camera stops with the stage";
    EXPECT_EQ(host.completions.load(), 1);
    EXPECT_TRUE(host.panel->subviews().empty()) << "the preview view goes with the capture";
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, FlashlightCase,
    ::testing::Values(DeviceCase{"Healthy", "iphone-15-pro", {}, CheckTypeFlashlight, 100},
                      DeviceCase{"HealthyOlder", "iphone-8", {}, CheckTypeFlashlight, 100},
                      DeviceCase{"WornBurntOutTorch", "iphone-8-worn", {}, CheckTypeFlashlight, 0},
                      DeviceCase{"DeadTorch", "iphone-15-pro", {"torch"}, CheckTypeFlashlight, 0},
                      // A model without a torch has nothing to test: not a fault.
                      DeviceCase{"NoTorch", "ipad-air-wifi", {}, CheckTypeFlashlight, -1},
                      DeviceCase{"NoTorchPlayer", "ipod-touch-7", {}, CheckTypeFlashlight, -1}),
    deviceCaseName);

// The aged phone's torch is sound but its back camera is dead: black frames, lit or not.
TEST_F(InlineCheckTest, FlashlightSaysADeadCameraCouldNotWatchTheTorch) {
    loadDevice("iphone-15-pro-aged");
    camera::CameraSystem::shared().setAuthorizationStatus(camera::AuthorizationStatus::Authorized);
    host.stageType = CheckTypeFlashlight;
    auto check = std::make_shared<OneTapFlashlightCheck>(host);
    check->testFlashlight();
    ASSERT_TRUE(runUntilCompleted(10));
    EXPECT_EQ(host.scoreNow(), 0);
    EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_FLASH_CAMERA_BLIND"));
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_FLASH_CAMERA_BLIND"),
              "The back camera could not watch the flashlight: it showed no light at all.");
}

TEST_F(InlineCheckTest, FlashlightWithoutCameraPermissionLeavesTheStageToThePermissionPath) {
    host.stageType = CheckTypeFlashlight;
    host.cameraPermission = false;
    auto check = std::make_shared<OneTapFlashlightCheck>(host);
    check->testFlashlight();
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(host.completions.load(), 0);
    EXPECT_FALSE(check->isCapturing());
}

TEST(FlashlightBrightness, AveragesEveryFifthPixelOfEveryFifthRow) {
    const auto buffer = [](int width, int height, auto colour) {
        std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto [b, g, r] = colour(x, y);
                uint8_t* p = &bytes[static_cast<size_t>((y * width + x) * 4)];
                p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
            }
        return camera::PixelBuffer(width, height, camera::kPixelFormat32BGRA,
                                   static_cast<size_t>(width * 4), std::move(bytes));
    };
    using RGB = std::tuple<uint8_t, uint8_t, uint8_t>;
    // Uniform grey 100: luma 100 at each of the 4 x 4 sampled pixels of a 20 x 20 picture.
    EXPECT_EQ(OneTapFlashlightCheck::calculateBrightness(buffer(20, 20,
                                                                [](int, int) {
                                                                    return RGB{100, 100, 100};
                                                                })),
              100);
    // Only the sampled pixels count: white elsewhere changes nothing.
    EXPECT_EQ(OneTapFlashlightCheck::calculateBrightness(
                  buffer(20, 20,
                         [](int x, int y) {
                             return x % 5 == 0 && y % 5 == 0 ? RGB{0, 0, 0} : RGB{255, 255, 255};
                         })),
              0);
    // Pure red: 0.299 x 255 = 76.245, truncated per addition.
    EXPECT_EQ(OneTapFlashlightCheck::calculateBrightness(buffer(10, 10,
                                                                [](int, int) {
                                                                    return RGB{0, 0, 255};
                                                                })),
              76);
    // Fewer than 25 pixels: the sum itself.
    EXPECT_EQ(OneTapFlashlightCheck::calculateBrightness(buffer(4, 4,
                                                                [](int, int) {
                                                                    return RGB{50, 50, 50};
                                                                })),
              50);
}

// ---- audio ----

class AudioCase : public InlineCheckTest, public ::testing::WithParamInterface<DeviceCase> {};

void startAudioCheck(OneTapAudioCheck& check, CheckType type) {
    switch (type) {
        case CheckTypeSpeaker:
            check.testSpeaker();
            break;
        case CheckTypeReceiver:
            check.testReceiver();
            break;
        case CheckTypeEarphone:
            check.testHeadphone();
            break;
        default:
            check.testMic(type);
            break;
    }
}

TEST_P(AudioCase, HearsThreeOfTheFourTones) {
    const DeviceCase& c = GetParam();
    loadWith(c.profile, c.deadParts);
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    if (c.type == CheckTypeEarphone) device().audio().setHeadphonesPlugged(true);
    host.stageType = c.type;
    auto check = std::make_shared<OneTapAudioCheck>(host);
    startAudioCheck(*check, c.type);
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), c.score);
    EXPECT_FALSE(host.timeoutArmed()) << "playback stopped the time-out";
    EXPECT_TRUE(host.skipEntries.empty());
    const auto heard = check->chkResult();
    const auto count = std::count(heard.begin(), heard.end(), true);
    if (c.score == 100) {
        EXPECT_GE(count, 3);
        EXPECT_FALSE(host.commentNow());
    } else if (c.score == CheckScoreNotTested) {
        // Not available: nothing was heard, since nothing was listened to.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_NO_MICROPHONE"));
    } else {
        EXPECT_LE(count, 2);
        // The row says what was measured; an output's, through which microphones, nearest first.
        std::string reason =
            os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_TONES"), static_cast<int>(count));
        const std::map<CheckType, std::vector<CheckType>> listeners = {
            {CheckTypeSpeaker, {CheckTypeMicBottom, CheckTypeMicFront, CheckTypeMicBack}},
            {CheckTypeReceiver, {CheckTypeMicFront, CheckTypeMicBack, CheckTypeMicBottom}}};
        if (const auto it = listeners.find(c.type); it != listeners.end()) {
            std::string names;
            for (CheckType mic : it->second)
                names += (names.empty() ? "" : ", ") + TestUtil::getTestName(mic);
            reason +=
                " " + os::format(CustomUtil::langStr("LOCALIZE_TONES_LISTENED_THROUGH"), names);
        }
        EXPECT_EQ(host.commentNow(), reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, AudioCase,
    ::testing::Values(
        DeviceCase{"Speaker", "iphone-15-pro", {}, CheckTypeSpeaker, 100},
        DeviceCase{"Receiver", "iphone-15-pro", {}, CheckTypeReceiver, 100},
        DeviceCase{"BottomMic", "iphone-8", {}, CheckTypeMicBottom, 100},
        DeviceCase{"BackMic", "iphone-15-pro", {}, CheckTypeMicBack, 100},
        DeviceCase{"Headphones", "iphone-8", {}, CheckTypeEarphone, 100},
        DeviceCase{"DeadSpeaker", "iphone-15-pro", {"speaker"}, CheckTypeSpeaker, 0},
        DeviceCase{"DeadReceiver", "iphone-15-pro", {"receiver"}, CheckTypeReceiver, 0},
        DeviceCase{"DeadBottomMic", "iphone-8", {"bottomMicrophone"}, CheckTypeMicBottom, 0},
        DeviceCase{"DeadEarphones", "iphone-8", {"earphone"}, CheckTypeEarphone, 0},
        DeviceCase{"DeadHeadsetMic", "iphone-8", {"headsetMicrophone"}, CheckTypeEarphone, 0},
        DeviceCase{"DeadTopMic", "ipad-air-wifi", {"topMicrophone"}, CheckTypeMicTop, 0},
        DeviceCase{"TopMicOfAnIpad", "ipad-air-wifi", {}, CheckTypeMicTop, 100},
        // An output listened to through a dead microphone is heard through the next one, whatever
        // the model's default input.
        DeviceCase{"SpeakerBesideADeadBottomMic",
                   "iphone-15-pro",
                   {"bottomMicrophone"},
                   CheckTypeSpeaker,
                   100},
        DeviceCase{
            "ReceiverBesideADeadFrontMic", "iphone-8", {"frontMicrophone"}, CheckTypeReceiver, 100},
        DeviceCase{"SpeakerOfAnIpadBesideADeadTopMic",
                   "ipad-air-wifi",
                   {"topMicrophone"},
                   CheckTypeSpeaker,
                   100},
        DeviceCase{"SpeakerOfAnIpadBesideADeadRearMic",
                   "ipad-air-wifi",
                   {"backMicrophone"},
                   CheckTypeSpeaker,
                   100},
        DeviceCase{"SpeakerOfAnIpodBesideADeadTopMic",
                   "ipod-touch-7",
                   {"topMicrophone"},
                   CheckTypeSpeaker,
                   100},
        DeviceCase{"RearMicOfAnIpod", "ipod-touch-7", {}, CheckTypeMicBack, 100},
        // Models without these microphones: not available, and nothing stood in for.
        DeviceCase{"FrontMicOfAnIpad", "ipad-air-wifi", {}, CheckTypeMicFront, CheckScoreNotTested},
        DeviceCase{
            "BottomMicOfAnIpod", "ipod-touch-7", {}, CheckTypeMicBottom, CheckScoreNotTested}),
    deviceCaseName);

// A microphone check hears the quiet room on every microphone before its tones: one that hisses
// fails, whether its siblings hiss alike or not, and says so; a healthy one never fails for a
// hissing, weak or dead sibling.
TEST_F(InlineCheckTest, AMicrophoneHissingInTheQuietRoomFailsWhateverItsSiblingsDo) {
    struct Case {
        const char* name;
        const char* profile;
        std::map<std::string, hw::Fault> faults;
        std::vector<CheckType> hissing, healthy;
    };
    const hw::Fault hiss{.noise = 40}, edge{.noise = 30};
    const Case cases[] = {
        {"PhoneAllHissingAlike",
         "iphone-8",
         {{"bottomMicrophone", hiss}, {"frontMicrophone", hiss}, {"backMicrophone", hiss}},
         {CheckTypeMicBottom, CheckTypeMicFront, CheckTypeMicBack},
         {}},
        {"TabletBothHissingAlike",
         "ipad-air-wifi",
         {{"topMicrophone", hiss}, {"backMicrophone", hiss}},
         {CheckTypeMicTop, CheckTypeMicBack},
         {}},
        {"PlayerBothHissingAtTheEdge",
         "ipod-touch-7",
         {{"topMicrophone", edge}, {"backMicrophone", edge}},
         {CheckTypeMicTop, CheckTypeMicBack},
         {}},
        // Where the professional test's old line lay: one verdict in both forms.
        {"OneAtTheOldEdge",
         "iphone-8",
         {{"frontMicrophone", hw::Fault{.noise = 20}}},
         {CheckTypeMicFront},
         {CheckTypeMicBottom}},
        // Only the sibling's quiet room tells this one's hiss: the tablet's rear microphone.
        {"TabletOneAtTheOldEdge",
         "ipad-air-wifi",
         {{"topMicrophone", hw::Fault{.noise = 20}}},
         {CheckTypeMicTop},
         {CheckTypeMicBack}},
        {"OneHissingBesideHealthyOnes",
         "iphone-15-pro",
         {{"frontMicrophone", edge}},
         {CheckTypeMicFront},
         {CheckTypeMicBottom, CheckTypeMicBack}},
        {"HealthyBesideADeadOne",
         "iphone-8",
         {{"bottomMicrophone", hw::Fault{.dead = true}}},
         {},
         {CheckTypeMicFront, CheckTypeMicBack}},
        {"HealthyBesideAWeakOne",
         "ipad-air-wifi",
         {{"topMicrophone", hw::Fault{.gainDb = -6}}},
         {},
         {CheckTypeMicBack}},
    };
    for (const Case& c : cases) {
        for (const bool hisses : {true, false}) {
            for (const CheckType type : hisses ? c.hissing : c.healthy) {
                SCOPED_TRACE(::testing::Message() << c.name << " " << type);
                host.completions = 0;
                host.score = CheckScoreWaiting;
                host.comment.reset();
                loadWith(c.profile);
                for (const auto& [part, fault] : c.faults) device().setFault(part, fault);
                audio::AudioSession::sharedInstance().setRecordPermission(
                    audio::RecordPermission::Granted);
                host.stageType = type;
                auto check = std::make_shared<OneTapAudioCheck>(host);
                check->testMic(type);
                ASSERT_TRUE(runUntilCompleted(30));
                if (hisses) {
                    EXPECT_EQ(host.scoreNow(), 0);
                    EXPECT_EQ(host.commentNow(),
                              os::format(CustomUtil::langStr("LOCALIZE_MIC_FAILED_HISS"),
                                         TestUtil::getTestName(type)));
                    // Failed on the room alone: no tone was played to it.
                    const auto heard = check->chkResult();
                    EXPECT_EQ(std::count(heard.begin(), heard.end(), true), 0);
                } else {
                    EXPECT_EQ(host.scoreNow(), 100) << host.commentNow().value_or("");
                }
                EXPECT_FALSE(AudioController::sharedAudioManager()->rioUnit()->isRunning());
            }
        }
    }
}

// What the check makes of the tones the pitch detector reports while it listens (the speaker is
// dead, so only these are heard): three of the four, each held for a few analyses, pass; two fail
// and the row says how many were heard. A tone held too briefly, or a pitch between the tones,
// counts for nothing.
TEST_F(InlineCheckTest, ThreeOfTheFourTonesHeardPass) {
    struct Case {
        std::vector<float> pitches;  // each reported OneTapAudioCheck::kHoldAnalyses times
        int heard;
        bool passes;
    };
    const Case cases[] = {
        {{300, 2000, 8000, 12000}, 4, true},
        {{300, 2000, 12000}, 3, true},
        {{2190, 8000, 11810}, 3, true},  // just within the tolerance of each tone
        {{300, 12000}, 2, false},
        {{300, 2000, 2000, 12211, 5000}, 2, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        host.completions = 0;
        host.score = CheckScoreWaiting;
        host.comment.reset();
        loadWith("iphone-15-pro", {"speaker"});
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        host.stageType = CheckTypeSpeaker;
        auto check = std::make_shared<OneTapAudioCheck>(host);
        check->testSpeaker();
        os::RunLoop::main().runFor(0.3);
        for (float pitch : c.pitches)
            for (int i = 0; i < OneTapAudioCheck::kHoldAnalyses; ++i) check->updatedPitch(pitch);
        // A tone reported once fewer than the check holds it for is not heard.
        for (int i = 0; i + 1 < OneTapAudioCheck::kHoldAnalyses; ++i) check->updatedPitch(8000);
        check->updatedPitch(5000);
        // Every report heard while listening is logged, a pitch near no tone too.
        EXPECT_TRUE(CustomSetting::sharedInstance().customMessages().back().ends_with(
            "\tFrequency: 5000.000000"));
        ASSERT_TRUE(runUntilCompleted(30));
        // The microphone is let go with the verdict.
        EXPECT_FALSE(AudioController::sharedAudioManager()->rioUnit()->isRunning());
        if (c.passes) {
            EXPECT_EQ(host.scoreNow(), 100);
            EXPECT_FALSE(host.commentNow());
        } else {
            EXPECT_EQ(host.scoreNow(), 0);
            // The count heard, then the microphones the check listened through in turn.
            const std::string said = host.commentNow().value_or("");
            EXPECT_TRUE(said.starts_with(
                os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_TONES"), c.heard)))
                << said;
        }
    }
}

// Pitches reported while a microphone check hears the quiet room are the room's: none counts as a
// tone (the speaker is dead, so no tone follows).
TEST_F(InlineCheckTest, PitchesHeardWhileTheRoomIsHeardAreNoTones) {
    loadWith("iphone-15-pro", {"speaker"});
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    host.stageType = CheckTypeMicBottom;
    auto check = std::make_shared<OneTapAudioCheck>(host);
    check->testMic(CheckTypeMicBottom);
    os::RunLoop::main().runFor(0.3);
    for (float pitch : {300.0f, 2000.0f, 8000.0f, 12000.0f})
        for (int i = 0; i < OneTapAudioCheck::kHoldAnalyses; ++i) check->updatedPitch(pitch);
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 0);
    const auto heard = check->chkResult();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), true), 0);
}

// Each check listens on the input it names, whatever an earlier check left preferred: after the
// microphone checks, the earphone check listens on the headset's microphone, and each microphone
// check on its own data source.
TEST_F(InlineCheckTest, EachAudioCheckListensOnTheInputItNames) {
    loadWith("iphone-15-pro", {"headsetMicrophone"});
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    struct Step {
        CheckType type;
        bool plugged;
        int32_t score;
        const char* input;  // port type, then the built-in data source
        const char* source;
    };
    const Step steps[] = {
        {CheckTypeMicBottom, false, 100, hw::kPortBuiltInMic, hw::kOrientationBottom},
        {CheckTypeMicBack, false, 100, hw::kPortBuiltInMic, hw::kOrientationBack},
        {CheckTypeEarphone, true, 0, hw::kPortHeadsetMic, nullptr},
        {CheckTypeMicFront, false, 100, hw::kPortBuiltInMic, hw::kOrientationFront},
        // The outputs choose their own microphone too, not the one the check before left.
        {CheckTypeSpeaker, false, 100, hw::kPortBuiltInMic, hw::kOrientationBottom},
        {CheckTypeReceiver, false, 100, hw::kPortBuiltInMic, hw::kOrientationFront},
    };
    for (const Step& s : steps) {
        device().audio().setHeadphonesPlugged(s.plugged);
        host.completions = 0;
        host.stageType = s.type;
        auto check = std::make_shared<OneTapAudioCheck>(host);
        startAudioCheck(*check, s.type);
        ASSERT_TRUE(runUntilCompleted(30)) << s.type;
        EXPECT_EQ(host.scoreNow(), s.score) << s.type;
        const auto route = audio::AudioSession::sharedInstance().currentRoute();
        ASSERT_FALSE(route.inputs.empty());
        EXPECT_EQ(route.inputs.front().type, s.input) << s.type;
        if (s.source) {
            ASSERT_TRUE(route.inputs.front().selectedDataSource) << s.type;
            EXPECT_EQ(route.inputs.front().selectedDataSource->orientation, s.source) << s.type;
        }
    }
}

TEST(AudioTones, APitchCountsWithin200HzOfItsTone) {
    struct Row {
        float frequency;
        std::optional<size_t> tone;
    };
    for (const Row& row : {Row{300, 0}, Row{100, 0}, Row{99.5f, std::nullopt}, Row{2200, 1},
                           Row{2201, std::nullopt}, Row{1800, 1}, Row{8000, 2}, Row{12200, 3},
                           Row{12201, std::nullopt}, Row{5000, std::nullopt}})
        EXPECT_EQ(OneTapAudioCheck::toneOf(row.frequency), row.tone) << row.frequency;
}

TEST_F(InlineCheckTest, SpeakerCheckWaitsForTheHeadsetToBeUnplugged) {
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    device().audio().setHeadphonesPlugged(true);
    host.stageType = CheckTypeSpeaker;
    auto check = std::make_shared<OneTapAudioCheck>(host);
    check->testSpeaker();
    ASSERT_EQ(host.skipEntries.size(), 1u);
    EXPECT_EQ(host.skipEntries[0], CustomUtil::langStr("LOCALIZE_ONETAP_EARPHONE_NEED_REMOVE"));
    EXPECT_TRUE(host.timeoutArmed());
    os::RunLoop::main().runFor(4);
    device().audio().setHeadphonesPlugged(false);
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 100);
    EXPECT_EQ(host.timeoutExpiries, 0);
}

TEST_F(InlineCheckTest, HeadphoneCheckWithoutAHeadsetTimesOut) {
    audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
    host.stageType = CheckTypeEarphone;
    auto check = std::make_shared<OneTapAudioCheck>(host);
    check->testHeadphone();
    ASSERT_EQ(host.skipEntries.size(), 1u);
    EXPECT_EQ(host.skipEntries[0], CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLUG_EARPHONE"));
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 0);
    EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_EARPHONE_NOT_PLUGGED"));
    EXPECT_EQ(host.timeoutExpiries, 1);
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(host.completions.load(), 1) << "the headset poll ended with the time-out";
}

TEST_F(InlineCheckTest, AudioCheckWithoutMicrophonePermission) {
    // Refused before, and refused at the prompt.
    for (bool prompt : {false, true}) {
        auto& session = audio::AudioSession::sharedInstance();
        if (prompt) {
            loadDevice("iphone-15-pro");
            device().setFault("bottomMicrophone", {});
        }
        session.setRecordPermission(prompt ? audio::RecordPermission::Undetermined
                                           : audio::RecordPermission::Denied);
        host.completions = 0;
        host.stageType = CheckTypeSpeaker;
        auto check = std::make_shared<OneTapAudioCheck>(host);
        check->testSpeaker();
        if (!prompt) {
            EXPECT_EQ(host.completions.load(), 1);
        }
        if (prompt) {
            // The profile's user grants; without an answer this is the granted path.
            ASSERT_TRUE(runUntilCompleted(30));
            continue;
        }
        EXPECT_EQ(host.scoreNow(), 0);
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_MIC_NO_PERMISSION"));
    }
}

TEST_F(InlineCheckTest, ACaptureUnitThatNeverStartsFailsAfterFiveSeconds) {
    auto& session = audio::AudioSession::sharedInstance();
    session.setRecordPermission(audio::RecordPermission::Granted);
    session.failCaptureStarts(1000);
    host.stageType = CheckTypeSpeaker;
    auto check = std::make_shared<OneTapAudioCheck>(host);
    const double start = os::Clock::shared().now();
    check->testSpeaker();
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 0);
    EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_AUDIO_START"));
    EXPECT_NEAR(os::Clock::shared().now() - start, 5.5, 1e-6);
}

}  // namespace
