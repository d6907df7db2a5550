// Face Recognition and the LiDAR scanner ask for the camera as the camera screens do: allowed at
// the prompt, the test goes on; refused there, the screen closes without a score and counts the
// camera as refused, with no alert of its own; refused before, an alert tells why.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ScreenTest.h"
#include "camera/CameraSystem.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "hwtests/biometrics/FaceIDTestViewController.h"
#include "hwtests/depth/LidarTestViewController.h"

namespace {

// Two tables drive one loop, so both screens meet the three camera answers: six runs, each on a
// newly prepared phone. A screen row builds its controller and tells whether it is filming; a case
// row gives the access status beforehand, the answer at the prompt and the three outcomes
// expected. The status is set before the screen opens, and the outcomes are read only after the
// prompt is answered and the run loop has turned.
class DepthCameraPermissionTest : public kvtest::ScreenTest {};

TEST_F(DepthCameraPermissionTest, EachScreenFollowsTheCameraAnswer) {
    struct Screen {
        const char* name;
        CheckType type;
        std::function<std::shared_ptr<TestViewController>()> make;
        // Casts without a check to the type its own row's make builds, so the two must name the
        // same class.
        std::function<bool(const TestViewController&)> filming;
    };
    const Screen screens[] = {
        {"Face Recognition", CheckTypeFaceID,
         [] { return std::make_shared<FaceIDTestViewController>(); },
         [](const TestViewController& s) {
             return static_cast<const FaceIDTestViewController&>(s).isCapturing();
         }},
        {"LiDAR", CheckTypeLidar, [] { return std::make_shared<LidarTestViewController>(); },
         [](const TestViewController& s) {
             return static_cast<const LidarTestViewController&>(s).isSessionRunning();
         }},
    };
    struct Case {
        const char* name;
        camera::AuthorizationStatus before;
        // Read only when before is NotDetermined; the Denied row never reaches a prompt.
        bool allows;  // at the prompt
        bool filming, refused, alert;
    };
    const Case cases[] = {
        {"allowed at the prompt", camera::AuthorizationStatus::NotDetermined, true, true, false,
         false},
        {"refused at the prompt", camera::AuthorizationStatus::NotDetermined, false, false, true,
         false},
        {"refused before", camera::AuthorizationStatus::Denied, false, false, true, true},
    };
    const std::string deniedTitle =
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE");
    for (const Screen& s : screens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ", " + c.name);
            prepare("iphone-15-pro");
            auto& cameras = camera::CameraSystem::shared();
            cameras.setAuthorizationStatus(c.before);
            // With no answer preset the prompt stays up until answerCameraPrompt below.
            cameras.setAuthorizationAnswer(std::nullopt);
            auto screen = s.make();
            open(screen, s.type, false);
            if (c.before == camera::AuthorizationStatus::NotDetermined) {
                // Polls up to 30 times 0.1 s, 3 s in all, and stops once the prompt shows; if it
                // never does, the assertion ends the remaining combinations too.
                for (int i = 0; i < 30 && !tester->isCameraPromptShowing(); ++i)
                    os::RunLoop::main().runFor(0.1);
                ASSERT_TRUE(tester->isCameraPromptShowing());
                tester->answerCameraPrompt(c.allows);
            }
            os::RunLoop::main().runFor(2);
            EXPECT_EQ(s.filming(*screen), c.filming);
            EXPECT_EQ(!screen->refusalReason().empty(), c.refused);
            EXPECT_EQ(tester->alertTitle() == deniedTitle, c.alert);
            // Holds for the allowed case too: two seconds in, the test has not reported yet.
            EXPECT_TRUE(flow->reports.empty());
            // True only for a refusal at the prompt; with access refused before, dismissal is not
            // checked.
            if (c.refused && !c.alert) {
                EXPECT_FALSE(flow->presentedViewController()) << "the screen is dismissed";
            }
        }
    }
}

}  // namespace
