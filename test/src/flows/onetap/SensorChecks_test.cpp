// The barometer, vibrator and GPS inline checks on the simulated device: a healthy part passes, a
// worn or missing one fails by measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InlineCheckTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/onetap/OneTapBarometerCheck.h"
#include "flows/onetap/OneTapGPSCheck.h"
#include "flows/onetap/OneTapVibratorCheck.h"
#include "hw/Location.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"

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
                                 "LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS"},
                      // A model without one has nothing to test: not a fault.
                      SensorCase{
                          "NoBarometer", "ipod-touch-7", {}, -1, "LOCALIZE_ONETAP_NO_BAROMETER"}),
    caseName);

// Steady readings no air at the surface can give come from a broken sensor. The profile's air is
// at 101.2 kPa; a miscalibrated sensor scales it (-60 dB: 0.1 kPa).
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
        const double spread = OneTapBarometerCheck::populationDeviation(check->pressureArray());
        if (c.score == 0) {
            EXPECT_EQ(spread, 0);
            EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_BAROMETER_FROZEN"));
        } else {
            EXPECT_GT(spread, 0.0002) << "a real sensor's noise, in kPa";
            EXPECT_LT(spread, 0.01);
        }
    }
}

// The one-tap verdict on the samples it collected: at least five, each a pressure air on the
// surface can have, not all the same, and spread by less than 0.2 kPa.
TEST(BarometerVerdict, FiveSteadyPlausibleSamplesPass) {
    // Around 100 kPa by ±a, the fifth at 100: a population deviation of a·√0.8.
    const auto around = [](double a) {
        return std::vector<double>{100 - a, 100 + a, 100 - a, 100 + a, 100};
    };
    struct Case {
        const char* name;
        std::vector<double> samples;
        int32_t score;
        const char* reason;
    };
    const Case cases[] = {
        {"steady", {101.2, 101.201, 101.199, 101.2, 101.2005}, 100, nullptr},
        {"spread 0.188 kPa", around(0.21), 100, nullptr},
        {"spread 0.210 kPa", around(0.235), 0, "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION"},
        {"far apart", {95, 100, 105, 100, 100}, 0, "LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION"},
        {"more than five", {101.2, 101.21, 101.2, 101.21, 101.2, 101.21}, 100, nullptr},
        {"four", {101.2, 101.21, 101.2, 101.21}, 0, "LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS"},
        {"none", {}, 0, "LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS"},
        {"frozen", {101.2, 101.2, 101.2, 101.2, 101.2}, 0, "LOCALIZE_BAROMETER_FROZEN"},
        {"at the lowest surface pressure", {30, 30.01, 30, 30.01, 30}, 100, nullptr},
        {"at the highest", {110, 109.99, 110, 109.99, 110}, 100, nullptr},
        {"below the surface range", {29.99, 29.98, 29.99, 29.98, 29.99}, 0, nullptr},
        {"above it", {110.01, 110.02, 110.01, 110.02, 110.01}, 0, nullptr},
        {"one impossible sample", {101.2, 101.21, 0, 101.21, 101.2}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OneTapBarometerCheck::Verdict verdict = OneTapBarometerCheck::judge(c.samples);
        EXPECT_EQ(verdict.score, c.score);
        EXPECT_STREQ(verdict.reason, c.reason);
    }
}

TEST(BarometerFrozen, OnlyIdenticalReadingsAreFrozen) {
    EXPECT_TRUE(OneTapBarometerCheck::frozen({101.2, 101.2, 101.2, 101.2, 101.2}));
    EXPECT_FALSE(OneTapBarometerCheck::frozen({101.2, 101.2, 101.2, 101.2, 101.2001}));
    EXPECT_FALSE(OneTapBarometerCheck::frozen({101.2}));
    EXPECT_FALSE(OneTapBarometerCheck::frozen({}));
}

TEST_F(InlineCheckTest, BarometerFailsWithoutMotionAccess) {
    device().service<motion::MotionAccess>().setStatus(motion::MotionAuthorization::Denied);
    host.stageType = CheckTypeBarometer;
    auto check = std::make_shared<OneTapBarometerCheck>(host);
    check->testBarometer();
    ASSERT_TRUE(runUntilCompleted(1));
    EXPECT_EQ(host.scoreNow(), 0);
    EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"));
}

TEST(BarometerDeviation, IsComputedInDoubleAndNeverNaN) {
    struct Row {
        std::vector<double> values;
        double expected;
    };
    const std::vector<Row> rows = {
        // Steady readings: the single-precision difference of means went below 0 here.
        {{101.325, 101.325, 101.325, 101.325, 101.325}, 0},
        {{99.87, 99.87, 99.87, 99.87, 99.87}, 0},
        {{100.0, 100.1, 100.0, 100.1, 100.0}, 0.04899},
        {{100.0, 101.0, 100.0, 101.0, 100.5}, 0.4472},
        {{}, 0},
    };
    for (const Row& row : rows) {
        const double deviation = OneTapBarometerCheck::populationDeviation(row.values);
        EXPECT_FALSE(std::isnan(deviation));
        EXPECT_NEAR(deviation, row.expected, 1e-4);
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

TEST(VibratorScan, StaysWithinItsRecordsAndNeverDividesByZero) {
    using Record = OneTapVibratorCheck::Record;
    const auto records = [](size_t count, float change) {
        return std::vector<Record>(count, Record{change, 0});
    };
    // A marker too near the start or the end has no full window: not judged, nothing read
    // outside the records.
    auto early = records(30, 0.01f);
    early[5] = {1.0f, 1.0f};
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(early, early.size()));
    auto late = records(30, 0.01f);
    late[25] = {1.0f, 1.0f};
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(late, late.size()));
    // A count beyond the records is held to them.
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(late, 5000));

    // A still sensor: no change before or after a marker gives no rise (and no NaN).
    auto still = records(100, 0);
    still[50].marker = 1.0f;
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(still, still.size()));
    // Still before, shaking after: a rise.
    for (size_t i = 50; i < 70; ++i) still[i].change = 0.05f;
    EXPECT_TRUE(OneTapVibratorCheck::hasVibrationRise(still, still.size()));

    // 10 % exactly is not enough; a little more is.
    auto steady = records(100, 0.1f);
    steady[50].marker = 1.0f;
    for (size_t i = 50; i < 70; ++i) steady[i].change = 0.11f;
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(steady, steady.size()));
    for (size_t i = 50; i < 70; ++i) steady[i].change = 0.12f;
    EXPECT_TRUE(OneTapVibratorCheck::hasVibrationRise(steady, steady.size()));

    // A resting sensor's jitter rising by a fifth is no motor.
    auto resting = records(100, 0.003f);
    resting[50].marker = 1.0f;
    for (size_t i = 50; i < 70; ++i) resting[i].change = 0.0036f;
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(resting, resting.size()));
    // Still before, a tremor after: no motor either.
    auto tremor = records(100, 0);
    tremor[50].marker = 1.0f;
    for (size_t i = 50; i < 70; ++i) tremor[i].change = 0.002f;
    EXPECT_FALSE(OneTapVibratorCheck::hasVibrationRise(tremor, tremor.size()));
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

TEST(GPSFix, NegativeAccuracyIsNoFix) {
    struct Row {
        double latitude, longitude, horizontal, vertical;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {25.0, 121.5, 10, 5, true},  {0, 0, 5, 5, true},  // a real fix at 0, 0
        {25.0, 121.5, 0, 0, true},   {0, 0, 0, 0, false},
        {25.0, 121.5, -1, 5, false},  // invalid: its accuracy is negative
        {0, 0, -1, -1, false},
    };
    for (const Row& row : rows) {
        hw::Location location;
        location.coordinate = {row.latitude, row.longitude};
        location.horizontalAccuracy = row.horizontal;
        location.verticalAccuracy = row.vertical;
        EXPECT_EQ(OneTapGPSCheck::isAcceptedFix(location), row.accepted)
            << row.latitude << "," << row.longitude << " +-" << row.horizontal;
    }
}

}  // namespace
