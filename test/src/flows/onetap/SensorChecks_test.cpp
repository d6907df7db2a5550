// The barometer, vibrator and GPS inline checks on the simulated device: a healthy part passes, a
// worn or missing one fails by measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "InlineCheckTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/onetap/OneTapBarometerCheck.h"
#include "flows/onetap/OneTapGPSCheck.h"
#include "flows/onetap/OneTapVibratorCheck.h"
#include "framework/sampling/PressureSampler.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace {

using kvtest::InlineCheckTest;

struct SensorCase {
    const char* name;
    const char* profile;
    std::vector<std::string> deadParts;
    int32_t score;
    const char* comment;  // localisation key, or null for none
};

void PrintTo(const SensorCase& c, std::ostream* os) {
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<SensorCase>& info) {
    return info.param.name;
}

// ---- barometer ----

class BarometerCase : public InlineCheckTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(BarometerCase, JudgesTheSpreadOfFiveSamples) {
    const SensorCase& c = GetParam();
    loadWith(c.profile, c.deadParts);
    host.stageType = CheckTypeBarometer;
    auto check = std::make_shared<OneTapBarometerCheck>(host);
    check->testBarometer();
    ASSERT_TRUE(runUntilCompleted());
    EXPECT_EQ(host.scoreNow(), c.score);
    // Only a part the device lacks is remembered as missing, for the certificate.
    EXPECT_EQ(CustomSetting::isPartMissing(host.stageType), c.score == CheckScoreNotTested);
    if (c.comment)
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.comment));
    else
        EXPECT_FALSE(host.commentNow());
    os::RunLoop::main().runFor(6);
    EXPECT_EQ(host.completions.load(), 1) << "the stage is completed once";
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BarometerCase,
    ::testing::Values(SensorCase{"Healthy", "iphone-15-pro", {}, 100, nullptr},
                      SensorCase{"NoisyWornBarometer",
                                 "iphone-8-worn",
                                 {},
                                 0,
                                 "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION"},
                      SensorCase{"DeadBarometer",
                                 "iphone-15-pro",
                                 {"barometer"},
                                 0,
                                 "LOCALIZE_BAROMETERTEST_NO_READING"},
                      // A model without one has nothing to test: not a fault.
                      SensorCase{
                          "NoBarometer", "ipod-touch-7", {}, -1, "LOCALIZE_ONETAP_NO_BAROMETER"}),
    caseName);

// Steady readings no air at the surface can give come from a broken sensor, and the check says
// so. The profile's air is at 101.2 kPa; a miscalibrated sensor scales it (-60 dB: 0.1 kPa).
TEST_F(InlineCheckTest, BarometerFailsSteadyReadingsOutsideSurfacePressures) {
    const std::pair<double, int32_t> cases[] = {{-60, 0},  {-11, 0},   {-10, 100},
                                                {-1, 100}, {0.7, 100}, {1, 0}};
    for (const auto& [gainDb, score] : cases) {
        loadDevice("iphone-15-pro");
        device().setFault("barometer", hw::Fault{.gainDb = gainDb});
        host.completions = 0;
        host.stageType = CheckTypeBarometer;
        auto check = std::make_shared<OneTapBarometerCheck>(host);
        check->testBarometer();
        ASSERT_TRUE(runUntilCompleted()) << gainDb;
        EXPECT_EQ(host.scoreNow(), score) << 101.2 * std::pow(10, gainDb / 20) << " kPa";
        if (score == 0) {
            EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_BAROMETER_IMPOSSIBLE"))
                << gainDb;
        }
    }
}

// A working sensor's own noise (a few pascals) moves every reading; one that repeats a value
// exactly, however plausible, is frozen.
TEST_F(InlineCheckTest, BarometerFailsAReadingThatNeverChanges) {
    struct Case {
        const char* name;
        hw::Fault fault;
        int32_t score;
    };
    const Case cases[] = {
        {"healthy", {}, 100},
        {"stuck", hw::Fault{.stuck = true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice("iphone-15-pro");
        device().setFault("barometer", c.fault);
        host.completions = 0;
        host.stageType = CheckTypeBarometer;
        auto check = std::make_shared<OneTapBarometerCheck>(host);
        check->testBarometer();
        ASSERT_TRUE(runUntilCompleted());
        EXPECT_EQ(host.scoreNow(), c.score);
        const double spread = PressureSampler::populationDeviation(check->pressureArray());
        if (c.score == 0) {
            EXPECT_EQ(spread, 0);
            EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_BAROMETER_FROZEN"));
        } else {
            EXPECT_GT(spread, 0.0002) << "a real sensor's noise, in kPa";
            EXPECT_LT(spread, 0.01);
        }
    }
}

// Motion access refused, restricted or refused at the question the check raises: the reason is
// the refusal, as the barometer's own test gives it, never an error of the barometer. A question
// nobody answers refuses nothing: the check ends without a score, saying so.
TEST_F(InlineCheckTest, BarometerFailsWithoutMotionAccess) {
    using motion::MotionAuthorization;
    struct Case {
        const char* name;
        MotionAuthorization status;
        std::optional<MotionAuthorization> answer;
        int64_t score = 0;
        const char* reason = "LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION";
    };
    for (const Case& c : {Case{"denied", MotionAuthorization::Denied, std::nullopt},
                          Case{"restricted", MotionAuthorization::Restricted, std::nullopt},
                          Case{"refused when asked", MotionAuthorization::NotDetermined,
                               MotionAuthorization::Denied},
                          Case{"never answered", MotionAuthorization::NotDetermined, std::nullopt,
                               CheckScoreNotTested, "LOCALIZE_BAROMETERTEST_MOTION_UNANSWERED"}}) {
        SCOPED_TRACE(c.name);
        auto& access = device().service<motion::MotionAccess>();
        access.setStatus(c.status);
        access.setAnswer(c.answer);
        host.completions = 0;
        host.comment.reset();
        host.stageType = CheckTypeBarometer;
        auto check = std::make_shared<OneTapBarometerCheck>(host);
        check->testBarometer();
        ASSERT_TRUE(runUntilCompleted(OneTapBarometerCheck::kFallbackSeconds + 5));
        EXPECT_EQ(host.scoreNow(), c.score);
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.reason));
    }
}

// ---- vibrator ----

class VibratorCase : public InlineCheckTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(VibratorCase, FeelsTheMotorThroughTheAccelerometer) {
    const SensorCase& c = GetParam();
    loadWith(c.profile, c.deadParts);
    host.stageType = CheckTypeVibrator;
    auto check = std::make_shared<OneTapVibratorCheck>(host);
    check->testVibrator();
    ASSERT_TRUE(runUntilCompleted(10));
    EXPECT_EQ(host.scoreNow(), c.score);
    // Only a part the device lacks is remembered as missing, for the certificate.
    EXPECT_EQ(CustomSetting::isPartMissing(host.stageType), c.score == CheckScoreNotTested);
    if (c.comment)
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.comment));
    else
        EXPECT_FALSE(host.commentNow());
    EXPECT_EQ(host.completions.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, VibratorCase,
    ::testing::Values(
        SensorCase{"Healthy", "iphone-8", {}, 100, nullptr},
        SensorCase{"HealthyNewer", "iphone-15-pro", {}, 100, nullptr},
        SensorCase{"WornDeadMotor", "iphone-8-worn", {}, 0, "LOCALIZE_ONETAP_FAIL_NO_VIBRATION"},
        SensorCase{
            "DeadMotor", "iphone-15-pro", {"vibrator"}, 0, "LOCALIZE_ONETAP_FAIL_NO_VIBRATION"},
        // Only a phone has the motor: not a fault.
        SensorCase{"NotAPhone", "ipad-air-wifi", {}, -1, "LOCALIZE_ONETAP_NO_VIBRATOR"}),
    caseName);

// A dead motor fails at any noise of the accelerometer, on either phone, whatever its identifier
// (each device jitters in a way of its own), and says the sensor was too noisy to tell; a running
// motor passes on a slightly noisy sensor. A single rise of jitter once passed a dead motor on
// five devices of six.
TEST_F(InlineCheckTest, ADeadMotorFailsOnANoisyAccelerometerOfEveryDevice) {
    struct Case {
        double noise;
        bool dead;
        int32_t score;
        const char* comment;
    };
    const Case cases[] = {
        {0.1, true, 0, "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY"},
        {0.3, true, 0, "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY"},
        {0.52, true, 0, "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY"},
        {1.0, true, 0, "LOCALIZE_ONETAP_FAIL_VIBRATION_NOISY"},
        {0.05, false, 100, nullptr},
    };
    for (const char* profile : {"iphone-8", "iphone-15-pro"}) {
        os::Value json = os::parseJSON(*os::file::read(
            *os::Sandbox::shared().resourcePath(std::string("devices/") + profile + ".json")));
        for (const char* identifier : {"device-a", "device-b", "device-c"}) {
            json["deviceIdentifier"] = identifier;
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << profile << " " << identifier << ", noise "
                                                  << c.noise << (c.dead ? ", dead motor" : ""));
                device().loadProfile(json);
                if (c.dead) device().setFault("vibrator", hw::Fault{.dead = true});
                device().setFault("accelerometer", hw::Fault{.noise = c.noise});
                host.completions = 0;
                host.comment.reset();
                host.stageType = CheckTypeVibrator;
                auto check = std::make_shared<OneTapVibratorCheck>(host);
                check->testVibrator();
                ASSERT_TRUE(runUntilCompleted(10));
                EXPECT_EQ(host.scoreNow(), c.score);
                if (c.comment)
                    EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.comment));
                else
                    EXPECT_FALSE(host.commentNow());
            }
        }
    }
}

// ---- GPS ----

class GPSCase : public InlineCheckTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(GPSCase, NeedsAFixWithinTenSeconds) {
    const SensorCase& c = GetParam();
    loadWith(c.profile, c.deadParts);
    host.stageType = CheckTypeGPS;
    auto check = std::make_shared<OneTapGPSCheck>(host);
    check->testGPS();
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), c.score);
    // Only a part the device lacks is remembered as missing, for the certificate.
    EXPECT_EQ(CustomSetting::isPartMissing(host.stageType), c.score == CheckScoreNotTested);
    if (c.comment)
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.comment));
    else
        EXPECT_FALSE(host.commentNow());
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, GPSCase,
    ::testing::Values(
        // The permission is asked first and granted.
        SensorCase{"HealthyAfterPrompt", "iphone-15-pro", {}, 100, nullptr},
        SensorCase{"HealthyAllowed", "iphone-8", {}, 100, nullptr},
        // Too weak for a first fix within the 10 s.
        SensorCase{"WornWeakReceiver", "iphone-8-worn", {}, 0, "LOCALIZE_ONETAP_FAIL_GPS_NO_FIX"},
        SensorCase{"DeadReceiver", "iphone-8", {"gps"}, 0, "LOCALIZE_ONETAP_FAIL_GPS_NO_FIX"},
        // No receiver at all: nothing to test, not a fault, whatever the prompt or the switch.
        SensorCase{"NoReceiverTablet", "ipad-air-wifi", {}, -1, "LOCALIZE_ONETAP_NO_GPS"},
        SensorCase{"NoReceiverPlayer", "ipod-touch-7", {}, -1, "LOCALIZE_ONETAP_NO_GPS"}),
    caseName);

TEST_F(InlineCheckTest, GPSNeedsTheSwitchAndThePermission) {
    struct Case {
        const char* name;
        bool servicesOn;
        hw::AuthorizationStatus answer;
        const char* comment;
    };
    const Case cases[] = {
        {"PromptRefused", true, hw::AuthorizationStatus::Denied,
         "LOCALIZE_ONETAP_GPS_NO_PERMISSION"},
        {"ServicesOff", false, hw::AuthorizationStatus::AuthorizedWhenInUse,
         "LOCALIZE_ONETAP_GPS_DISABLED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice("iphone-8");
        auto& location = device().location();
        location.setAuthorizationStatus(hw::AuthorizationStatus::NotDetermined);
        location.setAuthorizationAnswer(c.answer);
        location.setServicesEnabled(c.servicesOn);
        host.completions = 0;
        host.comment.reset();
        host.stageType = CheckTypeGPS;
        auto check = std::make_shared<OneTapGPSCheck>(host);
        check->testGPS();
        ASSERT_TRUE(runUntilCompleted(30));
        EXPECT_EQ(host.scoreNow(), 0);
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr(c.comment));
    }
}

TEST_F(InlineCheckTest, GPSStoresTheFixAndTimesOutWithoutOne) {
    loadDevice("iphone-8");
    host.stageType = CheckTypeGPS;
    auto check = std::make_shared<OneTapGPSCheck>(host);
    check->testGPS();
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 100);
    auto row = DBHelper::getInstance().rawQuery("SELECT value FROM phone_info WHERE key='GPS'", {});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.columnText(0).value_or(""), "25.047800,121.517000");
    row.finalize();

    // A dead receiver: nothing for 10 s, then 0; the manager is let go.
    host.completions = 0;
    device().setFault("gps", hw::Fault{.dead = true});
    const double start = os::Clock::shared().now();
    check->testGPS();
    ASSERT_TRUE(runUntilCompleted(30));
    EXPECT_EQ(host.scoreNow(), 0);
    EXPECT_NEAR(os::Clock::shared().now() - start, OneTapGPSCheck::kFixTimeout, 0.01);
}

}  // namespace
