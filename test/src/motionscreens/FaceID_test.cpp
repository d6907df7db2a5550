// The Face ID depth-camera screen with a person who holds the phone before their face: a healthy
// depth camera passes alone and in a one-tap run; a dead or noisy one fails with "no valid face
// depth", a model without one with "no hardware"; nobody before the camera fails; closing stops
// the camera, and a camera answer that comes after the close starts nothing.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ScreenTest.h"
#include "camera/CameraSystem.h"
#include "camera/PixelBuffer.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/biometrics/FaceIDTestViewController.h"
#include "simuser/skills/MotionSkills.h"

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

TEST_F(FaceIDScreenTest, ScreenMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        use(profile);
        openFaceID();
        simuser::FaceSkill facing;
        facing.answer(*person);
        os::RunLoop::main().runFor(1.2);
        shoot(std::string("faceid_") + profile);
    }
}

}  // namespace
