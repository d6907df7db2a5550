// The Face ID depth-camera screen with a person who holds the phone before their face: a healthy
// depth camera passes alone and in a one-tap run; a dead or noisy one fails with "no valid face
// depth", a model without one with "no hardware"; nobody before the camera fails; closing stops
// the camera, and a camera answer that comes after the close starts nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "ScreenTest.h"
#include "camera/CameraSystem.h"
#include "camera/PixelBuffer.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/biometrics/FaceIDTestViewController.h"
#include "os/SystemLog.h"
#include "simuser/skills/MotionSkills.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using kvtest::Seen;

class FaceIDScreenTest : public kvtest::ScreenTest {
  protected:
    void use(const std::string& profile) {
        prepare(profile);
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
    }
    std::shared_ptr<FaceIDTestViewController> openFaceID(bool oneTap = false) {
        auto screen = std::make_shared<FaceIDTestViewController>();
        open(screen, CheckTypeFaceID, oneTap);
        return screen;
    }
    std::string failureText(const TestViewController& screen) const {
        auto it = screen.stringDict().find(kTestStringFailedMessage);
        return it == screen.stringDict().end() ? "" : it->second;
    }
};

TEST_F(FaceIDScreenTest, OnlyAWorkingDepthCameraSeesTheFace) {
    struct Case {
        const char* name;
        const char* profile;
        double noise;  // -1: healthy; 100+: dead
        bool acts;
        bool oneTap;
        Seen expected;
        const char* reason;
    };
    const Case cases[] = {
        {"healthy, alone", "iphone-15-pro", -1, true, false, Seen::Passed, nullptr},
        {"healthy, one-tap", "iphone-15-pro", -1, true, true, Seen::Passed, nullptr},
        {"dead depth camera", "iphone-15-pro", 100, true, false, Seen::Failed,
         "LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_ERROR"},
        {"holes in the depth map", "iphone-15-pro", 35, true, false, Seen::Failed,
         "LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_ERROR"},
        {"no depth camera on the model", "iphone-8", -1, true, false, Seen::Failed,
         "LOCALIZE_FACEID_FAILED_NO_HARDWARE_ID"},
        {"nobody before the camera", "iphone-15-pro", -1, false, true, Seen::Failed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.profile);
        if (c.noise >= 100) {
            hw::Fault dead;
            dead.dead = true;
            device().setFault("faceID", dead);
        } else if (c.noise > 0) {
            hw::Fault holes;
            holes.noise = c.noise;
            device().setFault("faceID", holes);
        }
        auto screen = openFaceID(c.oneTap);
        simuser::FaceSkill facing;
        EXPECT_EQ(follow(*screen, c.acts ? &facing : nullptr, 12), c.expected);
        if (c.reason) {
            EXPECT_EQ(failureText(*screen), CustomUtil::langStr(c.reason));
        }
        EXPECT_FALSE(screen->isCapturing());
    }
}

TEST_F(FaceIDScreenTest, MissingDepthIsCountedOnTheFiveTimesGridOfTheFaceBox) {
    constexpr int w = 40, h = 30;
    std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 2));
    const auto put = [&](int r, int c, float v) {
        const uint16_t half = camera::floatToHalf(v);
        std::memcpy(bytes.data() + (r * w + c) * 2, &half, 2);
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) put(r, c, 0.4f);
    // Inside the box (rows 0-14, columns 0-19: 3 x 4 grid points), 2 of 12 missing: 16.7 %.
    put(0, 0, std::numeric_limits<float>::quiet_NaN());
    put(5, 5, std::numeric_limits<float>::quiet_NaN());
    const camera::PixelBuffer map(w, h, camera::kPixelFormatDepthFloat16, w * 2, bytes);
    auto stats = FaceIDTestViewController::examineDepth(map, {0, 0, 0.5, 0.5});
    EXPECT_EQ(stats.pointsOnFace, 12);
    EXPECT_EQ(stats.nanOnFace, 2);
    EXPECT_TRUE(stats.valid());
    EXPECT_EQ(stats.points, 48);
    EXPECT_EQ(stats.nan, 2);
    // A third hole: 25 %, no longer valid.
    put(10, 10, std::numeric_limits<float>::quiet_NaN());
    const camera::PixelBuffer worse(w, h, camera::kPixelFormatDepthFloat16, w * 2, bytes);
    EXPECT_FALSE(FaceIDTestViewController::examineDepth(worse, {0, 0, 0.5, 0.5}).valid());
    // No face box, or one too thin for a grid point: never valid.
    EXPECT_FALSE(FaceIDTestViewController::examineDepth(map, {}).valid());
    EXPECT_FALSE(FaceIDTestViewController::examineDepth(map, {0.5, 0.5, 0.001, 0.001}).valid());
}

TEST_F(FaceIDScreenTest, ClosingStopsTheCameraAndALateCameraAnswerStartsNothing) {
    use("iphone-15-pro");
    auto screen = openFaceID();
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(screen->isCapturing());
    screen->closePressed();
    EXPECT_FALSE(screen->isCapturing());
    os::RunLoop::main().runFor(8);
    EXPECT_TRUE(flow->reports.empty());

    prepare("iphone-15-pro");
    auto& cameras = camera::CameraSystem::shared();
    cameras.setAuthorizationStatus(camera::AuthorizationStatus::NotDetermined);
    cameras.setAuthorizationAnswer(std::nullopt);
    auto waiting = openFaceID();
    os::RunLoop::main().runFor(1);
    waiting->closePressed();
    ASSERT_TRUE(tester->isCameraPromptShowing());
    tester->answerCameraPrompt(true);
    os::RunLoop::main().runFor(3);
    EXPECT_FALSE(waiting->isCapturing());
    EXPECT_EQ(waiting->depthDataCount(), 0u);
    EXPECT_TRUE(flow->reports.empty());
}

// An administrator sees the depth picture with the face framed on it and the frame's figures,
// refreshed with every depth frame; anyone else sees neither. The first video frame's pixel format
// goes to the console once.
TEST_F(FaceIDScreenTest, AnAdministratorSeesEveryDepthFrameAndItsFigures) {
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "user");
        use("iphone-15-pro");
        CustomSetting::sharedInstance().setIsAdministrator(administrator);
        os::SystemLog::shared().startCapture();
        auto screen = openFaceID();
        // The person faces the camera once the hint asks (read when it has faded in).
        ASSERT_TRUE(tester->waitUntil(
            [&] { return person->showing("LOCALIZE_FACEID_DEPTH_CAMERA_HINT"); }, 10));
        simuser::FaceSkill facing;
        facing.answer(*person);
        os::RunLoop::main().runFor(0.5);  // the camera runs; the test passes a second later
        const auto& depth = *screen->depthImageView();
        const auto& square = *screen->faceSquareViewOnDepth();
        EXPECT_EQ(tester->isVisible(depth), administrator);
        EXPECT_EQ(tester->isVisible(*screen->depthInfoTextView()), administrator);
        EXPECT_EQ(tester->isVisible(*screen->faceSquareView()), administrator);
        EXPECT_EQ(tester->isVisible(square), administrator);
        if (administrator) {
            // The face's frame lies on the depth picture.
            EXPECT_TRUE(depth.bounds().contains(square.frame()));
            EXPECT_GT(square.frame().width(), 0);
            // A grey picture of the whole map.
            const gfx::Image picture = depth.image();
            ASSERT_FALSE(picture.isNull());
            const gfx::Color middle =
                picture.pixel(picture.pixelWidth() / 2, picture.pixelHeight() / 2);
            EXPECT_NEAR(middle.r, middle.g, 0.01);
            EXPECT_NEAR(middle.g, middle.b, 0.01);
            EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->depthInfoTextView(), "the figures"));
            shoot("faceid_administrator");
            // The figures of the latest frame, refreshed at each frame, not each half second.
            for (int look = 0; look < 4; ++look) {
                os::RunLoop::main().runFor(0.1);
                const std::string text = screen->depthInfoTextView()->text();
                for (const char* line : {"P1: ", "\nP2: ", "\nP3: ", "\nP4: ", "\nNan Depth: "})
                    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
                const std::string count = "Count Of Depth Data: ";
                const size_t at = text.find(count);
                ASSERT_NE(at, std::string::npos);
                const uint64_t shown = std::stoull(text.substr(at + count.size()));
                EXPECT_LE(screen->depthDataCount() - shown, 2u);
            }
        }
        screen->closePressed();
        const auto lines = os::SystemLog::shared().stopCapture();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Capture pixel format=RGB32"), 1);
    }
}

// When the depth camera gives no valid depth, an administrator is asked: failing as anyone's test
// would, or staying on the screen, which then waits for the close button with no countdown.
TEST_F(FaceIDScreenTest, AnAdministratorChoosesWhatAFailureDoes) {
    for (const char* choice : {"Failed As Normal Procedure", "Ignore Failure"}) {
        SCOPED_TRACE(choice);
        use("iphone-15-pro");
        CustomSetting::sharedInstance().setIsAdministrator(true);
        hw::Fault dead;
        dead.dead = true;
        device().setFault("faceID", dead);
        auto screen = openFaceID();
        simuser::FaceSkill facing;
        for (int i = 0; i < 40 && !tester->isAlertShowing(); ++i) {
            facing.answer(*person);
            os::RunLoop::main().runFor(0.25);
        }
        ASSERT_TRUE(tester->isAlertShowing());
        EXPECT_EQ(tester->alertMessage(), "Special treatment for admin.");
        EXPECT_EQ(tester->alertActionTitles(),
                  (std::vector<std::string>{"Failed As Normal Procedure", "Ignore Failure"}));
        EXPECT_FALSE(screen->hasEnded());
        os::RunLoop::main().runFor(10);  // the countdown stopped when the question came
        EXPECT_FALSE(screen->hasEnded());
        ASSERT_TRUE(tester->tapAlertAction(choice));
        os::RunLoop::main().runFor(1);
        if (choice == std::string("Ignore Failure")) {
            EXPECT_FALSE(screen->hasEnded());
            EXPECT_FALSE(tester->isVisible(*screen->faceImageView()));
            os::RunLoop::main().runFor(5);  // past where any countdown would have ended it
            EXPECT_FALSE(screen->hasEnded());
            EXPECT_TRUE(flow->reports.empty());
            screen->closePressed();
            os::RunLoop::main().runFor(1);
            EXPECT_TRUE(flow->reports.empty());
            continue;
        }
        EXPECT_TRUE(screen->isFailed());
        EXPECT_EQ(failureText(*screen),
                  CustomUtil::langStr("LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_ERROR"));
    }
}

TEST_F(FaceIDScreenTest, ScreenMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        use(profile);
        auto screen = openFaceID();
        simuser::FaceSkill facing;
        facing.answer(*person);
        os::RunLoop::main().runFor(1.2);
        if (std::string(profile) == "iphone-15-pro") {
            // The outline to put the face in, over the camera's picture.
            EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->faceImageView(), "the face outline"));
        } else {
            // A tablet without the depth camera says so.
            const auto said = tester->findByText(
                CustomUtil::langStr("LOCALIZE_FACEID_FAILED_NO_HARDWARE_ID"), false);
            ASSERT_TRUE(said);
            EXPECT_TRUE(kvtest::seenWhole(*tester, *said, "the failure"));
        }
        shoot(std::string("faceid_") + profile);
    }
}

}  // namespace
