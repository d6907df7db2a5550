// The person's answers to the system's prompts and sheets through the Tester: the camera's and
// the microphone's permission prompts, the NFC reading sheet and the fingerprint prompt, each
// allowed, refused or left unanswered; permission prompts raised before the person decides; and the
// device in the hand (shaking, facing the front camera).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DeviceFixture.h"
#include "audio/AudioSession.h"
#include "biometrics/AuthenticationContext.h"
#include "biometrics/Biometry.h"
#include "camera/CameraSystem.h"
#include "camera/CaptureDevice.h"
#include "hw/Accelerometer.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "photos/PhotoLibrary.h"
#include "radios/Nfc.h"
#include "tester/Tester.h"

namespace {

// What an asynchronous answer delivered, from whichever thread it came.
template <typename T>
class Heard {
  public:
    // A second answer overwrites the first, so this shows the latest value and not how many came.
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Returns a copy made under the lock, so the caller can inspect it while another thread calls
    // set(). It is empty until the first answer.
    std::optional<T> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

  private:
    // Mutable because get() is const and still has to lock it.
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

// What the person does with a prompt or sheet.
enum class Reply { Allow, Refuse, None };

// The text ends up in test names, so it may hold only letters, digits and underscores. The switch
// has no default, which lets a compiler warn when an enumerator is added but not handled.
const char* replyName(Reply reply) {
    switch (reply) {
        case Reply::Allow:
            return "Allow";
        case Reply::Refuse:
            return "Refuse";
        case Reply::None:
            return "None";
    }
    return "";
}

std::string caseName(const ::testing::TestParamInfo<Reply>& info) {
    return replyName(info.param);
}

// Base of the tests below: it lets them change a device profile before use, run the main loop for
// a while, and act as the person through one Tester per test.
class TesterPromptTest : public kvtest::DeviceTest {
  protected:
    // Loads `profile` with `change` applied to its settings.
    template <typename Change>
    void loadWith(const std::string& profile, Change change) {
        // The profile is loaded twice: first to obtain its complete settings, then again with the
        // edited copy. Loading only the changed keys would lose the rest of the device.
        loadDevice(profile);
        auto json = device().profile().json;
        change(json);
        device().loadProfile(json, profile);
    }
    void run(double seconds) { os::RunLoop::main().runFor(seconds); }

    // Created anew for each test, but it leaves prompts to the profile until takeOverPrompts() is
    // called.
    ui::Tester tester;
};

// ---- the camera's and the microphone's prompts -------------------------------------------------

// A permission prompt the person sees and answers, and how the device decided.
struct PermissionPrompt {
    // First half of the test name, as in "CameraAllow".
    const char* name;
    // Makes the permission undetermined, with the profile's answer `allows`.
    void (*undetermined)(os::Value& profile, bool allows);
    // The callback keeps a reference to `heard`, so that object must live until the answer has
    // come or the test ends its last run of the loop.
    void (*request)(Heard<bool>& heard);
    bool (*showing)(const ui::Tester&);
    // Returns whether there was a prompt to answer, so a second call after the answer gives false.
    bool (*answer)(ui::Tester&, bool allow);
    std::optional<bool> (*decided)();  // none while undetermined
};

// One row per permission lets the same tests run against both. The lambdas capture nothing from
// outside, which is what allows them to convert to plain function pointers.
const PermissionPrompt kPermissionPrompts[] = {
    {"Camera",
     [](os::Value& json, bool allows) {
         json["cameras"]["authorization"] = "notDetermined";
         json["cameras"]["answer"] = allows ? "authorized" : "denied";
     },
     [](Heard<bool>& heard) {
         camera::CaptureDevice::requestAccessForMediaType_completionHandler(
             camera::MediaType::Video, [&heard](bool granted) { heard.set(granted); });
     },
     [](const ui::Tester& tester) { return tester.isCameraPromptShowing(); },
     [](ui::Tester& tester, bool allow) { return tester.answerCameraPrompt(allow); },
     []() -> std::optional<bool> {
         using camera::AuthorizationStatus;
         const auto status =
             camera::CaptureDevice::authorizationStatusForMediaType(camera::MediaType::Video);
         // Keeps "not decided yet" apart from "refused": both would otherwise read as false.
         if (status == AuthorizationStatus::NotDetermined) return std::nullopt;
         return status == AuthorizationStatus::Authorized;
     }},
    {"Microphone",
     [](os::Value& json, bool allows) {
         // The microphone has its own vocabulary in the profile: "undetermined" and "granted"
         // where the camera uses "notDetermined" and "authorized".
         json["acoustics"]["recordPermission"] = "undetermined";
         json["acoustics"]["recordPermissionAnswer"] = allows ? "granted" : "denied";
     },
     [](Heard<bool>& heard) {
         audio::AudioSession::sharedInstance().requestRecordPermission(
             [&heard](bool granted) { heard.set(granted); });
     },
     [](const ui::Tester& tester) { return tester.isMicrophonePromptShowing(); },
     [](ui::Tester& tester, bool allow) { return tester.answerMicrophonePrompt(allow); },
     []() -> std::optional<bool> {
         const auto permission = audio::AudioSession::sharedInstance().recordPermission();
         if (permission == audio::RecordPermission::Undetermined) return std::nullopt;
         return permission == audio::RecordPermission::Granted;
     }},
};

// Each test takes a prompt and a reply; two prompts and three replies make six runs of every test
// in this suite.
class PermissionPromptTest
    : public TesterPromptTest,
      public ::testing::WithParamInterface<std::tuple<PermissionPrompt, Reply>> {};

TEST_P(PermissionPromptTest, ThePersonsAnswerGovernsNotTheProfiles) {
    const PermissionPrompt& prompt = std::get<0>(GetParam());
    const Reply reply = std::get<1>(GetParam());
    // The profile would answer the opposite of what the person does.
    loadWith("iphone-15-pro",
             [&](os::Value& json) { prompt.undetermined(json, reply != Reply::Allow); });
    // Has to come before the request, or the profile's scripted answer could settle the prompt
    // first.
    tester.takeOverPrompts();
    Heard<bool> heard;
    prompt.request(heard);
    run(5);
    // Long past the profile's answer delay, the prompt still waits for the person.
    EXPECT_TRUE(prompt.showing(tester));
    // Tests whether an answer is present, not its value: a refusal that had already arrived would
    // also fail here.
    EXPECT_FALSE(heard.get());
    if (reply != Reply::None) {
        EXPECT_TRUE(prompt.answer(tester, reply == Reply::Allow));
    }
    run(1);
    // Allow gives true, Refuse gives false and None gives an empty optional. The same value is
    // then expected from the callback and from the stored status, so the two cannot drift apart
    // unnoticed.
    const std::optional<bool> expected =
        reply == Reply::None ? std::nullopt : std::optional<bool>(reply == Reply::Allow);
    EXPECT_EQ(heard.get(), expected);
    EXPECT_EQ(prompt.decided(), expected);
    // Only an unanswered prompt is still up after the extra second.
    EXPECT_EQ(prompt.showing(tester), reply == Reply::None);
    // Once answered, there is nothing left to answer.
    if (reply != Reply::None) {
        EXPECT_FALSE(prompt.answer(tester, true));
    }
}

// A person who has decided how to answer still sees each prompt come up, and answers it as it
// shows (so they can say so); left to itself, their decision answers it a moment later.
TEST_P(PermissionPromptTest, ADecidedPersonSeesThePromptAndAnswersIt) {
    const PermissionPrompt& prompt = std::get<0>(GetParam());
    const Reply reply = std::get<1>(GetParam());
    loadWith("iphone-15-pro", [&](os::Value& json) { prompt.undetermined(json, true); });
    tester.takeOverPrompts();
    // The standing decision is to allow for both Allow and None, and to refuse only for Refuse.
    // None here means that the person does not touch the prompt, not that they are undecided.
    tester.answerPermissionPrompts(reply != Reply::Refuse);
    Heard<bool> heard;
    prompt.request(heard);
    // Short enough that the standing decision has not yet answered, so the prompt can be seen and
    // answered by hand.
    run(0.2);
    EXPECT_TRUE(prompt.showing(tester));
    if (reply != Reply::None) {
        EXPECT_TRUE(prompt.answer(tester, reply == Reply::Allow));
    }
    // Gives the standing decision time to act in the None case.
    run(2);
    EXPECT_FALSE(prompt.showing(tester));
    // Comparing an optional with a bool also demands that a value is there: a missing answer
    // equals neither true nor false. For None the result is true, which comes from the decision
    // alone.
    EXPECT_EQ(heard.get(), reply != Reply::Refuse);
    EXPECT_EQ(prompt.decided(), reply != Reply::Refuse);
}

INSTANTIATE_TEST_SUITE_P(Replies, PermissionPromptTest,
                         ::testing::Combine(::testing::ValuesIn(kPermissionPrompts),
                                            ::testing::Values(Reply::Allow, Reply::Refuse,
                                                              Reply::None)),
                         [](const auto& info) {
                             // Joins both parameters, since either alone would give duplicate
                             // names, which GoogleTest rejects.
                             return std::string(std::get<0>(info.param).name) +
                                    replyName(std::get<1>(info.param));
                         });

TEST_F(TesterPromptTest, WithoutAPersonTheProfileAnswersTheCameraPrompt) {
    loadWith("iphone-15-pro", [](os::Value& json) {
        json["cameras"]["authorization"] = "notDetermined";
        json["cameras"]["answer"] = "denied";
    });
    Heard<bool> heard;
    camera::CaptureDevice::requestAccessForMediaType_completionHandler(
        camera::MediaType::Video, [&heard](bool granted) { heard.set(granted); });
    // The counterpart of the runs above: without takeOverPrompts() the same five seconds are
    // enough for the profile to answer.
    run(5);
    EXPECT_EQ(heard.get(), false);
    EXPECT_FALSE(tester.isCameraPromptShowing());
    // There is never a prompt for the Tester to answer here, so the late "allow" must be turned
    // down.
    EXPECT_FALSE(tester.answerCameraPrompt(true));
}

// ---- permission prompts raised before the person decides ----------------------------------------

class LocationListener : public hw::LocationManagerDelegate {
  public:
    // Every change is appended rather than overwritten, so a repeated or intermediate status would
    // show up in the comparison with a single-element list.
    void locationManager_didChangeAuthorizationStatus(hw::LocationManager&,
                                                      hw::AuthorizationStatus status) override {
        heard.push_back(status);
    }
    std::vector<hw::AuthorizationStatus> heard;
};

class EarlyPromptTest : public TesterPromptTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EarlyPromptTest, APromptRaisedBeforeThePersonDecidesWaitsForTheirAnswer) {
    // True means that the person allows all five permissions, false that they refuse them.
    const bool allow = GetParam();
    // The profile would answer each prompt the other way.
    loadWith("iphone-15-pro", [&](os::Value& json) {
        json["location"]["authorization"] = "notDetermined";
        json["location"]["answer"] = allow ? "denied" : "whenInUse";
        json["cameras"]["authorization"] = "notDetermined";
        json["cameras"]["answer"] = allow ? "denied" : "authorized";
        json["acoustics"]["recordPermission"] = "undetermined";
        json["acoustics"]["recordPermissionAnswer"] = allow ? "denied" : "granted";
        // Replaces the whole "motion" object, unlike the lines above, which change single keys and
        // leave their neighbours in place. "photos" is treated the same way.
        json["motion"] = {{"authorization", "notDetermined"},
                          {"answer", allow ? "denied" : "authorized"}};
        json["photos"] = {{"authorization", "notDetermined"},
                          {"answer", allow ? "denied" : "authorized"}};
    });
    tester.takeOverPrompts();
    auto listener = std::make_shared<LocationListener>();
    auto manager = hw::LocationManager::create();
    // Set before the request so that no status change can be missed.
    manager->setDelegate(listener);
    manager->requestWhenInUseAuthorization();
    Heard<bool> microphone, cameraAccess;
    audio::AudioSession::sharedInstance().requestRecordPermission(
        [&microphone](bool granted) { microphone.set(granted); });
    // Asks the camera system directly, whereas the tests above go through CaptureDevice.
    camera::CameraSystem::shared().requestAccess(
        [&cameraAccess](bool granted) { cameraAccess.set(granted); });
    // The motion request takes no callback, so its outcome is read from the status instead.
    auto& motionAccess = device().service<motion::MotionAccess>();
    motionAccess.request();
    Heard<photos::AuthorizationStatus> photoAccess;
    device().service<photos::PhotoLibrary>().requestAuthorization(
        [&photoAccess](photos::AuthorizationStatus status) { photoAccess.set(status); });
    // Five prompts are now pending at once. Thirty seconds without an answer show that neither the
    // profile nor a timeout decides any of them.
    run(30);
    auto& location = device().location();
    EXPECT_TRUE(location.isPromptShown());
    EXPECT_EQ(location.authorizationStatus(), hw::AuthorizationStatus::NotDetermined);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(audio::AudioSession::sharedInstance().isRecordPromptShown());
    EXPECT_FALSE(microphone.get());
    EXPECT_FALSE(cameraAccess.get());
    EXPECT_EQ(motionAccess.status(), motion::MotionAuthorization::NotDetermined);
    EXPECT_FALSE(photoAccess.get());

    // The person decides long after the prompts came up; their answer is every prompt's answer.
    tester.answerPermissionPrompts(allow);
    run(2);
    const auto expected =
        allow ? hw::AuthorizationStatus::AuthorizedWhenInUse : hw::AuthorizationStatus::Denied;
    EXPECT_FALSE(location.isPromptShown());
    EXPECT_EQ(location.authorizationStatus(), expected);
    // Exactly one change is reported: the wait itself must not have produced a callback.
    EXPECT_EQ(listener->heard, std::vector<hw::AuthorizationStatus>{expected});
    EXPECT_EQ(microphone.get(), allow);
    EXPECT_EQ(audio::AudioSession::sharedInstance().recordPermission(),
              allow ? audio::RecordPermission::Granted : audio::RecordPermission::Denied);
    EXPECT_FALSE(audio::AudioSession::sharedInstance().isRecordPromptShown());
    EXPECT_EQ(cameraAccess.get(), allow);
    EXPECT_EQ(motionAccess.status(), allow ? motion::MotionAuthorization::Authorized
                                           : motion::MotionAuthorization::Denied);
    EXPECT_EQ(photoAccess.get(), allow ? photos::AuthorizationStatus::Authorized
                                       : photos::AuthorizationStatus::Denied);
    // The late decision answers the prompt already raised and does not ask again.
    EXPECT_EQ(location.permissionRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, EarlyPromptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Allow" : "Refuse"; });

TEST_F(TesterPromptTest, APromptAfterTheDecisionGetsThePersonsAnswer) {
    loadWith("iphone-15-pro", [](os::Value& json) {
        json["location"]["authorization"] = "notDetermined";
        // The profile would allow, so the denial expected below can only come from the person.
        json["location"]["answer"] = "whenInUse";
    });
    tester.takeOverPrompts();
    // The decision is made before the request this time, and no prompt is answered by hand.
    tester.answerPermissionPrompts(false);
    auto manager = hw::LocationManager::create();
    manager->requestWhenInUseAuthorization();
    run(2);
    EXPECT_EQ(device().location().authorizationStatus(), hw::AuthorizationStatus::Denied);
}

// ---- the NFC reading sheet ----------------------------------------------------------------------

class SheetReader : public radios::NdefReaderSessionDelegate {
  public:
    // Locks because the session may call its delegate on another thread than the one that reads
    // the results. Only the latest end code is kept.
    void readerSession_didInvalidateWithError(radios::NdefReaderSession&,
                                              const radios::NfcError& error) override {
        std::lock_guard lock(mutex);
        ended = error.code;
    }
    void readerSession_didDetectNDEFs(radios::NdefReaderSession&,
                                      const std::vector<radios::NdefMessage>& messages) override {
        std::lock_guard lock(mutex);
        // Counts messages and not callbacks: one call that delivers two messages adds 2.
        read += static_cast<int>(messages.size());
    }
    // Empty while the session has not ended, so a missing end cannot be mistaken for an error
    // code.
    std::optional<int> endCode() {
        std::lock_guard lock(mutex);
        return ended;
    }
    int messagesRead() {
        std::lock_guard lock(mutex);
        return read;
    }

  private:
    std::mutex mutex;
    std::optional<int> ended;
    int read = 0;
};

class NfcSheetTest : public TesterPromptTest, public ::testing::WithParamInterface<Reply> {};

TEST_P(NfcSheetTest, ThePersonHoldsTheirTagOrCancels) {
    const Reply reply = GetParam();
    loadDevice("iphone-15-pro");  // a tag near it, held 2 s after a session begins by the script
    tester.takeOverPrompts();
    EXPECT_FALSE(tester.holdNfcTag()) << "no sheet is up";
    auto reader = std::make_shared<SheetReader>();
    // The last argument makes the session end itself after the first read, which is why the Allow
    // case expects an end code as well as a message.
    auto session = radios::NdefReaderSession::create(reader, nullptr, true);
    session->setAlertMessage("Hold your tag to the phone");
    session->begin();
    // Well past the 2 s after which the script would have held the tag.
    run(10);
    // The script no longer holds the tag: the sheet waits for the person.
    EXPECT_TRUE(tester.isNfcSheetShowing());
    EXPECT_EQ(tester.nfcSheetMessage(), "Hold your tag to the phone");
    EXPECT_EQ(reader->messagesRead(), 0);
    if (reply == Reply::Allow) {
        EXPECT_TRUE(tester.holdNfcTag());
    }
    if (reply == Reply::Refuse) {
        EXPECT_TRUE(tester.cancelNfcSheet());
    }
    // The sheet has already been up for 10 s, so a further full session timeout is certain to pass
    // its limit. After a tag or a cancel, one second is enough for the answer to arrive.
    run(reply == Reply::None ? radios::NfcReader::kSessionTimeout : 1);
    switch (reply) {
        case Reply::Allow:
            EXPECT_EQ(reader->messagesRead(), 1);
            // Ending after a successful read is also reported as an error code, so a code alone
            // does not mean that reading failed.
            EXPECT_EQ(reader->endCode(), radios::kNfcErrorFirstNDEFTagRead);
            break;
        case Reply::Refuse:
            EXPECT_EQ(reader->messagesRead(), 0);
            EXPECT_EQ(reader->endCode(), radios::kNfcErrorUserCanceled);
            break;
        case Reply::None:
            // Nobody held a tag: the sheet timed out.
            EXPECT_EQ(reader->messagesRead(), 0);
            EXPECT_EQ(reader->endCode(), radios::kNfcErrorSessionTimeout);
            break;
    }
    EXPECT_FALSE(tester.isNfcSheetShowing());
    // Whichever way the session ended, no sheet is left to cancel.
    EXPECT_FALSE(tester.cancelNfcSheet());
}

INSTANTIATE_TEST_SUITE_P(Replies, NfcSheetTest,
                         ::testing::Values(Reply::Allow, Reply::Refuse, Reply::None), caseName);

TEST_F(TesterPromptTest, ADeafReaderFeelsNoTagThePersonHolds) {
    loadDevice("iphone-15-pro-water-damaged");
    // Guards the test's premise: with a working reader the checks below would test something else.
    ASSERT_TRUE(device().fault("nfc").dead);
    tester.takeOverPrompts();
    auto reader = std::make_shared<SheetReader>();
    auto session = radios::NdefReaderSession::create(reader, nullptr, true);
    session->begin();
    run(1);
    // True says only that a sheet was up to hold the tag to; it does not mean that the reader felt
    // the tag.
    EXPECT_TRUE(tester.holdNfcTag());
    run(1);
    EXPECT_EQ(reader->messagesRead(), 0);
    // With nothing read, the session goes on and the sheet stays up.
    EXPECT_TRUE(tester.isNfcSheetShowing());
}

// ---- the fingerprint prompt ---------------------------------------------------------------------

struct FingerprintCase {
    const char* name;
    // True is a finger the device knows, false is somebody else's.
    std::optional<bool> enrolledFinger;  // nullopt: no finger
    bool cancel;
    // Success flag and error code, as the evaluation's callback receives them.
    std::optional<std::pair<bool, int>> reply;  // nullopt: none comes
};

// Runs each case through the same steps: raise the prompt, wait, touch or cancel if the case says
// so, then compare the reply.
class FingerprintPromptTest : public TesterPromptTest,
                              public ::testing::WithParamInterface<FingerprintCase> {};

TEST_P(FingerprintPromptTest, TheReplyIsThePersonsFinger) {
    const FingerprintCase& c = GetParam();
    // The script would fail the first evaluation and succeed the others after a second.
    loadWith("iphone-8", [](os::Value& json) {
        // Makes a leftover scripted reply visible: it would arrive after one second, long before
        // the 30 s run below is over.
        json["biometrics"]["replies"] = {"failed"};
        json["biometrics"]["replyDelay"] = 1.0;
    });
    tester.takeOverPrompts();
    EXPECT_FALSE(tester.touchFingerprintSensor()) << "no prompt is up";
    biometrics::AuthenticationContext context;
    Heard<std::pair<bool, int>> heard;
    context.evaluatePolicy(biometrics::kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                           [&heard](bool ok, int error) {
                               heard.set({ok, error});
                           });
    run(30);
    EXPECT_TRUE(tester.isFingerprintPromptShowing());
    EXPECT_FALSE(heard.get());
    // Asks whether a finger is given at all, not which one: the case with false still touches the
    // sensor.
    if (c.enrolledFinger) {
        EXPECT_TRUE(tester.touchFingerprintSensor(*c.enrolledFinger));
    }
    if (c.cancel) {
        EXPECT_TRUE(tester.cancelFingerprintPrompt());
    }
    run(1);
    EXPECT_EQ(heard.get(), c.reply);
    // The prompt stays up exactly when no reply came; a wrong finger closes it as surely as the
    // right one.
    EXPECT_EQ(tester.isFingerprintPromptShowing(), !c.reply);
    if (!c.reply) {
        // The app gives up waiting: the prompt goes and there is nothing left to touch.
        context.invalidate();
        run(1);
        // Invalidating the context does not drop the waiting callback: it gets a failure with the
        // app-cancel code.
        EXPECT_EQ(heard.get(), (std::pair{false, biometrics::kErrorAppCancel}));
        EXPECT_FALSE(tester.isFingerprintPromptShowing());
        EXPECT_FALSE(tester.touchFingerprintSensor());
    }
}

// NoAnswer is the only case without a reply and so the only one that goes on to invalidate the
// context.
INSTANTIATE_TEST_SUITE_P(
    Replies, FingerprintPromptTest,
    ::testing::Values(FingerprintCase{"EnrolledFinger", true, false, std::pair{true, 0}},
                      FingerprintCase{"SomeoneElsesFinger", false, false,
                                      std::pair{false, biometrics::kErrorAuthenticationFailed}},
                      FingerprintCase{"Cancel", std::nullopt, true,
                                      std::pair{false, biometrics::kErrorUserCancel}},
                      FingerprintCase{"NoAnswer", std::nullopt, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TesterPromptTest, ADeadSensorRefusesEvenTheOwnersFinger) {
    loadDevice("iphone-8-worn");
    // Checks that the profile really has a dead sensor, since a working one would make the
    // expected failure meaningless.
    ASSERT_TRUE(device().fault("touchID").dead);
    tester.takeOverPrompts();
    biometrics::AuthenticationContext context;
    Heard<std::pair<bool, int>> heard;
    context.evaluatePolicy(biometrics::kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                           [&heard](bool ok, int error) {
                               heard.set({ok, error});
                           });
    run(1);
    // The touch is accepted because a prompt is up; the refusal follows in the reply, with the
    // same code as for a finger the device does not know.
    EXPECT_TRUE(tester.touchFingerprintSensor());
    run(1);
    EXPECT_EQ(heard.get(), (std::pair{false, biometrics::kErrorAuthenticationFailed}));
}

// ---- the device in the hand ---------------------------------------------------------------------

TEST_F(TesterPromptTest, ShakingAndFacingReachTheSensors) {
    auto& accelerometer = device().service<hw::Accelerometer>();
    // Uses the length of the vector, so the result does not depend on the axis along which the
    // device is shaken.
    const auto magnitude = [](const hw::Vector3& a) {
        return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    };
    // Taken before the shake as the baseline, so the test needs no fixed value for a device at
    // rest.
    const double still = magnitude(accelerometer.acceleration());
    tester.shakeDevice(1, 2);
    double strongest = 0;
    // Samples every 0.03 s for 0.6 s in all and keeps the largest deviation, because a single
    // sample could fall where the swing passes through its resting value.
    for (int i = 0; i < 20; ++i) {
        run(0.03);
        strongest = std::max(strongest, std::abs(magnitude(accelerometer.acceleration()) - still));
    }
    EXPECT_GT(strongest, 0.5);
    run(2);
    // Two seconds later the reading must be back near the baseline; the tolerance leaves room for
    // small variations at rest.
    EXPECT_NEAR(magnitude(accelerometer.acceleration()), still, 0.2);

    auto& cameras = camera::CameraSystem::shared();
    // Both directions are checked, so a face that was put in front of the camera must also leave
    // the scene again.
    tester.faceFrontCamera(true);
    EXPECT_TRUE(cameras.scene(camera::Position::Front).face.has_value());
    tester.faceFrontCamera(false);
    EXPECT_FALSE(cameras.scene(camera::Position::Front).face.has_value());
}

}  // namespace
