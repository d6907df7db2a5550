// The charge-rate check over virtual minutes and hours: the simulated battery charges on the clock
// at the charger's pace, the screen samples it once a second and classifies the pace; the result
// lands in the test history, in the battery-health post and on the report page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HwTestsFixture.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hwtests/battery/BatteryChargeTestViewController.h"
#include "net/FakeTransport.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/Value.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Skill.h"
#include "ui/Application.h"
#include "ui/Label.h"

namespace {

using Screen = BatteryChargeTestViewController;

class BatteryChargeTest : public HwTestsTest {
  protected:
    void SetUp() override {
        HwTestsTest::SetUp();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL(kAPI);
    }
    // The battery as the case has it, off the charger.
    void prepareBattery(double level, double rate) {
        auto& battery = device().battery();
        battery.connectCharger(hw::Charger::None);
        battery.setLevel(level);
        battery.setChargeRate(rate);
    }
    std::shared_ptr<Screen> open() {
        auto screen = std::make_shared<Screen>();
        presentSingle(screen, CheckTypeBatteryCharge);
        return screen;
    }
    // Runs the clock until the run ends (or `limit` seconds pass).
    static void runUntilEnded(const std::shared_ptr<Screen>& screen, double limit) {
        const double until = os::Clock::shared().now() + limit;
        while (os::Clock::shared().now() < until && screen->isTestRunning()) runFor(5);
    }
    // Measures a first charge at 50 % and completes its report, which is kept for the next opening.
    std::shared_ptr<Screen> storeAFirstReport() {
        prepareBattery(0.505, 0.0001);
        auto first = open();
        tester->connectCharger(hw::Charger::Cable);
        runUntilEnded(first, 3600);
        EXPECT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
        runFor(1);
        return first;
    }
    std::vector<net::Request> posts() const {
        return transport->requestsTo(std::string(kAPI) + "api/kvp_battery_health/charge");
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

struct PaceCase {
    const char* name;
    const char* profile;
    double level;  // at the start (0: the profile's own); the level changes at each whole percent
    double rate;   // level per second on a healthy cable (-1: the profile's own)
    uint64_t result;
    bool finished;
};

// With a start half a point below a whole percent, the level changes after 0.5 / r and 1.5 / r
// seconds of the charger's points; the second change decides.
const PaceCase kPaceCases[] = {
    {"Normal", "iphone-15-pro", 0.505, 0.0001, Screen::Normal, true},         // 50 s, 150 s
    {"TooFast", "iphone-15-pro", 0.505, 0.001, Screen::TooFast, true},        // 5 s, 15 s
    {"TooSlow", "iphone-15-pro", 0.505, 0.00003, Screen::TooSlow, true},      // 167 s, 500 s
    {"OverTheLimit", "iphone-15-pro", 0.505, 0.00002, Screen::Unable, true},  // 250 s, 750 s
    {"Stalled", "iphone-15-pro", 0.505, 0.0000125, Screen::Unable, false},    // 400 s, then none
    {"NotRising", "iphone-15-pro", 0.505, 0, Screen::Unable, false},
    // The shipped profiles at their own pace: healthy chargers, and the worn phone's charger at a
    // tenth of its power.
    {"HealthyPhone", "iphone-8", 0, -1, Screen::Normal, true},
    {"HealthyNewPhone", "iphone-15-pro", 0.6, -1, Screen::Normal, true},
    {"HealthyTablet", "ipad-air-wifi", 0, -1, Screen::Normal, true},
    {"WornCharger", "iphone-8-worn", 0, -1, Screen::TooSlow, true},
};

class BatteryChargePaces : public BatteryChargeTest,
                           public ::testing::WithParamInterface<PaceCase> {};

TEST_P(BatteryChargePaces, ClassifiesThePaceOfTheCharger) {
    const PaceCase& c = GetParam();
    loadDevice(c.profile);
    const auto& own = device().profile().battery;
    prepareBattery(c.level > 0 ? c.level : own.level, c.rate >= 0 ? c.rate : own.chargeRate);
    auto screen = open();
    ASSERT_TRUE(screen->isTestRunning());
    EXPECT_TRUE(tester->isShowing(
        CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_TITLE_PLEASE_PLUG_IN")));
    runFor(3);
    EXPECT_TRUE(screen->batteryData().empty()) << "no sample before the charger is seen";
    tester->connectCharger(hw::Charger::Cable);
    runUntilEnded(screen, 4 * 3600);
    ASSERT_FALSE(screen->isTestRunning());
    EXPECT_EQ(screen->chargeResult(), c.result);
    EXPECT_EQ(screen->isTestFinished(), c.finished);
    EXPECT_EQ(screen->testScore(), c.result == Screen::Normal ? 100 : 0);

    // The history holds the samples and the result.
    const auto history = CustomSetting::sharedInstance().historyOfTest(CheckTypeBatteryCharge);
    ASSERT_EQ(history.size(), 1u);
    const auto& record = history.back();
    const auto& times = record["kTestHistoryBatteryChargeElapsedTimes"];
    const auto& levels = record["kTestHistoryBatteryChargeBatteryLevels"];
    ASSERT_EQ(times.size(), screen->batteryData().size());
    ASSERT_EQ(levels.size(), times.size());
    EXPECT_EQ(record["kTestHistoryBatteryChargeResult"], c.result);
    EXPECT_EQ(os::doubleValue(times[0]), 0);
    if (!c.finished && c.result == Screen::Unable) {
        EXPECT_EQ(os::doubleValue(times.back()), 600) << "the stall sample carries the limit";
    }

    // The report page is up once it has faded in; COMPLETE gives the outcome.
    ASSERT_TRUE(screen->historyView());
    EXPECT_TRUE(
        tester->waitForText(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE")));
    EXPECT_TRUE(tester->isShowing(Screen::localizedChargeResult(c.result)));

    // The battery-health post, with one entry per further sample.
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 1u);
    const auto body = os::parseJSON(sent[0].body);
    EXPECT_EQ(body["period"], 600);
    EXPECT_EQ(body["is_finished"], c.finished);
    EXPECT_EQ(body["mach"], CustomUtil::getMachRawName());
    // One entry per further sample, keyed by its level (one point up for an unable result); a
    // later sample of the same key replaces the earlier.
    std::set<int32_t> keys;
    for (size_t i = 1; i < screen->batteryData().size(); ++i)
        keys.insert(screen->batteryData()[i].level + (c.result == Screen::Unable ? 1 : 0));
    EXPECT_EQ(body["data"].size(), keys.size());
    for (int32_t key : keys) EXPECT_TRUE(body["data"].contains(std::to_string(key))) << key;

    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
    runFor(1);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_EQ(screen->isFailed(), c.result != Screen::Normal);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatteryChargePaces, ::testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct JumpCase {
    const char* profile;
    uint64_t result;
    bool finished;
};

class BatteryChargeJumps : public BatteryChargeTest,
                           public ::testing::WithParamInterface<JumpCase> {};

TEST_P(BatteryChargeJumps, AJumpOfTwoPointsIsTooFastOnlyOnOlderSystems) {
    const JumpCase& c = GetParam();
    loadDevice(c.profile);
    prepareBattery(0.6, 0);
    auto screen = open();
    tester->connectCharger(hw::Charger::Cable);
    runFor(5);
    device().battery().setLevel(0.62);
    runFor(2);
    EXPECT_EQ(screen->chargeResult(), c.result);
    EXPECT_EQ(screen->isTestFinished(), c.finished);
}

INSTANTIATE_TEST_SUITE_P(Systems, BatteryChargeJumps,
                         ::testing::Values(JumpCase{"iphone-8", Screen::TooFast, false},
                                           JumpCase{"iphone-15-pro", Screen::Normal, true}),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Older" : "Newer");
                         });

TEST_F(BatteryChargeTest, AFallingLevelCannotCharge) {
    prepareBattery(0.6, 0);
    auto screen = open();
    tester->connectCharger(hw::Charger::Cable);
    runFor(5);
    device().battery().setLevel(0.59);
    runFor(2);
    EXPECT_EQ(screen->chargeResult(), Screen::Unable);
    EXPECT_FALSE(screen->isTestFinished());
    // The post shifts the key of an unable result by one point.
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(os::parseJSON(sent[0].body)["data"].contains("60"));
    // Nothing to estimate from a fall: the report says so instead of dividing by the rise.
    EXPECT_TRUE(tester->isShowing(
        CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ESTIMATED_TIME_UNKNOWN")));
}

class BatteryChargeDeadParts : public BatteryChargeTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(BatteryChargeDeadParts, CannotCharge) {
    device().setFault(GetParam(), {.dead = true});
    prepareBattery(0.6, 0.001);
    auto screen = open();
    tester->connectCharger(hw::Charger::Cable);
    runUntilEnded(screen, 3600);
    EXPECT_FALSE(screen->isTestRunning());
    EXPECT_EQ(screen->chargeResult(), Screen::Unable);
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
    runFor(1);
    EXPECT_TRUE(screen->isFailed());
}

INSTANTIATE_TEST_SUITE_P(Parts, BatteryChargeDeadParts, ::testing::Values("connector", "battery"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(BatteryChargeTest, StartsOnlyBetweenTheLevelLimits) {
    struct Case {
        const char* profile;
        double level;
        bool starts;
    } cases[] = {{"iphone-15-pro", 0.39, false},
                 {"iphone-15-pro", 0.40, true},
                 {"iphone-15-pro", 0.94, true},
                 {"iphone-15-pro", 0.95, false},
                 {"iphone-8", 1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.level));
        loadDevice(c.profile);
        openWindow();
        prepareBattery(c.level, 0);
        auto screen = open();
        EXPECT_EQ(screen->isTestRunning(), c.starts);
        if (!c.starts) {
            // The notice names the limit; closing it cancels the test.
            ASSERT_TRUE(tester->isAlertShowing());
            EXPECT_NE(tester->alertMessage().find(c.level < 0.5 ? "40" : "94"), std::string::npos)
                << tester->alertMessage();
            EXPECT_TRUE(screen->batteryData().empty());
        }
        screen->stopTest();
        runFor(2);
    }
}

TEST_F(BatteryChargeTest, UnpluggingOrLeavingInterruptsWithoutHistory) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "unplugged");
        loadDevice("iphone-15-pro");
        openWindow();
        prepareBattery(0.505, 0.0001);
        auto screen = open();
        tester->connectCharger(hw::Charger::Cable);
        runFor(60);  // one change
        ASSERT_EQ(screen->batteryData().size(), 2u);
        if (background)
            os::NotificationCenter::defaultCenter().post(
                ui::kApplicationDidEnterBackgroundNotification);
        else
            tester->connectCharger(hw::Charger::None);
        runFor(2);
        EXPECT_TRUE(screen->isTestInterrupted());
        EXPECT_FALSE(screen->isTestRunning());
        EXPECT_FALSE(CustomSetting::sharedInstance().hasTestHistoryOfTest(CheckTypeBatteryCharge));
        EXPECT_EQ(posts().size(), background ? 2u : 1u) << "the samples so far are posted";
        screen->stopTest();
        runFor(1);
    }
}

TEST_F(BatteryChargeTest, MonitoringIsOnlyThisScreensToTurnOff) {
    auto& battery = device().battery();
    battery.setMonitoringEnabled(true, "ChargeRecorder");
    prepareBattery(0.6, 0.0001);
    auto screen = open();
    EXPECT_EQ(battery.monitoringUsers().size(), 2u);
    // Closing during a run asks first.
    screen->closePressed();
    runFor(1);
    ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
    runFor(1.5);
    ASSERT_EQ(battery.monitoringUsers().size(), 1u);
    EXPECT_EQ(battery.monitoringUsers()[0], "ChargeRecorder");
    EXPECT_NE(battery.state(), hw::BatteryState::Unknown);
}

TEST_F(BatteryChargeTest, OpeningAgainShowsTheLastReportAndCompleteOnlyCloses) {
    const auto first = storeAFirstReport();
    flow->reports.clear();
    auto again = open();
    EXPECT_FALSE(again->isTestRunning());
    ASSERT_TRUE(again->historyView());
    EXPECT_TRUE(tester->waitForText("50% - 52%"));
    // The first, partial point left out: the second point's time, 120 times over, in minutes.
    const auto times = CustomSetting::sharedInstance().historyOfTest(
        CheckTypeBatteryCharge)[0]["kTestHistoryBatteryChargeElapsedTimes"];
    ASSERT_EQ(times.size(), 3u);
    const double perPoint = os::doubleValue(times[2]) - os::doubleValue(times[1]);
    EXPECT_NEAR(perPoint, 100, 1.01);
    const auto estimate = static_cast<int64_t>(120 * perPoint) / 60 * 60;
    EXPECT_TRUE(
        tester->isShowing(CustomUtil::localizedTimeInterval(static_cast<double>(estimate))));
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
    runFor(1);
    EXPECT_FALSE(again->isFailed());
    EXPECT_EQ(CustomSetting::sharedInstance().historyOfTest(CheckTypeBatteryCharge).size(), 1u);
    // TEST AGAIN from the report starts a new run.
    auto third = open();
    ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_TEST_AGAIN")));
    runFor(1);
    EXPECT_TRUE(third->isTestRunning());
    EXPECT_FALSE(third->historyView());
    third->stopTest();
}

// In a run, the last run's report opened again measures nothing now: closing it, by Complete or
// by the close button, leaves the test not taken, with the reason, and is no fault.
TEST_F(BatteryChargeTest, InARunTheLastReportClosedIsNoFault) {
    const auto first = storeAFirstReport();
    for (const bool byComplete : {true, false}) {
        SCOPED_TRACE(byComplete ? "Complete" : "close button");
        flow->reports.clear();
        auto screen = std::make_shared<Screen>();
        embedOneTap(screen, CheckTypeBatteryCharge);
        runFor(1);
        ASSERT_TRUE(screen->historyView());
        if (byComplete) {
            ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE")));
        } else {
            auto close = tester->findByIdentifier("TestViewController.close");
            ASSERT_TRUE(close);
            ASSERT_TRUE(tester->tap(*close));
        }
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, "skipped");
        EXPECT_EQ(flow->reports[0].reason,
                  CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ONLY_READ"));
    }
    EXPECT_EQ(CustomSetting::sharedInstance().historyOfTest(CheckTypeBatteryCharge).size(), 1u);
}

// A person who opens the check and finds last time's report tests again: they plug in when asked
// and complete the new report, which the healthy charger passes.
TEST_F(BatteryChargeTest, APersonTestsAgainFromAnEarlierReport) {
    const auto first = storeAFirstReport();
    flow->reports.clear();
    prepareBattery(0.505, 0.0001);

    auto screen = open();
    simuser::SimulatedUser person(*tester, *simuser::Vocabulary::forLanguage("en"));
    // What each step's picture shows: the whole report the person read before tapping (its title
    // and rows fade in after its date line), not the screen on its way out after the tap.
    person.onGlance([&] {
        const bool whole =
            tester->isShowing(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE")) &&
            tester->isShowing(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_RECORD"));
        return whole ? "report" : "no report";
    });
    std::vector<std::string> pictured;
    person.onNote([&](size_t, const std::string&) {
        pictured.push_back(!person.seen().empty() ? person.seen() : person.glance());
    });
    // Every skill looks, as in a run: none may take the old report's Complete.
    const auto skills = simuser::everySkill();
    for (int look = 0; look < 600 && !screen->hasEnded(); ++look) {
        for (const auto& skill : skills) skill->answer(person);
        runFor(1);
    }
    ASSERT_TRUE(screen->hasEnded());
    const auto& journal = person.journal();
    const std::vector<std::string> expected = {
        "saw the report of an earlier test and tapped \"Test Again\"",
        "plugged in the charger, as asked", "read the report and tapped \"Complete\""};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(pictured, (std::vector<std::string>{"report", "no report", "report"}));
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].kind, "single");
    EXPECT_EQ(flow->reports[0].score, CheckScorePassed);
    EXPECT_EQ(CustomSetting::sharedInstance().historyOfTest(CheckTypeBatteryCharge).size(), 2u);
}

TEST_F(BatteryChargeTest, TheEstimateNeverDividesByNothing) {
    EXPECT_EQ(Screen::estimatedFullChargeSeconds(100), 12000);
    EXPECT_EQ(Screen::estimatedFullChargeSeconds(20.4), 2400);  // 2448 s, down to whole minutes
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {0.0, -5.0, std::nan(""), inf, -inf, 1e300})
        EXPECT_EQ(Screen::estimatedFullChargeSeconds(bad), 0) << bad;
}

TEST_F(BatteryChargeTest, TheStripScrollsWhileSampling) {
    prepareBattery(0.505, 0.00003);
    auto screen = open();
    ASSERT_TRUE(screen->monitorView());
    EXPECT_EQ(screen->linePoints().size(), 2u) << "a flat trace before the charger";
    tester->connectCharger(hw::Charger::Cable);
    runFor(30);
    EXPECT_GT(screen->linePoints().size(), 2u);
    EXPECT_GT(screen->scaleMarkCount(), 2u);
    for (const auto& p : screen->linePoints())
        EXPECT_LE(p.x, screen->monitorView()->bounds().width() + 1e-9);
    screen->stopTest();
}

class BatteryChargePictures : public BatteryChargeTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(BatteryChargePictures, StripAndReport) {
    const std::string profile = GetParam();
    loadDevice(profile);
    openWindow();
    prepareBattery(0.505, 0.0001);
    auto screen = open();
    tester->connectCharger(hw::Charger::Cable);
    runFor(20);
    EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_TITLE")));
    snapshot("battery-charge-strip-" + profile);
    runUntilEnded(screen, 3600);
    runFor(2);
    snapshot("battery-charge-report-" + profile);
    screen->stopTest();
}

INSTANTIATE_TEST_SUITE_P(Devices, BatteryChargePictures,
                         ::testing::Values("iphone-15-pro", "ipad-air-wifi"), [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
