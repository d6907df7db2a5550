// The row of a single test that ends without a score says why from what its screen kept: a part
// the model lacks reads "not available" in the screen's own words (those a one-tap run gives), a
// refused permission is named, and only a test never opened reads as not reached.
#include <functional>
#include <string>
#include <utility>

#include "HwCamerasTest.h"
#include "app/ScoreTable.h"
#include "audio/AudioSession.h"
#include "camera/CameraSystem.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "tester/Tester.h"

namespace {

using hwcamtest::HwCamerasTest;
using Outcome = ScoreTable::Outcome;

struct RowCase {
    const char* name;
    const char* profile;
    CheckType type;
    std::function<void()> before;          // the device before the test opens
    std::function<void(ui::Tester&)> act;  // what the person does once it is open
    Outcome outcome;
    const char* reason;
};

void allowed() {}

void answer(ui::Tester& t, const char* key) {
    t.wait(1);
    ASSERT_TRUE(t.isAlertShowing());
    EXPECT_TRUE(t.tapAlertAction(CustomUtil::langStr(key)));
    t.wait(1);
}

void gotIt(ui::Tester& t) {
    answer(t, "LOCALIZE_COMMON_UNDERSTAND");
}

void notNow(ui::Tester& t) {
    answer(t, "LOCALIZE_COMMON_REJECT");
}

TEST_F(HwCamerasTest, ASingleTestsRowSaysWhyItWasNotScored) {
    const char* kRefusedCamera = "The camera permission was refused, so the test could not run.";
    const RowCase cases[] = {
        {"no torch", "ipod-touch-7", CheckTypeFlashlight, allowed, gotIt, Outcome::NotAvailable,
         "This device has no flashlight."},
        // START taken while the screen still slides in: the torch is looked for then too.
        {"no torch, started at once", "ipod-touch-7", CheckTypeFlashlight, allowed,
         [](ui::Tester& t) {
             t.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"));
             gotIt(t);
         },
         Outcome::NotAvailable, "This device has no flashlight."},
        {"no GPS on an iPod", "ipod-touch-7", CheckTypeGPS, allowed, gotIt, Outcome::NotAvailable,
         "This device has no GPS receiver."},
        {"no GPS on a Wi-Fi tablet", "ipad-air-wifi", CheckTypeGPS, allowed, gotIt,
         Outcome::NotAvailable, "This device has no GPS receiver."},
        {"camera refused", "iphone-15-pro", CheckTypeCameraFront,
         [] {
             camera::CameraSystem::shared().setAuthorizationStatus(
                 camera::AuthorizationStatus::Denied);
         },
         notNow, Outcome::NotRun, kRefusedCamera},
        {"camera refused, torch", "iphone-15-pro", CheckTypeFlashlight,
         [] {
             camera::CameraSystem::shared().setAuthorizationStatus(
                 camera::AuthorizationStatus::Denied);
         },
         notNow, Outcome::NotRun, kRefusedCamera},
        {"location refused", "iphone-15-pro", CheckTypeGPS,
         [] {
             hw::Device::current().location().setAuthorizationStatus(
                 hw::AuthorizationStatus::Denied);
         },
         notNow, Outcome::NotRun,
         "The location permission was refused, so the test could not run."},
        {"microphone refused", "iphone-15-pro", CheckTypeReceiver,
         [] {
             audio::AudioSession::sharedInstance().setRecordPermission(
                 audio::RecordPermission::Denied);
         },
         notNow, Outcome::NotRun,
         "The microphone permission was refused, so the test could not run."},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        prepareSingle(c.profile);
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        CustomSetting::resetAllScores();  // another device than the last case's
        c.before();
        const auto test = ScoreTable::catalogueTest(std::to_string(c.type));
        ASSERT_TRUE(test);
        ASSERT_TRUE(test->offered);
        const auto before = ScoreTable::runCounts();
        auto screen = presentPrepared(CheckFlowHooks::shared().makeScreen(c.type), c.type, 0.05);
        ui::Tester tester(window);
        c.act(tester);
        EXPECT_TRUE(flow->scores.empty()) << "not scored";
        const auto row = ScoreTable::ofSingleTest(*test, before, std::nullopt, screen.get());
        EXPECT_EQ(ScoreTable::outcomeName(row.outcome), ScoreTable::outcomeName(c.outcome));
        EXPECT_EQ(row.reason, c.reason);
        // Only a part the device lacks is remembered as missing, for the certificate.
        EXPECT_EQ(CustomSetting::isPartMissing(c.type), c.outcome == Outcome::NotAvailable);
        // A test that was never opened has no screen to ask: the run did not reach it.
        const auto unopened = ScoreTable::ofSingleTest(*test, before);
        EXPECT_EQ(unopened.outcome, Outcome::NotRun);
        EXPECT_EQ(unopened.reason, "the run did not reach it");
    }
}

// Held up at the notice that the part is missing (its "Got it" did not respond): the test ended
// nothing, so its row reads not run with the stop, not as a part found missing.
TEST_F(HwCamerasTest, AStopAtAMissingPartsNoticeIsThatTestsRow) {
    const char* kStop = "\"Got it\" did not respond to touch wherever on it it was tapped";
    for (const auto& [profile, type] : {std::pair{"ipod-touch-7", CheckTypeGPS},
                                        std::pair{"ipod-touch-7", CheckTypeFlashlight}}) {
        SCOPED_TRACE(profile);
        prepareSingle(profile);
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        CustomSetting::resetAllScores();
        const auto test = ScoreTable::catalogueTest(std::to_string(type));
        ASSERT_TRUE(test);
        const auto before = ScoreTable::runCounts();
        auto screen = presentPrepared(CheckFlowHooks::shared().makeScreen(type), type, 0.05);
        ui::Tester tester(window);
        tester.wait(1);
        ASSERT_TRUE(tester.isAlertShowing());
        const auto stopped = ScoreTable::ofSingleTest(*test, before, std::string(kStop),
                                                      screen.get(), ScoreTable::Left::Stopped);
        EXPECT_EQ(ScoreTable::outcomeName(stopped.outcome),
                  ScoreTable::outcomeName(Outcome::NotRun));
        EXPECT_EQ(stopped.reason, kStop);
        // Taken away, the notice ends the test on the missing part.
        gotIt(tester);
        EXPECT_EQ(ScoreTable::outcomeName(
                      ScoreTable::ofSingleTest(*test, before, std::nullopt, screen.get()).outcome),
                  ScoreTable::outcomeName(Outcome::NotAvailable));
    }
}

}  // namespace
