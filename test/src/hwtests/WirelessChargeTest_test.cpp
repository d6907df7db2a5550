// The wireless charging check: it passes only when power arrives through a pad, on a device whose
// coil works, and it keeps its own watch on the battery whoever else stops monitoring.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HwTestsFixture.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hwtests/battery/WirelessChargeTestViewController.h"
#include "ui/ImageView.h"

namespace {

class WirelessChargeTest : public HwTestsTest {
  protected:
    std::shared_ptr<WirelessChargeTestViewController> open(bool oneTap) {
        auto screen = std::make_shared<WirelessChargeTestViewController>();
        if (oneTap)
            embedOneTap(screen, CheckTypeWirelessCharge);
        else
            presentSingle(screen, CheckTypeWirelessCharge);
        return screen;
    }
    // The person confirms the preparation alert, once it has come up.
    void confirm() {
        ASSERT_TRUE(tester->waitUntil([&] { return tester->isAlertShowing(); }));
        EXPECT_EQ(tester->alertMessage(),
                  CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_PREPARATION_CHECK_MESSAGE"));
        ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
        runFor(1.5);  // the alert's transitions end, then its action runs
    }
};

struct PadCase {
    const char* name;
    const char* profile;
    hw::Charger placed;  // what the person does once asked
    double level;        // the battery's level when the test starts
    bool passes;
};

const PadCase kPadCases[] = {
    {"OnPad", "iphone-15-pro", hw::Charger::Wireless, 0.5, true},
    {"FullOnPad", "iphone-15-pro", hw::Charger::Wireless, 1.0, true},
    // A cable's power says nothing of the coil.
    {"CableOnly", "iphone-15-pro", hw::Charger::Cable, 0.5, false},
    {"NothingDone", "iphone-15-pro", hw::Charger::None, 0.5, false},
    // The worn phone's coil is dead: on the pad it stays unplugged.
    {"DeadCoil", "iphone-15-pro-worn", hw::Charger::Wireless, 0.5, false},
};

class WirelessChargePads : public WirelessChargeTest,
                           public ::testing::WithParamInterface<PadCase> {};

TEST_P(WirelessChargePads, PassesOnlyOnAWorkingPad) {
    const PadCase& c = GetParam();
    loadDevice(c.profile);
    device().battery().setLevel(c.level);
    for (bool oneTap : {false, true}) {
        SCOPED_TRACE(oneTap ? "one-tap" : "single");
        flow->reports.clear();
        auto screen = open(oneTap);
        confirm();
        EXPECT_TRUE(screen->isWatching());
        runFor(1);
        EXPECT_FALSE(screen->hasEnded()) << "nothing done yet";
        tester->connectCharger(c.placed);
        runFor(12);  // past the countdown
        EXPECT_TRUE(screen->hasEnded());
        EXPECT_EQ(!screen->isFailed(), c.passes);
        EXPECT_FALSE(screen->isWatching());
        EXPECT_TRUE(device().battery().monitoringUsers().empty())
            << "the screen lets go of monitoring when it stops";
        if (oneTap) {
            ASSERT_FALSE(flow->reports.empty());
            EXPECT_EQ(flow->reports.back().kind, c.passes ? "passed" : "failed");
        } else if (screen->presentingViewController()) {
            screen->closePressed();
            runFor(1);
        }
        if (oneTap) screen->view()->removeFromSuperview();
        tester->connectCharger(hw::Charger::None);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WirelessChargePads, ::testing::ValuesIn(kPadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WirelessChargeTest, CableAtStartDoesNotPassButMovingToThePadDoes) {
    loadDevice("iphone-8");  // on the cable from the start
    ASSERT_EQ(device().battery().trueState(), hw::BatteryState::Charging);
    auto screen = open(true);
    confirm();
    runFor(3);
    EXPECT_FALSE(screen->hasEnded());
    tester->connectCharger(hw::Charger::Wireless);
    runFor(0.3);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_FALSE(screen->isFailed());
}

TEST_F(WirelessChargeTest, WatchesWhateverOtherUsersOfMonitoringDo) {
    // The charge recorder monitors, then a charge-rate run switches its own use off: the watch
    // here still reads the battery.
    auto& battery = device().battery();
    battery.setMonitoringEnabled(true, "ChargeRecorder");
    battery.setMonitoringEnabled(true, "BatteryChargeTest");
    auto screen = open(false);
    confirm();
    battery.setMonitoringEnabled(false, "BatteryChargeTest");
    battery.setMonitoringEnabled(false, "ChargeRecorder");
    tester->connectCharger(hw::Charger::Wireless);
    runFor(0.3);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_FALSE(screen->isFailed());
}

TEST_F(WirelessChargeTest, SkipEndsWithoutWatching) {
    auto screen = open(true);
    ASSERT_TRUE(tester->waitUntil([&] { return tester->isAlertShowing(); }));
    ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_SKIP")));
    runFor(1.5);
    EXPECT_FALSE(screen->isWatching());
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().kind, "skipped");
}

TEST_F(WirelessChargeTest, PictureWhileWaitingOnPhoneAndTablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        loadDevice(profile);
        openWindow();
        auto screen = open(false);
        confirm();
        runFor(2);
        ASSERT_TRUE(screen->phoneImg());
        EXPECT_TRUE(tester->isVisible(*screen->phoneImg()));
        EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_HINT")));
        snapshot(std::string("wireless-charge-") + profile);
        screen->closePressed();
        runFor(1);
    }
}

}  // namespace
