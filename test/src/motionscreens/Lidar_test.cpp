// The depth-scanner screen with a person who sweeps the phone across the room: a working scanner
// passes alone and in a one-tap run once its mesh holds enough vertices after the first 3 s; a
// dead or very weak one fails with "too small a mesh", a model without one with its
// initialisation text; closing pauses the session; a late camera answer starts nothing; only one
// of the pass, the time-out and the countdown reports.
#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Languages.h"
#include "PictureChecks.h"
#include "ScreenTest.h"
#include "ar/WorldTracking.h"
#include "camera/CameraSystem.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/MotionSensors.h"
#include "hwtests/depth/LidarTestViewController.h"
#include "hwtests/motion/CompassTestViewController.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "simuser/skills/MotionSkills.h"
#include "ui/Label.h"

namespace {

using kvtest::Seen;

class LidarScreenTest : public kvtest::ScreenTest {
  protected:
    void use(const std::string& profile) {
        prepare(profile);
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
    }
    std::shared_ptr<LidarTestViewController> openLidar(bool oneTap = false) {
        auto screen = std::make_shared<LidarTestViewController>();
        open(screen, CheckTypeLidar, oneTap);
        return screen;
    }
    std::string failureText(const TestViewController& screen) const {
        auto it = screen.stringDict().find(kTestStringFailedMessage);
        return it == screen.stringDict().end() ? "" : it->second;
    }
};

// The sweep belongs to the scanner's screen: on the next one the person, who still remembers the
// hint, turns the phone no more (a sweep there undid the compass test's full turn).
TEST_F(LidarScreenTest, TheSweepStopsWithItsScreen) {
    use("iphone-15-pro");
    auto screen = openLidar();
    simuser::SweepSkill sweeping;
    ASSERT_EQ(follow(*screen, &sweeping, 20), Seen::Passed);
    // Said once, for all its sweeps.
    EXPECT_EQ(person->journal(),
              std::vector<std::string>{"swept the back of the phone across the room, as asked"});
    auto compass = std::make_shared<CompassTestViewController>();
    open(compass, CheckTypeCompass, false);
    os::RunLoop::main().runFor(3);  // the last sweep, begun on the scanner's screen, ends
    const auto heading = [&] {
        return device().service<hw::Magnetometer>().magneticHeadingAt(os::Clock::shared().now());
    };
    const double before = heading();
    for (int look = 0; look < 20; ++look) {
        sweeping.answer(*person);
        os::RunLoop::main().runFor(0.25);
    }
    const double turned = std::fabs(heading() - before);
    EXPECT_LT(std::min(turned, 360 - turned), 5);
}

TEST_F(LidarScreenTest, OnlyAWorkingScannerBuildsEnoughMesh) {
    struct Case {
        const char* name;
        const char* profile;
        double gainDb;  // 0 healthy, -100 dead
        bool oneTap;
        Seen expected;
        const char* reason;
        bool sweeps = true;
        bool asksForCamera = false;  // the camera not allowed yet: the person answers the prompt
    };
    const Case cases[] = {
        {"healthy, alone", "iphone-15-pro", 0, false, Seen::Passed, nullptr},
        {"healthy, alone, the camera asked for first", "iphone-15-pro", 0, false, Seen::Passed,
         nullptr, true, true},
        {"healthy, one-tap", "iphone-15-pro", 0, true, Seen::Passed, nullptr},
        {"dead scanner", "iphone-15-pro", -100, false, Seen::Failed, nullptr},
        {"very weak scanner", "iphone-15-pro", -30, false, Seen::Failed, nullptr},
        {"no scanner on the model", "iphone-8", 0, false, Seen::Failed,
         "LOCALIZE_LIDAR_FAILED_INITIALIZATION"},
        {"healthy, nobody sweeps", "iphone-15-pro", 0, false, Seen::Failed, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.profile);
        if (c.gainDb != 0) {
            hw::Fault worn;
            if (c.gainDb <= -100)
                worn.dead = true;
            else
                worn.gainDb = c.gainDb;
            device().setFault("lidar", worn);
        }
        if (c.asksForCamera) {
            camera::CameraSystem::shared().setAuthorizationStatus(
                camera::AuthorizationStatus::NotDetermined);
            camera::CameraSystem::shared().setAuthorizationAnswer(std::nullopt);
        }
        auto screen = openLidar(c.oneTap);
        if (c.asksForCamera) {
            EXPECT_TRUE(tester->answerCameraPrompt(true));
        }
        if (c.reason) {
            // The alert comes once the screen's presentation has settled.
            for (int i = 0; i < 30 && tester->alertTitle().empty(); ++i)
                os::RunLoop::main().runFor(0.1);
            EXPECT_EQ(tester->alertTitle(), CustomUtil::langStr(c.reason));
        }
        simuser::SweepSkill sweeping;
        EXPECT_EQ(follow(*screen, c.sweeps ? &sweeping : nullptr, 20), c.expected);
        EXPECT_FALSE(screen->isSessionRunning());
    }
}

TEST_F(LidarScreenTest, TheBadgeCountsVerticesUpToTheTarget) {
    EXPECT_EQ(LidarTestViewController::badgeText(0, 1000), "0.0 %");
    EXPECT_EQ(LidarTestViewController::badgeText(375, 1000), "37.5 %");
    EXPECT_EQ(LidarTestViewController::badgeText(999, 1000), "99.9 %");
    EXPECT_EQ(LidarTestViewController::badgeText(1000, 1000), "100.0 %");
    EXPECT_EQ(LidarTestViewController::badgeText(5000, 1000), "100.0 %");
    // With the decimal mark of the device's locale.
    os::Locale::current().setIdentifier("de_DE");
    EXPECT_EQ(LidarTestViewController::badgeText(375, 1000), "37,5 %");
    ar::Frame frame;
    frame.anchors.push_back(std::make_shared<ar::Anchor>("plain"));
    ar::MeshGeometry g;
    g.vertices.count = 700;
    g.normals.count = 700;
    g.faces.count = 300;
    frame.anchors.push_back(std::make_shared<ar::MeshAnchor>("mesh", g));
    const auto counts = LidarTestViewController::countsOf(&frame);
    EXPECT_EQ(counts.anchors, 2);
    EXPECT_EQ(counts.vertices, 700);
    EXPECT_EQ(counts.faces, 300);
    EXPECT_EQ(counts.normals, 700);
    EXPECT_EQ(LidarTestViewController::countsOf(nullptr).anchors, 0);
}

TEST_F(LidarScreenTest, ThePassWaitsThreeSecondsAndOnlyOneEndingReports) {
    use("iphone-15-pro");
    device().service<hw::Gyroscope>().setRate({0, 0, 0.5});  // swept steadily
    auto screen = openLidar(true);
    os::RunLoop::main().runFor(2.5);
    EXPECT_FALSE(screen->hasEnded()) << "no pass within the first 3 s";
    os::RunLoop::main().runFor(20);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports.front(), "passed");
}

TEST_F(LidarScreenTest, ClosingPausesTheSessionAndALateCameraAnswerStartsNothing) {
    use("iphone-15-pro");
    auto screen = openLidar();
    os::RunLoop::main().runFor(1);
    screen->closePressed();
    EXPECT_FALSE(screen->isSessionRunning());
    os::RunLoop::main().runFor(20);
    EXPECT_TRUE(flow->reports.empty());

    prepare("iphone-15-pro");
    auto& cameras = camera::CameraSystem::shared();
    cameras.setAuthorizationStatus(camera::AuthorizationStatus::NotDetermined);
    cameras.setAuthorizationAnswer(std::nullopt);
    auto waiting = openLidar();
    os::RunLoop::main().runFor(0.5);
    waiting->closePressed();
    ASSERT_TRUE(tester->isCameraPromptShowing());
    tester->answerCameraPrompt(true);
    os::RunLoop::main().runFor(2);
    EXPECT_FALSE(waiting->isChecking());
    EXPECT_TRUE(flow->reports.empty());
}

// Camera access denied earlier: the alert's OK closes the screen with no outcome of its own. Alone
// nothing is scored; embedded in a one-tap run, the stage's countdown fails it when it runs out.
TEST_F(LidarScreenTest, TheCameraDeniedAlertsOkLeavesWithoutAnOutcome) {
    for (const bool oneTap : {false, true}) {
        SCOPED_TRACE(oneTap ? "one-tap" : "alone");
        use("iphone-15-pro");
        camera::CameraSystem::shared().setAuthorizationStatus(camera::AuthorizationStatus::Denied);
        auto screen = openLidar(oneTap);
        for (int i = 0; i < 30 && tester->alertTitle().empty(); ++i)
            os::RunLoop::main().runFor(0.1);
        ASSERT_EQ(tester->alertTitle(),
                  CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE"));
        const double okAt = os::Clock::shared().now();
        ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_OK")));
        os::RunLoop::main().runFor(1);
        EXPECT_TRUE(flow->reports.empty());
        EXPECT_FALSE(screen->isChecking());
        if (!oneTap) {
            EXPECT_FALSE(flow->presentedViewController()) << "the screen is dismissed";
            EXPECT_FALSE(screen->isSessionRunning());
            os::RunLoop::main().runFor(20);
            EXPECT_TRUE(flow->reports.empty());
            continue;
        }
        while (flow->reports.empty() && os::Clock::shared().now() - okAt < 20)
            os::RunLoop::main().runFor(0.25);
        EXPECT_EQ(flow->reports, std::vector<std::string>{"failed"});
        EXPECT_GT(os::Clock::shared().now() - okAt, 10) << "failed by the countdown, not the OK";
        os::RunLoop::main().runFor(5);
        EXPECT_EQ(flow->reports.size(), 1u);
    }
}

// An administrator's tap on the scene pauses the session and another resumes it; the checks go on
// meanwhile and log their counts. Anyone else's tap changes nothing.
TEST_F(LidarScreenTest, AnAdministratorsTapPausesAndResumesTheScan) {
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "user");
        use("iphone-15-pro");
        CustomSetting::sharedInstance().setIsAdministrator(administrator);
        os::SystemLog::shared().startCapture();
        auto screen = openLidar();
        os::RunLoop::main().runFor(1);
        ASSERT_TRUE(screen->isSessionRunning());
        const gfx::Point scene{window->bounds().midX(), window->bounds().midY()};
        tester->tapAt(scene);
        os::RunLoop::main().runFor(0.6);
        EXPECT_EQ(screen->isSessionRunning(), !administrator);
        EXPECT_TRUE(screen->isChecking());
        tester->tapAt(scene);
        os::RunLoop::main().runFor(0.6);
        EXPECT_TRUE(screen->isSessionRunning());
        screen->closePressed();
        const auto lines = os::SystemLog::shared().stopCapture();
        const std::regex counts(R"(Counts \(A \d+/V \d+/F \d+/N \d+\))");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return std::regex_match(line, counts);
        }));
    }
}

// The badge keeps a clear gap above the hint bubble, whose height follows its text in each
// language, and both show whole.
TEST_F(LidarScreenTest, TheBadgeStandsClearAboveTheHintInEveryLanguage) {
    for (const char* language : kvtest::kEveryLanguage) {
        SCOPED_TRACE(language);
        use("iphone-15-pro");
        os::Locale::current().chooseLanguage(language);
        auto screen = openLidar();
        os::RunLoop::main().runFor(2);
        ASSERT_TRUE(screen->infoLabel());
        ASSERT_TRUE(screen->hintView());
        const ui::View& badge = *screen->infoLabel()->superview();
        const ui::View& hint = *screen->hintView();
        EXPECT_TRUE(kvtest::seenWhole(*tester, badge, "the badge"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->infoLabel(), "the badge's text"));
        EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->hintLabel(), "the hint"));
        const double badgeBottom = badge.convertRect(badge.bounds(), nullptr).maxY();
        const double hintTop = hint.convertRect(hint.bounds(), nullptr).minY();
        EXPECT_GE(hintTop - badgeBottom, 8)
            << "badge bottom " << badgeBottom << ", hint top " << hintTop;
        if (std::string(language) == "de") shoot("lidar_iphone-15-pro_de");
        screen->closePressed();
        os::RunLoop::main().runFor(1);
    }
}

TEST_F(LidarScreenTest, ScreenMidTestOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        use(profile);
        auto screen = openLidar();
        os::RunLoop::main().runFor(2);
        if (std::string(profile) == "iphone-15-pro") {
            // The growing mesh's share, whole and readable, and the title above the scene.
            ASSERT_TRUE(screen->infoLabel());
            EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->infoLabel(), "the badge"));
            EXPECT_TRUE(kvtest::seenWhole(*tester, *screen->titleLabel(), "the title"));
        } else {
            // A tablet without the scanner says so.
            EXPECT_EQ(tester->alertTitle(),
                      CustomUtil::langStr("LOCALIZE_LIDAR_FAILED_INITIALIZATION"));
        }
        shoot(std::string("lidar_") + profile);
    }
}

}  // namespace
