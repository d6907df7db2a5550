// The camera screens opened alone: the preview shows the chosen camera's scene with its figures
// (pictured on a phone and a tablet), the answers end the test, the flashlight tests measure the
// torch through the back camera, and the professional levels follow their rule.
#include <algorithm>

#include "HwCamerasTest.h"
#include "camera/CameraSystem.h"
#include "camera/CaptureDevice.h"
#include "camera/PreviewLayer.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "framework/sampling/TorchCamera.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/camera/CameraTestViewController.h"
#include "hwtests/camera/FaceDetectTestViewController.h"
#include "hwtests/camera/FlashlightProTestViewController.h"
#include "hwtests/camera/FlashlightTestViewController.h"
#include "os/RunLoop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using hwcamtest::HwCamerasTest;

// The mean brightness (0 ... 255) of the window's pixels inside `view`.
double meanLuma(const ui::Tester& tester, const ui::View& view) {
    const gfx::Image shot = tester.screenshot();
    const gfx::Rect r = view.convertRect(view.bounds(), tester.window());
    double sum = 0;
    int n = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            const gfx::Color c =
                shot.pixel(static_cast<int>((r.minX() + r.width() * i / 10) * shot.scale()),
                           static_cast<int>((r.minY() + r.height() * j / 10) * shot.scale()));
            sum += 255 * (0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
            ++n;
        }
    return sum / n;
}

struct PreviewCase {
    const char* profile;
    CheckType type;
    const char* shot;
    const char* cameraName;
    const char* iso;
    const char* aperture;
};

class CameraPreviewTest : public HwCamerasTest, public testing::WithParamInterface<PreviewCase> {};

// The preview shows the scene of the camera asked for, with its ISO, aperture and exposure; a
// person who sees it answers Yes and the test passes.
TEST_P(CameraPreviewTest, ThePreviewShowsTheSceneAndYesPasses) {
    const PreviewCase& c = GetParam();
    auto screen = presentSingle(
        c.profile,
        CameraTestViewController::initWithCameraType(TestUtil::cameraTypeFromCheckType(c.type)),
        c.type);
    ui::Tester tester(window);
    tester.wait(1.0);
    ASSERT_TRUE(screen->isCapturing());
    EXPECT_EQ(screen->msgTitle()->text(), c.cameraName);
    EXPECT_GT(meanLuma(tester, *screen->cameraView()), 30) << "the room, not black";
    EXPECT_EQ(screen->isoLabel()->text(), c.iso);
    EXPECT_EQ(screen->apertureLabel()->text(), c.aperture);
    EXPECT_EQ(screen->exposureLabel()->text(), "17 ms");
    writeShot(tester, c.shot);
    auto user = person(tester);
    follow(user, tester, 4);
    tester.wait(1);
    EXPECT_FALSE(screen->isCapturing());
    ASSERT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CameraPreviewTest,
    testing::Values(PreviewCase{"iphone-15-pro", CheckTypeCameraBack, "camera-preview-phone.png",
                                "Rear Camera", "50.0", "1.78"},
                    PreviewCase{"ipad-air-wifi", CheckTypeCameraFront, "camera-preview-tablet.png",
                                "Front Camera", "40.0", "2.40"}),
    [](const testing::TestParamInfo<PreviewCase>& info) {
        return std::string(info.param.type == CheckTypeCameraBack ? "Phone" : "Tablet");
    });

// The countdown shows 10 s after the capture began; unanswered, the test fails 10 s later, and No
// takes the preview away before the failure view.
TEST_F(HwCamerasTest, CameraCountdownAndNo) {
    auto screen = presentSingle("iphone-15-pro",
                                CameraTestViewController::initWithCameraType(CameraTypeFrontWide),
                                CheckTypeCameraFront);
    os::RunLoop::main().runFor(8.8);
    EXPECT_FALSE(screen->countdownLabel() && screen->countdownLabel()->superview());
    os::RunLoop::main().runFor(1.0);
    ASSERT_TRUE(screen->countdownLabel());
    EXPECT_TRUE(screen->countdownLabel()->superview());
    os::RunLoop::main().runFor(10.5);
    EXPECT_TRUE(screen->isFailed());
    EXPECT_FALSE(screen->isCapturing());

    auto second = presentSingle("iphone-15-pro",
                                CameraTestViewController::initWithCameraType(CameraTypeBackWide),
                                CheckTypeCameraBack);
    ui::Tester tester(window);
    tester.wait(0.5);
    tester.tap(*second->noBtn());
    tester.wait(0.2);
    EXPECT_TRUE(second->isFailed());
    EXPECT_FALSE(second->cameraView()->superview());
}

// A camera type the device lacks films nothing, and neither does another camera in its place.
TEST_F(HwCamerasTest, AMissingCameraIsNotAvailable) {
    for (CameraType type : {CameraTypeOther, CameraTypeBackTelephoto}) {
        SCOPED_TRACE(type);
        auto screen = presentSingle("iphone-8", CameraTestViewController::initWithCameraType(type),
                                    CheckTypeCameraBackTelephoto);
        ui::Tester tester(window);
        tester.wait(1);
        EXPECT_FALSE(screen->isCapturing());
        EXPECT_EQ(tester.alertMessage(), "This device has no such camera.");
        tester.tapAlertAction("Understand");
        tester.wait(1);
        EXPECT_TRUE(flow->scores.empty()) << "no score for what was not tested";
    }
    auto face = presentSingle("ipod-touch-7", std::make_shared<FaceDetectTestViewController>(),
                              CheckTypeBackFace);
    ui::Tester tester(window);
    tester.wait(1);
    EXPECT_TRUE(face->isCapturing()) << "the iPod has a back camera";
}

// Faces before the settling time ends are ignored; the next one passes, once.
TEST_F(HwCamerasTest, AFacePassesOnceAfterTheSettlingTime) {
    auto screen = presentSingle("iphone-15-pro", std::make_shared<FaceDetectTestViewController>(),
                                CheckTypeFrontFace);
    ui::Tester tester(window);
    tester.faceFrontCamera(true);
    tester.wait(1.0);
    EXPECT_TRUE(screen->isWaiting());
    EXPECT_TRUE(screen->isCapturing());
    tester.wait(1.0);
    EXPECT_FALSE(screen->isCapturing());
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

struct FlashCase {
    const char* profile;
    bool passes;
};

class FlashlightTest : public HwCamerasTest, public testing::WithParamInterface<FlashCase> {};

// START films the torch switching; DONE reports what was seen: a healthy torch passes, a dead one
// fails. The torch is off at the end.
TEST_P(FlashlightTest, TheBasicTestSeesTheTorch) {
    const FlashCase& c = GetParam();
    auto screen = presentSingle(c.profile, std::make_shared<FlashlightTestViewController>(),
                                CheckTypeFlashlight);
    ui::Tester tester(window);
    auto user = person(tester);
    follow(user, tester, 2);  // START
    tester.wait(4.0);
    EXPECT_EQ(screen->stage(), 1);
    EXPECT_EQ(camera::CameraSystem::shared().torchMode(), camera::TorchMode::Off);
    follow(user, tester, 2);  // DONE
    tester.wait(1.0);
    if (c.passes) {
        EXPECT_GE(screen->passCnt(), 2);
        EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
    } else {
        EXPECT_LT(screen->passCnt(), 2);
        EXPECT_TRUE(screen->isFailed());
        // The camera saw light, but none that followed the burnt-out torch.
        EXPECT_EQ(screen->failureReason(),
                  "The camera saw no change in light when the flashlight switched.");
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, FlashlightTest,
                         testing::Values(FlashCase{"iphone-8", true},
                                         FlashCase{"iphone-8-worn", false}),
                         [](const testing::TestParamInfo<FlashCase>& info) {
                             return std::string(info.param.passes ? "Healthy" : "DeadTorch");
                         });

// The flashlight test asks for the camera as it loads, so the system's prompt is up before START
// can be tapped: allowed, the test measures the torch; refused (now or before the screen showed),
// the settings alert tells why once the screen is up.
TEST_F(HwCamerasTest, TheFlashlightTestAsksForTheCameraBeforeStart) {
    struct Case {
        const char* name;
        camera::AuthorizationStatus before;
        bool allows;
        bool passes;
    };
    const Case cases[] = {
        {"asked and allowed", camera::AuthorizationStatus::NotDetermined, true, true},
        {"asked and refused", camera::AuthorizationStatus::NotDetermined, false, false},
        {"refused before", camera::AuthorizationStatus::Denied, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareSingle("iphone-8", false);
        camera::CameraSystem::shared().setAuthorizationStatus(c.before);
        auto screen = presentPrepared(std::make_shared<FlashlightTestViewController>(),
                                      CheckTypeFlashlight, 0);
        ui::Tester tester(window);
        if (c.before == camera::AuthorizationStatus::NotDetermined) {
            EXPECT_TRUE(tester.isCameraPromptShowing()) << "asked before the screen is up";
            tester.answerCameraPrompt(c.allows);
        }
        // A person quick to tap START after refusing starts nothing.
        if (!c.allows) screen->startPressed();
        tester.wait(1.0);
        if (!c.passes) {
            EXPECT_EQ(tester.alertTitle(),
                      CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE"));
            EXPECT_FALSE(screen->isCapturing());
            EXPECT_EQ(screen->stage(), -1);
            // Either button closes the screen without a score.
            tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_REJECT"));
            tester.wait(1.0);
            EXPECT_TRUE(flow->scores.empty());
            EXPECT_FALSE(screen->isFailed());
            continue;
        }
        auto user = person(tester);
        follow(user, tester, 2);  // START
        tester.wait(4.0);
        follow(user, tester, 2);  // DONE
        tester.wait(1.0);
        EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
    }
}

// The person judges the picture once it has settled: a screen still fading in, or a camera still
// starting after the permission prompt, is no change of the picture. A frozen camera fails, and
// so does one too weak to show the room or the face held before it.
TEST_F(HwCamerasTest, TheCameraTestJudgesThePictureOnceSettled) {
    struct Case {
        const char* name;
        CameraType camera;
        const char* part;
        hw::Fault fault;
        bool passes;
        const char* reason;
    };
    hw::Fault frozen, weak;
    frozen.stuck = true;
    weak.gainDb = -30;
    const Case cases[] = {
        {"healthy front camera", CameraTypeFrontWide, "frontCamera", {}, true, ""},
        {"frozen front camera", CameraTypeFrontWide, "frontCamera", frozen, false,
         "The picture did not change at all while the test ran."},
        {"weak front camera", CameraTypeFrontWide, "frontCamera", weak, false,
         "The picture stayed black."},
        {"weak back camera", CameraTypeBackWide, "backCamera", weak, false,
         "The picture stayed black."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareSingle("iphone-15-pro", false);
        device().setFault(c.part, c.fault);
        const CheckType type =
            c.camera == CameraTypeFrontWide ? CheckTypeCameraFront : CheckTypeCameraBack;
        auto screen =
            presentPrepared(CameraTestViewController::initWithCameraType(c.camera), type, 0);
        ui::Tester tester(window);
        auto user = person(tester);
        follow(user, tester, 24);
        tester.wait(1.0);
        ASSERT_TRUE(screen->hasEnded());
        if (c.passes) {
            EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
            continue;
        }
        EXPECT_TRUE(screen->isFailed());
        const auto& strings = screen->stringDict();
        ASSERT_TRUE(strings.count(kTestStringFailedMessage));
        EXPECT_EQ(strings.at(kTestStringFailedMessage), c.reason);
    }
}

// Closed before START, the test leaves the torch and the camera alone.
TEST_F(HwCamerasTest, AClosedFlashlightTestConfiguresNothing) {
    auto screen = presentSingle("iphone-8", std::make_shared<FlashlightTestViewController>(),
                                CheckTypeFlashlight);
    screen->closePressed();
    screen->startPressed();
    os::RunLoop::main().runFor(5);
    EXPECT_FALSE(screen->isCapturing());
    EXPECT_EQ(camera::CameraSystem::shared().torchMode(), camera::TorchMode::Off);
}

// The level rule of the professional test.
TEST_F(HwCamerasTest, FlashlightProLevelRule) {
    struct Case {
        int k;
        int32_t v, h, level1;
        bool passed;
        int32_t tolerance;
    };
    const Case cases[] = {{0, 10, 0, 0, true, 0},     // the baseline always passes
                          {1, 98, 100, 0, true, 2},   // exactly the tolerance darker still passes
                          {1, 97, 100, 0, false, 2},  // one more fails
                          {2, 149, 149, 0, true, 2},  // below 150 the tolerance is 2
                          {2, 295, 300, 0, true, 6},  // from 300 on it is a fiftieth
                          {3, 90, 90, 90, false, 2},  // level 3 must be brighter than level 1
                          {5, 104, 104, 100, false, 2},  // level 5 only 4 brighter than level 1
                          {5, 105, 104, 100, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.k << " v " << c.v << " h " << c.h);
        const auto judged = FlashlightProTestViewController::judgeLevel(c.k, c.v, c.h, c.level1);
        EXPECT_EQ(judged.passed, c.passed);
        EXPECT_EQ(judged.tolerance, c.tolerance);
    }
}

class FlashlightProTest : public HwCamerasTest, public testing::WithParamInterface<FlashCase> {};

// The professional test steps the torch through its five levels: a healthy torch passes every
// level, a weak one (30 dB down) fails; the exam log always has six entries.
TEST_P(FlashlightProTest, TheLevelsFollowTheTorch) {
    const FlashCase& c = GetParam();
    auto screen = presentSingle(c.profile, std::make_shared<FlashlightProTestViewController>(),
                                CheckTypeFlashlightPro);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.isAlertShowing());
    tester.tapAlertAction("Yes");
    tester.wait(2.0);
    ASSERT_TRUE(screen->isCapturing());
    writeShot(tester, std::string("flashlight-pro-") + c.profile + ".png");
    tester.wait(6.0);
    EXPECT_EQ(screen->brightnessLevelIndex(), 5);
    const bool all = std::all_of(screen->levelResults().begin() + 1, screen->levelResults().end(),
                                 [](bool r) { return r; });
    EXPECT_EQ(all, c.passes);
    const os::Value log = screen->examLog();
    EXPECT_EQ(log["EXAM"], "flashlight");
    ASSERT_EQ(log["DATA"].size(), 6u);
    EXPECT_EQ(log["DATA"][0]["RESULT"], true);
    EXPECT_EQ(log["DATA"][0]["TOLERANCE"], 0);
    EXPECT_DOUBLE_EQ(log["DATA"][5]["LEVEL"].get<double>(), 1.0);
    // The log is sent once, when the last level is judged, whatever the result.
    const auto posts = transport->requestsTo("https://api.test.example/api/kvp_device/log/upload");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_NE(posts[0].body.find("flashlight"), std::string::npos) << posts[0].body;
    EXPECT_EQ(camera::CameraSystem::shared().torchMode(), camera::TorchMode::Off);
    auto user = person(tester);
    follow(user, tester, 2);  // Complete
    tester.wait(1.0);
    if (c.passes) {
        EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
    } else {
        EXPECT_TRUE(screen->isFailed());
        // The failure says which levels the camera did not see the light rise at.
        const auto message = screen->stringDict().find(kTestStringFailedMessage);
        ASSERT_NE(message, screen->stringDict().end());
        EXPECT_NE(message->second.find("did not rise with the flashlight at these levels"),
                  std::string::npos)
            << message->second;
    }
}

// On the aged phone the torch is sound but the back camera films black frames: both flashlight
// screens fail, saying the camera could not watch the torch rather than blaming it.
TEST_F(HwCamerasTest, TheFlashlightScreensSayADeadCameraCouldNotWatchTheTorch) {
    const std::string blind =
        "The back camera could not watch the flashlight: it showed no light at all.";
    {
        SCOPED_TRACE("basic");
        auto screen =
            presentSingle("iphone-15-pro-aged", std::make_shared<FlashlightTestViewController>(),
                          CheckTypeFlashlight);
        ui::Tester tester(window);
        auto user = person(tester);
        follow(user, tester, 2);  // START
        tester.wait(4.0);
        follow(user, tester, 2);  // DONE
        tester.wait(1.0);
        EXPECT_TRUE(screen->isFailed());
        const auto message = screen->stringDict().find(kTestStringFailedMessage);
        ASSERT_NE(message, screen->stringDict().end());
        EXPECT_EQ(message->second, blind);
    }
    {
        SCOPED_TRACE("professional");
        auto screen =
            presentSingle("iphone-15-pro-aged", std::make_shared<FlashlightProTestViewController>(),
                          CheckTypeFlashlightPro);
        ui::Tester tester(window);
        tester.tapAlertAction("Yes");
        tester.wait(8.0);
        EXPECT_EQ(screen->brightnessLevelIndex(), 5);
        const auto message = screen->stringDict().find(kTestStringFailedMessage);
        ASSERT_NE(message, screen->stringDict().end());
        EXPECT_EQ(message->second, blind);
    }
}

// When the last level is judged the screen turns to its results over a quarter of a second: the
// pictogram fades out and the dark background turns white.
TEST_F(HwCamerasTest, TheProfessionalFlashlightFadesIntoItsResults) {
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<FlashlightProTestViewController>(),
                      CheckTypeFlashlightPro);
    ui::Tester tester(window);
    tester.tapAlertAction("Yes");
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return screen->brightnessLevelIndex() == 5 && !screen->isCapturing(); }, 15));
    const auto& pictogram = *screen->pictogram();
    EXPECT_EQ(pictogram.alpha(), 0) << "the model takes the end value at once";
    EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::white());
    os::RunLoop::main().runFor(0.125);
    EXPECT_GT(pictogram.layer().presentationOpacity(), 0.2) << "halfway the pictogram still shows";
    EXPECT_LT(pictogram.layer().presentationOpacity(), 0.8);
    os::RunLoop::main().runFor(0.175);
    EXPECT_EQ(pictogram.layer().presentationOpacity(), 0);
    EXPECT_FALSE(tester.isVisible(pictogram));
}

// An administrator sees the camera's picture in a small preview at the lower left, hidden until a
// one-finger double tap shows it; the choice holds for later screens, and the results take it away.
TEST_F(HwCamerasTest, TheAdministratorsPreviewFollowsTheDoubleTapForTheRestOfTheRun) {
    const auto open = [this] {
        auto screen =
            presentSingle("iphone-15-pro", std::make_shared<FlashlightProTestViewController>(),
                          CheckTypeFlashlightPro);
        ui::Tester tester(window);
        tester.tapAlertAction("Yes");
        tester.wait(2.0);
        return screen;
    };
    CustomSetting::sharedInstance().setIsAdministrator(true);
    auto screen = open();
    ASSERT_TRUE(screen->previewLayer());
    const gfx::Rect frame = screen->previewLayer()->frame();
    EXPECT_DOUBLE_EQ(frame.minX(), 20);
    EXPECT_DOUBLE_EQ(frame.maxY(), screen->view()->bounds().height() - 20);
    EXPECT_DOUBLE_EQ(std::max(frame.width(), frame.height()), 100);
    EXPECT_GT(frame.height(), frame.width()) << "the camera's frames turned upright";
    EXPECT_TRUE(screen->previewLayer()->isHidden());
    ui::Tester(window).doubleTap(*screen->view());
    EXPECT_FALSE(screen->previewLayer()->isHidden());
    EXPECT_TRUE(torchcamera::previewShown());
    ui::Tester(window).wait(6.0);
    EXPECT_FALSE(screen->previewLayer()) << "the results take the preview away";
    screen->closePressed();

    auto again = open();
    ASSERT_TRUE(again->previewLayer());
    EXPECT_FALSE(again->previewLayer()->isHidden()) << "shown, as the last double tap left it";
    again->closePressed();

    CustomSetting::sharedInstance().setIsAdministrator(false);
    auto plain = open();
    EXPECT_FALSE(plain->previewLayer());
}

INSTANTIATE_TEST_SUITE_P(Profiles, FlashlightProTest,
                         testing::Values(FlashCase{"iphone-15-pro", true},
                                         FlashCase{"iphone-15-pro-worn", false}),
                         [](const testing::TestParamInfo<FlashCase>& info) {
                             return std::string(info.param.passes ? "Healthy" : "WeakTorch");
                         });

}  // namespace
