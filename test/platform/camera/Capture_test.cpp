/*
 * Tests the simulated cameras from the device list through permission, sessions, settings, torch,
 * faces and depth to the preview layer. Most tests load a profile, grant access, build a session
 * around one camera and run the main run loop, which advances the clock that frames and scene
 * changes follow. Outputs hand their data to recorders, and the checks read those afterwards. The
 * order matters: the profile comes first, then permission, then the input, since an input can't be
 * opened without access. Parameterised suites repeat one body over several models or settings,
 * with names built from the case data.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CameraTestSupport.h"
#include "DeviceFixture.h"
#include "camera/CameraSystem.h"
#include "camera/CaptureDevice.h"
#include "camera/CaptureSession.h"
#include "camera/PreviewLayer.h"
#include "gfx/Context.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using camera::AuthorizationStatus;
using camera::CameraSystem;
using camera::CaptureDevice;
using camera::CaptureSession;
using camera::DeviceType;
using camera::MediaType;
using camera::Position;

class CameraTest : public kvtest::DeviceTest {
  protected:
    // Tests that load another profile call this after the load, so that the permission applies to
    // the newly loaded state.
    void allow() { CameraSystem::shared().setAuthorizationStatus(AuthorizationStatus::Authorized); }

    // A running session of `device` at `preset` with a video output to `frames`.
    std::shared_ptr<CaptureSession> start(
        const std::shared_ptr<CaptureDevice>& device,
        camera::SessionPreset preset = camera::SessionPreset::Medium) {
        auto session = CaptureSession::create();
        session->setSessionPreset(preset);
        auto input = camera::DeviceInput::deviceInputWithDevice(device);
        EXPECT_TRUE(input);
        // EXPECT doesn't stop the helper, so a refused input returns a session that was never
        // started, and `video` stays null.
        if (!input) return session;
        EXPECT_TRUE(session->canAddInput(input));
        session->addInput(input);
        // Kept in the fixture so that a test can compare the output's own delivery count with what
        // the recorder took.
        video = camera::VideoDataOutput::create();
        EXPECT_TRUE(video->setVideoPixelFormat(camera::kPixelFormat32BGRA));
        // A serial queue keeps frames in order and off the main thread, which the rate test
        // checks.
        video->setSampleBufferDelegate_queue(frames, os::Queue::serial("com.kestrelvale.camera"));
        EXPECT_TRUE(session->canAddOutput(video));
        session->addOutput(video);
        session->startRunning();
        return session;
    }

    // Gives null when the loaded model has no such camera; the model tests rely on that to check
    // for absence.
    static std::shared_ptr<CaptureDevice> find(DeviceType type, Position position) {
        return CaptureDevice::defaultDeviceWithDeviceType_mediaType_position(type, MediaType::Video,
                                                                             position);
    }

    std::shared_ptr<camtest::FrameRecorder> frames = std::make_shared<camtest::FrameRecorder>();
    std::shared_ptr<camera::VideoDataOutput> video;
};

// ---- the cameras a model has --------------------------------------------------------------------

struct ModelCase {
    const char* profile;
    // Which cameras and torch the model must have. `depth` stands for the front depth camera, the
    // other three after `front` for parts on the back.
    bool back, front, telephoto, ultraWide, depth, torch;
};

class CameraModels : public CameraTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CameraModels, ListTheProfilesCamerasByTypeAndPosition) {
    const ModelCase& c = GetParam();
    loadDevice(c.profile);
    EXPECT_EQ(find(DeviceType::WideAngle, Position::Back) != nullptr, c.back);
    EXPECT_EQ(find(DeviceType::WideAngle, Position::Front) != nullptr, c.front);
    EXPECT_EQ(find(DeviceType::Telephoto, Position::Back) != nullptr, c.telephoto);
    EXPECT_EQ(find(DeviceType::UltraWide, Position::Back) != nullptr, c.ultraWide);
    EXPECT_EQ(find(DeviceType::FrontDepth, Position::Front) != nullptr, c.depth);
    EXPECT_EQ(find(DeviceType::Telephoto, Position::Front), nullptr);
    // With no type or position given, the back wide-angle camera must win, even on a model that
    // has four others.
    auto main = CaptureDevice::defaultDeviceWithMediaType(MediaType::Video);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->position(), Position::Back);
    EXPECT_EQ(main->deviceType(), DeviceType::WideAngle);
    EXPECT_EQ(main->localizedName(), "Back Camera");
    EXPECT_EQ(main->hasTorch(), c.torch);
    // Torch support must agree with hasTorch, so a client may ask either question.
    EXPECT_EQ(main->isTorchModeSupported(camera::TorchMode::On), c.torch);
    if (auto front = find(DeviceType::WideAngle, Position::Front)) {
        EXPECT_FALSE(front->hasTorch()) << "the torch is beside the back cameras";
        EXPECT_EQ(front->localizedName(), "Front Camera");
    }
    EXPECT_EQ(CaptureDevice::defaultDeviceWithMediaType(MediaType::Audio), nullptr);
    // The count covers just the two types asked for, at both positions: 1 + 1 + 1 = 3 on
    // iphone-15-pro, whose ultra-wide and depth cameras are left out, and 1 + 1 + 0 = 2 on
    // iphone-8.
    EXPECT_EQ(CaptureDevice::discoverDevices({DeviceType::WideAngle, DeviceType::Telephoto},
                                             MediaType::Video, Position::Unspecified)
                  .size(),
              size_t(c.back) + size_t(c.front) + size_t(c.telephoto));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CameraModels,
    ::testing::Values(ModelCase{"iphone-15-pro", true, true, true, true, true, true},
                      ModelCase{"iphone-8", true, true, false, false, false, true},
                      ModelCase{"ipad-air-wifi", true, true, false, false, false, false},
                      ModelCase{"ipod-touch-7", true, true, false, false, false, false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores here, so "iphone-15-pro" becomes
        // "iphone_15_pro".
        std::string name = info.param.profile;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST_F(CameraTest, CamerasComeFromTheComponentsWhenTheProfileListsNone) {
    auto json = device().profile().json;
    // Without this section the camera list has to be derived from the component names set below.
    json.erase("cameras");
    json["components"] = {"display", "touch", "backCamera", "frontCamera",
                          "faceID",  "torch", "battery"};
    json.erase("carrier");
    device().loadProfile(json, "plain");
    auto all = CaptureDevice::devicesWithMediaType(MediaType::Video);
    // Of the seven components three yield cameras: the back one, the front one, and faceID, which
    // appears as the front depth camera. Clients see them in that order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->part(), "backCamera");
    EXPECT_EQ(all[1]->part(), "frontCamera");
    EXPECT_EQ(all[2]->deviceType(), DeviceType::FrontDepth);
    EXPECT_EQ(all[2]->localizedName(), "Front Depth Camera");
}

// ---- permission ---------------------------------------------------------------------------------

struct PermissionCase {
    const char* what;
    const char* status;  // the profile's
    const char* answer;
    AuthorizationStatus after;
    std::optional<bool> told;  // what the handler hears (nullopt: nothing)
    double at;                 // when, in clock seconds
};

// Runs one body for statuses that lead to a prompt and for those already settled.
class CameraPermission : public CameraTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(CameraPermission, FollowsTheProfileAndTheUsersAnswer) {
    const PermissionCase& c = GetParam();
    auto json = device().profile().json;
    json["cameras"]["authorization"] = c.status;
    json["cameras"]["answer"] = c.answer;
    // Set for all cases, but it shows only where the status starts as notDetermined; a settled
    // status is answered at 0 seconds.
    json["cameras"]["answerDelay"] = 0.75;
    device().loadProfile(json, "asked");
    const double start = os::Clock::shared().now();
    std::mutex mutex;
    std::optional<bool> told;
    double when = -1;
    // Starts at the value the check below rejects, so the handler has to run off the main thread
    // to clear it.
    bool onMain = true;
    // The handler writes to locals by reference, so the run that follows must outlast the answer
    // delay; 5 s against 0.75 s leaves plenty of room.
    CaptureDevice::requestAccessForMediaType_completionHandler(MediaType::Video, [&](bool granted) {
        std::lock_guard lock(mutex);
        told = granted;
        when = os::Clock::shared().now() - start;
        onMain = os::isMainThread();
    });
    os::RunLoop::main().runFor(5);
    std::lock_guard lock(mutex);
    // Compares optionals, so "never answered" must leave `told` empty, which is different from
    // hearing false.
    EXPECT_EQ(told, c.told) << c.what;
    if (c.told) {
        EXPECT_NEAR(when, c.at, 1e-6) << c.what;
        EXPECT_FALSE(onMain) << "the answer comes on a queue of the platform's";
    }
    EXPECT_EQ(CaptureDevice::authorizationStatusForMediaType(MediaType::Video), c.after) << c.what;
    // A request counts even when the status was settled beforehand and there is nothing to ask.
    EXPECT_EQ(CameraSystem::shared().accessRequests(), 1);
    // Without permission no camera opens.
    int error = 0;
    auto input = camera::DeviceInput::deviceInputWithDevice(
        CaptureDevice::defaultDeviceWithMediaType(MediaType::Video), &error);
    // An input must exist exactly when the final status is Authorized, so NotDetermined is refused
    // just like Denied and Restricted.
    EXPECT_EQ(input != nullptr, c.after == AuthorizationStatus::Authorized) << c.what;
    if (!input) {
        EXPECT_EQ(error, camera::kErrorApplicationIsNotAuthorizedToUseDevice);
    }
}

// In the settled cases the scripted answer contradicts the expected outcome, for example "denied"
// with an answer of "authorized". If the platform consulted the answer there, the status would
// change and the case would fail.
INSTANTIATE_TEST_SUITE_P(
    Answers, CameraPermission,
    ::testing::Values(PermissionCase{"granted at the prompt", "notDetermined", "authorized",
                                     AuthorizationStatus::Authorized, true, 0.75},
                      PermissionCase{"refused at the prompt", "notDetermined", "denied",
                                     AuthorizationStatus::Denied, false, 0.75},
                      PermissionCase{"never answered", "notDetermined", "none",
                                     AuthorizationStatus::NotDetermined, std::nullopt, 0},
                      PermissionCase{"denied before", "denied", "authorized",
                                     AuthorizationStatus::Denied, false, 0},
                      PermissionCase{"restricted", "restricted", "authorized",
                                     AuthorizationStatus::Restricted, false, 0},
                      PermissionCase{"allowed before", "authorized", "denied",
                                     AuthorizationStatus::Authorized, true, 0}),
    [](const auto& info) {
        // Spaces become underscores, as in "granted_at_the_prompt". The cast matters because
        // isalnum is undefined for negative char values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- frames -------------------------------------------------------------------------------------

struct RateCase {
    const char* what;
    camera::SessionPreset preset;
    double frameDuration;  // 0: the default
    int width, height;
    // Frames per second the case must yield; the expected count and the expected time of each
    // frame both come from it.
    size_t perSecond;
};

class FrameRates : public CameraTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRates, FramesArriveAtTheirRateOnTheOutputsQueue) {
    const RateCase& c = GetParam();
    allow();
    auto back = CaptureDevice::defaultDeviceWithMediaType(MediaType::Video);
    // A duration of 0 skips this block, so the medium case checks the rate a camera has without
    // being configured.
    if (c.frameDuration > 0) {
        ASSERT_TRUE(back->lockForConfiguration());
        // Setting the shortest and the longest duration to the same value pins the rate: 1/15 s
        // for both gives a steady 15 frames a second.
        ASSERT_TRUE(back->setActiveVideoMinFrameDuration(c.frameDuration));
        ASSERT_TRUE(back->setActiveVideoMaxFrameDuration(c.frameDuration));
        back->unlockForConfiguration();
    }
    auto session = start(back, c.preset);
    // Nothing advances the clock between the start and this line, so frame times can be measured
    // from here.
    const double t0 = os::Clock::shared().now();
    EXPECT_TRUE(session->isRunning());
    os::RunLoop::main().runFor(2);
    auto taken = frames->taken();
    // At 30 a second, 2 s hold 60 frames, but the last is due right at the end of the run, so 59
    // is accepted as well.
    ASSERT_GE(taken.size(), 2 * c.perSecond - 1) << c.what;
    EXPECT_LE(taken.size(), 2 * c.perSecond) << c.what;
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].width, c.width);
        EXPECT_EQ(taken[i].height, c.height);
        EXPECT_EQ(taken[i].format, camera::kPixelFormat32BGRA);
        EXPECT_FALSE(taken[i].onMain) << "frames come on the output's serial queue";
        // The first frame comes one period after the start, not at once: at 30 a second, frame 0
        // is due at 1/30 s and frame 29 at 1 s.
        EXPECT_NEAR(taken[i].time - t0, double(i + 1) / double(c.perSecond), 1e-4) << i;
    }
    EXPECT_EQ(video->framesDelivered(), taken.size());
    session->stopRunning();
    // Running on for another second is what would expose a frame timer that outlived the stop.
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(frames->taken().size(), taken.size()) << "no frame after the stop";
    EXPECT_FALSE(session->isRunning());
}

// The expected sizes belong to the preset and the rate to the duration, so the two settings are
// varied together but checked apart.
INSTANTIATE_TEST_SUITE_P(
    Presets, FrameRates,
    ::testing::Values(
        RateCase{"medium", camera::SessionPreset::Medium, 0, 480, 360, 30},
        RateCase{"hd 30", camera::SessionPreset::Preset1280x720, 1.0 / 30, 1280, 720, 30},
        RateCase{"low 15", camera::SessionPreset::Low, 1.0 / 15, 192, 144, 15},
        RateCase{"vga 60", camera::SessionPreset::Preset640x480, 1.0 / 60, 640, 480, 60}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(CameraTest, ASessionTakesOneInputAndOneOutputOfEachKind) {
    allow();
    auto session = CaptureSession::create();
    auto back =
        camera::DeviceInput::deviceInputWithDevice(find(DeviceType::WideAngle, Position::Back));
    auto front =
        camera::DeviceInput::deviceInputWithDevice(find(DeviceType::WideAngle, Position::Front));
    ASSERT_TRUE(back && front);
    session->addInput(back);
    // The front camera is usable in itself; it is refused because the back one holds the session's
    // single input place.
    EXPECT_FALSE(session->canAddInput(front));
    auto first = camera::VideoDataOutput::create();
    session->addOutput(first);
    EXPECT_FALSE(session->canAddOutput(camera::VideoDataOutput::create()));
    EXPECT_FALSE(session->canAddOutput(camera::DepthDataOutput::create()))
        << "depth needs a camera with a depth sensor";
    // This output is checked to refuse the bi-planar format, while start() relies on BGRA being
    // accepted.
    EXPECT_FALSE(first->setVideoPixelFormat(camera::kPixelFormat420YpCbCr8BiPlanarVideoRange));
    // Removing the input frees its place, so switching cameras means removing the old one before
    // adding the new.
    session->removeInput(back);
    EXPECT_TRUE(session->canAddInput(front));
}

// ---- configuration ------------------------------------------------------------------------------

TEST_F(CameraTest, SettingsChangeOnlyUnderTheConfigurationLock) {
    allow();
    auto back = find(DeviceType::WideAngle, Position::Back);
    auto front = find(DeviceType::WideAngle, Position::Front);
    // Without the lock a setter returns false instead of throwing, so callers have to look at the
    // result.
    EXPECT_FALSE(back->setExposureMode(camera::ExposureMode::Locked)) << "not locked";
    EXPECT_FALSE(back->setTorchMode(camera::TorchMode::On)) << "not locked";
    EXPECT_FALSE(back->setActiveVideoMinFrameDuration(1.0 / 30)) << "not locked";
    ASSERT_TRUE(back->lockForConfiguration());
    EXPECT_TRUE(back->isLockedForConfiguration());
    EXPECT_TRUE(back->setFocusMode(camera::FocusMode::ContinuousAutoFocus));
    EXPECT_TRUE(back->setWhiteBalanceMode(camera::WhiteBalanceMode::Locked));
    EXPECT_TRUE(back->isLowLightBoostSupported());
    EXPECT_TRUE(back->setAutomaticallyEnablesLowLightBoostWhenAvailable(true));
    // A quarter of the 1/60 s used in the rate tests. The lock is held here, so the refusal comes
    // from the format's limit.
    EXPECT_FALSE(back->setActiveVideoMinFrameDuration(1.0 / 240)) << "faster than the format";
    back->unlockForConfiguration();
    // The lock guards changes, not values: what was set under it stays after the unlock.
    EXPECT_EQ(back->whiteBalanceMode(), camera::WhiteBalanceMode::Locked);
    EXPECT_FALSE(back->isLowLightBoostEnabled()) << "the room is light enough";
    // The boost setting is just a permission. Whether it is active follows the scene, so darkening
    // the room to 0.05 turns it on with no further call on the device and no lock.
    CameraSystem::shared().setBrightness(Position::Back, 0.05);
    EXPECT_TRUE(back->isLowLightBoostEnabled());
    // The front camera has a fixed focus and no boost.
    ASSERT_TRUE(front->lockForConfiguration());
    // Asked under the lock, so these refusals are due to the camera itself and not to a missing
    // lock.
    EXPECT_FALSE(front->isFocusModeSupported(camera::FocusMode::ContinuousAutoFocus));
    EXPECT_FALSE(front->setFocusMode(camera::FocusMode::AutoFocus));
    EXPECT_FALSE(front->setAutomaticallyEnablesLowLightBoostWhenAvailable(true));
    front->unlockForConfiguration();
}

// Needs no session and no frames: the figures are read from the device and follow the scene's
// brightness directly.
TEST_F(CameraTest, ExposureFiguresFollowTheSceneUntilLocked) {
    loadDevice("iphone-8");
    auto back = find(DeviceType::WideAngle, Position::Back);
    EXPECT_FLOAT_EQ(back->lensAperture(), 1.8f);
    CameraSystem::shared().setBrightness(Position::Back, 0.25);
    EXPECT_FLOAT_EQ(back->ISO(), 50.0f);
    EXPECT_NEAR(back->exposureDuration(), 0.0167, 1e-9);
    CameraSystem::shared().setBrightness(Position::Back, 0.05);
    const float darkISO = back->ISO();
    // ISO varies inversely with brightness here: 50 * 0.25 / 0.05 = 250.
    EXPECT_FLOAT_EQ(darkISO, 250.0f) << "five times darker, five times the gain";
    ASSERT_TRUE(back->lockForConfiguration());
    ASSERT_TRUE(back->setExposureMode(camera::ExposureMode::Locked));
    back->unlockForConfiguration();
    // Ten times brighter than the scene at the moment of locking, so an unlocked exposure would
    // clearly move.
    CameraSystem::shared().setBrightness(Position::Back, 0.5);
    EXPECT_FLOAT_EQ(back->ISO(), darkISO) << "a locked exposure keeps its figures";
}

// ---- torch --------------------------------------------------------------------------------------

struct TorchCase {
    const char* profile;
    bool rises;  // frames brighten as the torch goes up
};

// Pairs a working torch with a dead one on the same model, so the difference lies in the wear and
// not in the hardware fitted.
class TorchLight : public CameraTest, public ::testing::WithParamInterface<TorchCase> {};

TEST_P(TorchLight, TurningTheTorchOnRaisesFrameBrightness) {
    const TorchCase& c = GetParam();
    loadDevice(c.profile);
    allow();
    auto back = CaptureDevice::defaultDeviceWithMediaType(MediaType::Video);
    ASSERT_TRUE(back->hasTorch());
    auto session = start(back);
    // Half a second of frames gives a settled reading before the torch is touched; lastLuma()
    // would be -1 without it.
    os::RunLoop::main().runFor(0.5);
    const int dark = frames->lastLuma();
    // 0.25 * 255 is 63.75, and the tolerance of 4 covers rounding along the way to a mean luma.
    EXPECT_NEAR(dark, 0.25 * 255, 4) << "the room's own light";
    const hw::Battery& battery = hw::Device::current().battery();
    // Taken with the session already running, so the camera's own draw cancels out of the later
    // difference.
    const double unlit = battery.drawWatts();
    std::vector<int> lumas;
    for (float level : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        ASSERT_TRUE(back->lockForConfiguration());
        ASSERT_TRUE(back->setTorchModeOnWithLevel(level));
        back->unlockForConfiguration();
        // Both the level and the active flag read as if the torch worked, even when it is dead.
        // What gives it away is the frames and the battery draw.
        EXPECT_FLOAT_EQ(back->torchLevel(), level);
        EXPECT_TRUE(back->isTorchActive());
        // About six frames at the default rate, so the last one recorded was made after the change
        // of level.
        os::RunLoop::main().runFor(0.2);
        lumas.push_back(frames->lastLuma());
    }
    // Measured after the loop, so the torch is at level 1.0. A dead torch must draw nothing extra.
    EXPECT_NEAR(battery.drawWatts() - unlit, c.rises ? 1.0 : 0.0, 1e-9)
        << "a lit torch takes about a watt from the battery";
    for (size_t i = 0; i < lumas.size(); ++i) {
        if (c.rises) {
            // Each step must add more than 10 to the one before, and the first is compared with
            // the unlit reading, so a torch stuck at one brightness fails.
            EXPECT_GT(lumas[i], i == 0 ? dark + 10 : lumas[i - 1] + 10) << "level " << i + 1;
        } else {
            EXPECT_EQ(lumas[i], dark) << "a dead torch gives no light";
        }
    }
    ASSERT_TRUE(back->lockForConfiguration());
    ASSERT_TRUE(back->setTorchMode(camera::TorchMode::Off));
    back->unlockForConfiguration();
    os::RunLoop::main().runFor(0.2);
    // An exact match is fair, because the same scene with the same light gives the same mean luma.
    EXPECT_EQ(frames->lastLuma(), dark) << "off again";
    EXPECT_DOUBLE_EQ(battery.drawWatts(), unlit);
    EXPECT_FALSE(back->isTorchActive());
}

INSTANTIATE_TEST_SUITE_P(Profiles, TorchLight,
                         ::testing::Values(TorchCase{"iphone-8", true},
                                           TorchCase{"iphone-8-worn", false}),
                         [](const auto& info) {
                             std::string name = info.param.profile;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST_F(CameraTest, TorchLevelsOutsideItsRangeAreRefused) {
    auto back = CaptureDevice::defaultDeviceWithMediaType(MediaType::Video);
    int error = 0;
    EXPECT_FALSE(back->setTorchModeOnWithLevel(0.5f, &error));
    // The missing lock is reported even though 0.5 is a valid level.
    EXPECT_EQ(error, camera::kErrorDeviceNotLocked);
    ASSERT_TRUE(back->lockForConfiguration());
    // Zero is refused too: turning the torch off goes through setTorchMode(Off). The NaN must be
    // caught as well, though it compares false with both ends of the range.
    for (float level : {0.0f, -0.1f, 1.01f, std::nanf("")}) {
        EXPECT_FALSE(back->setTorchModeOnWithLevel(level, &error)) << level;
        EXPECT_EQ(error, camera::kErrorInvalidArgument);
    }
    EXPECT_TRUE(back->setTorchModeOnWithLevel(camera::kMaxAvailableTorchLevel, &error));
    // `error` still holds the invalid-argument code from the loop, so reading 0 shows that success
    // resets it.
    EXPECT_EQ(error, 0);
    back->unlockForConfiguration();
    loadDevice("ipad-air-wifi");
    // Loading a profile changes the set of devices, so the camera is looked up again rather than
    // reused.
    back = CaptureDevice::defaultDeviceWithMediaType(MediaType::Video);
    ASSERT_TRUE(back->lockForConfiguration());
    EXPECT_FALSE(back->setTorchModeOnWithLevel(1.0f, &error)) << "no torch on this model";
    EXPECT_FALSE(back->setTorchMode(camera::TorchMode::On));
}

// Each error a capture call gives reads as what it means, with its code.
TEST(CameraErrors, ReadAsWhatTheyMean) {
    struct Case {
        int code;
        const char* text;
    };
    // The last entry is a code with no text of its own; the message must still carry the number so
    // that it can be traced.
    const Case cases[] = {
        {camera::kErrorDeviceNotLocked,
         "The capture device is not locked for configuration (code -11802)"},
        {camera::kErrorInvalidArgument,
         "A value given to the capture device is out of range (code -11801)"},
        {camera::kErrorDeviceIsNotAvailable, "The capture device is not available (code -11800)"},
        {camera::kErrorDeviceNotConnected, "The capture device is not connected (code -11814)"},
        {camera::kErrorApplicationIsNotAuthorizedToUseDevice,
         "The app is not allowed to use the camera (code -11852)"},
        {-1, "An unknown capture error occurred (code -1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(camera::errorDescription(c.code), c.text) << c.code;
}

// ---- faces --------------------------------------------------------------------------------------

struct FaceCase {
    const char* what;
    // Names the part to break, which lets one body cover the healthy camera and the dead one.
    const char* deadPart;  // "" for a healthy device
    size_t faceReports;    // reports that hold the face, in 1 s
};

class FaceMetadata : public CameraTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceMetadata, AScriptedFaceIsReportedWithItsNormalisedBounds) {
    const FaceCase& c = GetParam();
    allow();
    if (*c.deadPart) {
        hw::Fault dead;
        dead.dead = true;
        device().setFault(c.deadPart, dead);
    }
    // Left, top, width and height as shares of the frame, so the expected bounds don't depend on
    // the 1280x720 preset.
    CameraSystem::shared().setFace(Position::Front, hw::Profile::CameraFace{0.3, 0.25, 0.4, 0.5});
    auto session = CaptureSession::create();
    session->setSessionPreset(camera::SessionPreset::Preset1280x720);
    session->addInput(
        camera::DeviceInput::deviceInputWithDevice(find(DeviceType::WideAngle, Position::Front)));
    auto metadata = camera::MetadataOutput::create();
    EXPECT_TRUE(metadata->availableMetadataObjectTypes().empty()) << "not in a session yet";
    // Types can be chosen only once the output is in a session, since the set on offer is empty
    // until then. The order is addOutput first, then setMetadataObjectTypes.
    EXPECT_FALSE(metadata->setMetadataObjectTypes({camera::kMetadataObjectTypeFace}));
    session->addOutput(metadata);
    ASSERT_EQ(metadata->availableMetadataObjectTypes(),
              std::vector<std::string>{camera::kMetadataObjectTypeFace});
    EXPECT_FALSE(metadata->setMetadataObjectTypes({"barcode"}));
    ASSERT_TRUE(metadata->setMetadataObjectTypes({camera::kMetadataObjectTypeFace}));
    auto faces = std::make_shared<camtest::FaceRecorder>();
    // A delegate with a null queue is accepted but gets nothing, and the run below proves it
    // before a real queue is set.
    metadata->setMetadataObjectsDelegate_queue(faces, nullptr);
    session->startRunning();
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(faces->reports.empty()) << "no queue, no reports";
    metadata->setMetadataObjectsDelegate_queue(
        faces, std::shared_ptr<os::Queue>(&os::Queue::main(), [](os::Queue*) {}));
    os::RunLoop::main().runFor(1);
    // Locked after the run, not before: the reports arrive on this very thread while the loop
    // runs, and the delegate takes the same mutex.
    std::lock_guard lock(faces->mutex);
    ASSERT_GE(faces->reports.size(), c.faceReports) << c.what;
    // Reports come at the frame rate, so 1 s gives 29 or 30, the last being due at the edge of the
    // run. For the dead camera the bounds are 0 and 1.
    EXPECT_LE(faces->reports.size(), c.faceReports + 1) << c.what;
    EXPECT_TRUE(faces->onMain);
    for (const auto& report : faces->reports) {
        ASSERT_EQ(report.size(), 1u) << c.what;
        EXPECT_EQ(report[0].type, "face");
        EXPECT_DOUBLE_EQ(report[0].x, 0.3);
        EXPECT_DOUBLE_EQ(report[0].y, 0.25);
        EXPECT_DOUBLE_EQ(report[0].width, 0.4);
        EXPECT_DOUBLE_EQ(report[0].height, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, FaceMetadata,
                         ::testing::Values(FaceCase{"healthy", "", 29},
                                           FaceCase{"dead front camera", "frontCamera", 0}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST_F(CameraTest, AFaceThatLeavesIsReportedGoneOnce) {
    allow();
    CameraSystem::shared().setFace(Position::Back, hw::Profile::CameraFace{0.1, 0.1, 0.2, 0.2});
    auto session = start(find(DeviceType::WideAngle, Position::Back));
    // The session is already running, so this also covers adding an output on the fly.
    auto metadata = camera::MetadataOutput::create();
    session->addOutput(metadata);
    ASSERT_TRUE(metadata->setMetadataObjectTypes({camera::kMetadataObjectTypeFace}));
    auto faces = std::make_shared<camtest::FaceRecorder>();
    // A queue other than the main one, which the last check confirms through onMain.
    metadata->setMetadataObjectsDelegate_queue(faces, os::Queue::serial("faces"));
    os::RunLoop::main().runFor(0.5);
    const int withFace = frames->lastLuma();
    CameraSystem::shared().setFace(Position::Back, std::nullopt);
    os::RunLoop::main().runFor(0.5);
    EXPECT_NE(frames->lastLuma(), withFace) << "the face is drawn into the frames";
    std::lock_guard lock(faces->mutex);
    ASSERT_FALSE(faces->reports.empty());
    EXPECT_TRUE(faces->reports.back().empty()) << "the face went";
    // Going from a face to none gives one empty report and then silence, so a client can clear its
    // state without being flooded for the rest of the half second.
    size_t empty = 0;
    for (auto& r : faces->reports) empty += r.empty() ? 1 : 0;
    EXPECT_EQ(empty, 1u);
    EXPECT_FALSE(faces->onMain);
}

TEST_F(CameraTest, ADeadCameraSeesBlack) {
    loadDevice("iphone-15-pro-cracked");
    allow();
    // A broken camera is still listed and can be opened, so clients can't detect the damage from
    // the device list.
    auto tele = find(DeviceType::Telephoto, Position::Back);
    ASSERT_TRUE(tele) << "still fitted";
    auto session = start(tele);
    os::RunLoop::main().runFor(0.5);
    // Exactly 0, not the recorder's -1, so black frames did arrive.
    EXPECT_EQ(frames->lastLuma(), 0);
    // Half a second at 30 a second is 15 frames, less one for the edge of the run.
    EXPECT_GE(frames->taken().size(), 14u) << "the frames still come";
}

TEST_F(CameraTest, TheProfilesSceneTimelinePlaysOnTheClock) {
    allow();
    auto json = device().profile().json;
    // The scene before the first timeline entry; its brightness must hold until second 1.
    json["cameras"]["scenes"] = {{"back", {{"brightness", 0.1}}}};
    json["cameras"]["timeline"] = {
        {{"at", 1}, {"position", "back"}, {"brightness", 0.6}},
        {{"at", 2},
         {"position", "back"},
         {"face", {{"x", 0.4}, {"y", 0.4}, {"width", 0.2}, {"height", 0.2}}}},
        {{"at", 3}, {"position", "back"}, {"face", false}}};
    device().loadProfile(json, "scripted");
    // Repeated because the profile was loaded again since the first call.
    allow();
    auto session = start(find(DeviceType::WideAngle, Position::Back));
    // The runs stop at about 0.9, 1.4, 2.4 and 3.4 s, each on the far side of one more timeline
    // entry and well clear of the next.
    os::RunLoop::main().runFor(0.9);
    EXPECT_NEAR(frames->lastLuma(), 0.1 * 255, 3);
    os::RunLoop::main().runFor(0.5);
    EXPECT_NEAR(frames->lastLuma(), 0.6 * 255, 3);
    // The brightness entry at second 1 must not bring a face with it; that comes at second 2 and
    // goes at second 3.
    EXPECT_FALSE(CameraSystem::shared().scene(Position::Back).face);
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(CameraSystem::shared().scene(Position::Back).face);
    os::RunLoop::main().runFor(1);
    EXPECT_FALSE(CameraSystem::shared().scene(Position::Back).face);
}

// ---- depth --------------------------------------------------------------------------------------

struct DepthCase {
    const char* profile;
    // Shares of 640 * 480 = 307200 points, so 0.005 to 0.015 allows 1536 to 4608 holes, and 0.34
    // to 0.38 allows 104448 to 116736.
    double minHoles, maxHoles;  // share of points without depth
};

class DepthMaps : public CameraTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthMaps, TheDepthOutputDeliversFloat16Maps) {
    const DepthCase& c = GetParam();
    loadDevice(c.profile);
    allow();
    // The face covers the middle half of the picture in both directions, so the map's centre falls
    // on it and the point (5, 5) on the background.
    CameraSystem::shared().setFace(Position::Front, hw::Profile::CameraFace{0.25, 0.25, 0.5, 0.5});
    auto depthCamera = find(DeviceType::FrontDepth, Position::Front);
    ASSERT_TRUE(depthCamera);
    auto session = CaptureSession::create();
    session->setSessionPreset(camera::SessionPreset::Preset1280x720);
    session->addInput(camera::DeviceInput::deviceInputWithDevice(depthCamera));
    auto depth = camera::DepthDataOutput::create();
    // Accepted here because the input is the depth camera; the same output is refused beside a
    // wide-angle one.
    ASSERT_TRUE(session->canAddOutput(depth));
    session->addOutput(depth);
    auto maps = std::make_shared<camtest::DepthRecorder>();
    depth->setDelegate_callbackQueue(maps, os::Queue::serial("depth"));
    depth->setFilteringEnabled(false);
    depth->setAlwaysDiscardsLateDepthData(true);
    // The last 16-bit depth format of the active one, as a depth client picks it.
    std::optional<camera::Format> chosen;
    for (const auto& f : depthCamera->activeFormat().supportedDepthDataFormats)
        if (f.mediaSubType == camera::kPixelFormatDepthFloat16 && f.width > 0) chosen = f;
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(depthCamera->lockForConfiguration());
    // The depth format is a device setting like the others, so it is set under the lock, and here
    // before the session starts.
    ASSERT_TRUE(depthCamera->setActiveDepthDataFormat(*chosen));
    depthCamera->unlockForConfiguration();
    session->startRunning();
    os::RunLoop::main().runFor(0.5);
    // Maps arrive on the "depth" queue, so the recorder is locked for as long as its contents are
    // read.
    std::lock_guard lock(maps->mutex);
    ASSERT_GE(maps->maps.size(), 14u);
    EXPECT_EQ(depth->framesDelivered(), maps->maps.size());
    const auto& m = maps->maps.back();
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 480);
    EXPECT_EQ(m.type, camera::kPixelFormatDepthFloat16);
    const double holes = double(m.nan) / (640.0 * 480.0);
    EXPECT_GE(holes, c.minHoles) << c.profile;
    EXPECT_LE(holes, c.maxHoles) << c.profile;
    // Distances are checked just for the healthy sensor. With about a third of the points missing,
    // a sampled point could be NaN, and a NaN fails EXPECT_NEAR.
    if (c.maxHoles < 0.1) {
        EXPECT_NEAR(m.center, 0.35, 0.01) << "the face is near";
        EXPECT_NEAR(m.corner, 1.2, 0.01) << "the room behind it";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, DepthMaps,
                         ::testing::Values(DepthCase{"iphone-15-pro", 0.005, 0.015},
                                           DepthCase{"iphone-15-pro-cracked", 0.34, 0.38}),
                         [](const auto& info) {
                             std::string name = info.param.profile;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST_F(CameraTest, Float16RoundTrips) {
    // Includes the edges of the format: 65504 is the largest finite half, 6.0e-5 lies just below
    // the smallest normal one, and 1e-7 is near the smallest subnormal step of about 6e-8.
    for (float v : {0.0f, 0.35f, 1.2f, 1.0f, -2.5f, 65504.0f, 6.0e-5f, 1e-7f}) {
        const float back = camera::halfToFloat(camera::floatToHalf(v));
        // A half keeps 10 fraction bits, so rounding costs at most about 0.05% and the relative
        // part covers it. The fixed 1e-7 covers subnormals: 1e-7 comes back as about 1.19e-7.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-3 + 1e-7) << v;
    }
    EXPECT_TRUE(std::isnan(camera::halfToFloat(camera::floatToHalf(std::nanf("")))));
    // Beyond 65504 the value must overflow to infinity rather than wrap round to some finite
    // number.
    EXPECT_TRUE(std::isinf(camera::halfToFloat(camera::floatToHalf(1e6f))));
    // Pins the bit layout, which a round trip alone can't do: 0x3C00 is exponent 15 with no
    // fraction, and 0xC000 is the sign bit with exponent 16.
    EXPECT_EQ(camera::floatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(camera::floatToHalf(-2.0f), 0xC000);
}

// ---- preview ------------------------------------------------------------------------------------

TEST_F(CameraTest, ThePreviewLayerShowsTheLatestFrame) {
    allow();
    CameraSystem::shared().setBrightness(Position::Back, 0.5);
    auto session = start(find(DeviceType::WideAngle, Position::Back));
    auto layer = camera::VideoPreviewLayer::layerWithSession(session);
    layer->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    layer->setBounds({0, 0, 100, 100});
    auto draw = [&] {
        // A fresh context for each draw, so pixels from an earlier frame can't pass for the
        // current one.
        gfx::Context ctx({100, 100}, 1, true);
        layer->renderContent(ctx);
        return ctx.takeImage();
    };
    // The session is running, but the clock hasn't moved since it started, so no frame is due yet.
    EXPECT_EQ(draw().pixel(50, 50).r, 0) << "nothing before the first frame";
    os::RunLoop::main().runFor(0.1);
    // Colour channels run from 0 to 1 here, so a scene brightness of 0.5 reads back as 0.5.
    EXPECT_NEAR(draw().pixel(50, 50).r, 0.5, 0.01);
    // Drops the test's reference while the layer lives on. The layer must neither keep the session
    // alive nor go on showing its last frame.
    session.reset();
    EXPECT_EQ(draw().pixel(50, 50).r, 0) << "a session gone shows nothing";
}

}  // namespace
