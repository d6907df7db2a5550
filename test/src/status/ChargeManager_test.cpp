// The charge recorder on the virtual clock: daily charge usage, the full-charge notice, the
// estimates and the radio flags.
#include "status/ChargeManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StatusTest.h"
#include "core/CustomSetting.h"
#include "hw/Battery.h"
#include "hw/SystemInfo.h"
#include "notifications/LocalNotifications.h"
#include "os/Format.h"
#include "radios/Bluetooth.h"

namespace {

class ChargeManagerTest : public StatusTest {
  protected:
    hw::Battery& battery() const { return device().battery(); }

    static int64_t historyRows() { return scalar("SELECT COUNT(*) FROM charge_history"); }

    static size_t delivered() {
        return notifications::LocalNotificationCenter::shared().delivered().size();
    }
};

TEST_F(ChargeManagerTest, DailyUsageCountsTheRisesOfEachLocalDay) {
    setLocal(2026, 4, 5, 8);
    battery().setLevel(0.40);
    auto manager = ChargeManager::getInstance();  // the first sample at once
    EXPECT_EQ(historyRows(), 1);
    EXPECT_EQ(ChargeManager::getChargeTotalUsage(), 0);
    EXPECT_EQ(manager->getLastLV(), 40);
    for (double level : {0.43, 0.43, 0.41, 0.45}) {
        battery().setLevel(level);
        runFor(ChargeManager::kSampleInterval);
    }
    EXPECT_EQ(historyRows(), 5);
    EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026),
              (std::map<std::string, int>{{"05", 7}}));

    // A rise across midnight has no baseline on the new day.
    setLocal(2026, 4, 6, 0, 0, 5);
    battery().setLevel(0.50);
    manager->updateChargeRecord();
    EXPECT_EQ(manager->getLastLV(), 50);  // sampled on the 6th
    battery().setLevel(0.52);
    manager->updateChargeRecord();
    EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026),
              (std::map<std::string, int>{{"05", 7}, {"06", 2}}));
    EXPECT_EQ(ChargeManager::getChargeTotalUsage(), 9);
    EXPECT_TRUE(ChargeManager::getChargeUsageWithMonth_Year(5, 2026).empty());
}

// A day whose level never rose books no usage; a rise counts from a first sample of 1 %.
TEST_F(ChargeManagerTest, AFlatDayBooksNothingAndARiseCountsFromOnePercent) {
    setLocal(2026, 4, 11, 8);
    battery().setLevel(0.50);
    auto manager = ChargeManager::getInstance();
    runFor(ChargeManager::kSampleInterval);
    EXPECT_EQ(historyRows(), 2);
    EXPECT_TRUE(ChargeManager::getChargeUsageWithMonth_Year(4, 2026).empty());
    setLocal(2026, 4, 12, 8);
    battery().setLevel(0.01);
    manager->updateChargeRecord();
    EXPECT_EQ(manager->getLastLV(), 1);
    battery().setLevel(0.05);
    manager->updateChargeRecord();
    EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026),
              (std::map<std::string, int>{{"12", 4}}));
    // A sample at 0 % stands for no level at all: the rise after it is not booked.
    setLocal(2026, 4, 13, 8);
    battery().setLevel(0);
    manager->updateChargeRecord();
    battery().setLevel(0.03);
    manager->updateChargeRecord();
    EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026),
              (std::map<std::string, int>{{"12", 4}}));
}

TEST_F(ChargeManagerTest, KeepsRecordingAfterAnotherUserSwitchesMonitoringOff) {
    setLocal(2026, 4, 7, 8);
    battery().setLevel(0.60);
    auto manager = ChargeManager::getInstance();
    // The charge-rate test switches monitoring on for its run and off when it stops.
    battery().setMonitoringEnabled(true, "BatteryChargeTest");
    battery().setMonitoringEnabled(false, "BatteryChargeTest");
    battery().setLevel(0.64);
    runFor(ChargeManager::kSampleInterval);
    EXPECT_EQ(manager->getLastLV(), 64);
    EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026),
              (std::map<std::string, int>{{"07", 4}}));
}

// A charger of each speed takes the battery from 20 % to full on the clock: the day's usage is the
// 80 points charged, the full-charge notice comes once, 600 s after full at the latest sample tick,
// and the estimate counts the trickle phase down.
TEST_F(ChargeManagerTest, FastAndSlowChargersToTheFullChargeNotice) {
    struct Case {
        const char* name;
        double rate;       // level per second
        double taperFrom;  // above this level the rate halves
        int day;           // of April 2026
    };
    const Case cases[] = {{"fast", 0.0008, 0.8, 9}, {"slow", 0.0002, 1.0, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.relaunch();
        notifications::LocalNotificationCenter::shared().cancelAllLocalNotifications();
        const size_t before = delivered();
        setLocal(2026, 4, c.day, 1);
        battery().setLevel(0.20);
        battery().setState(hw::BatteryState::Unplugged);
        battery().setChargeRate(c.rate);
        battery().setTaperFrom(c.taperFrom);
        auto manager = ChargeManager::getInstance();
        const int atTwenty = manager->getEstChargeTime();
        battery().connectCharger(hw::Charger::Cable);
        EXPECT_GT(atTwenty, 100);

        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return manager->isFull(); }, 20 * 3600));
        const double fullAt = *manager->fullTime();
        EXPECT_EQ(battery().state(), hw::BatteryState::Full);
        EXPECT_EQ(manager->getEstChargeTime(), 10);  // the trickle phase just began
        runFor(300);
        EXPECT_EQ(manager->getEstChargeTime(), 5);
        runFor(250);  // 550 s full: too soon for the notice
        EXPECT_EQ(delivered(), before);
        runFor(150);  // 700 s full
        EXPECT_EQ(manager->getEstChargeTime(), 0);
        ASSERT_EQ(delivered(), before + 1);
        // Once the battery has stayed full for ten minutes: the 30-s checks count from full.
        const auto delivery = notifications::LocalNotificationCenter::shared().delivered().back();
        EXPECT_GE(delivery.at, fullAt + 600);
        EXPECT_LE(delivery.at, fullAt + 600 + 1);
        EXPECT_FALSE(delivery.notification->alertBody.empty());
        runFor(3600);
        EXPECT_EQ(delivered(), before + 1);
        EXPECT_FALSE(manager->isFullAlertTimerRunning());
        // Charged from 20 to 100 that day, the first sample at 20.
        EXPECT_EQ(ChargeManager::getChargeUsageWithMonth_Year(4, 2026)[os::format("%02d", c.day)],
                  80);

        // Falling below full clears the flag; a second full charge in this run notifies no more.
        battery().setLevel(0.99);
        runFor(ChargeManager::kSampleInterval);
        EXPECT_FALSE(manager->isFull());
        // Its estimate counts the way to full again, not the time since the last full charge.
        EXPECT_GE(manager->getEstChargeTime(), 10);
        battery().connectCharger(hw::Charger::Cable);
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return manager->isFull(); }, 3 * 3600));
        runFor(1200);
        EXPECT_EQ(delivered(), before + 1);
    }
}

// The notice needs a charge that reached full and stayed there: none for a phone at 100 % off the
// charger, none when the level falls back before the ten minutes are up.
TEST_F(ChargeManagerTest, NoChargeDoneNoticeWithoutAFullChargeThatLasts) {
    setLocal(2026, 4, 13, 8);
    notifications::LocalNotificationCenter::shared().cancelAllLocalNotifications();
    const size_t before = delivered();
    battery().setLevel(1.0);
    battery().setState(hw::BatteryState::Unplugged);
    auto manager = ChargeManager::getInstance();
    runFor(1200);
    EXPECT_FALSE(manager->isFull());
    EXPECT_EQ(delivered(), before);
    // Full on the cable, taken off five minutes later and used down to 99 %.
    battery().setLevel(1.0);
    battery().setState(hw::BatteryState::Full);
    runFor(ChargeManager::kSampleInterval);
    ASSERT_TRUE(manager->isFull());
    runFor(300);
    battery().setState(hw::BatteryState::Unplugged);
    battery().setLevel(0.99);
    runFor(1200);
    EXPECT_FALSE(manager->isFull());
    EXPECT_EQ(delivered(), before);
}

TEST_F(ChargeManagerTest, ChargeTimeEstimates) {
    struct Case {
        const char* model;
        double level;
        int minutes;
    };
    const Case cases[] = {
        {"iPhone16,1", 0.5, 102}, {"iPhone16,1", 0.8, 49}, {"iPhone16,1", 0.9, 29},
        {"iPhone16,1", 0.0, 191}, {"iPhone16,1", 1.0, 10},
    };
    setLocal(2026, 4, 10, 9);
    auto manager = ChargeManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        battery().setLevel(c.level);
        EXPECT_FLOAT_EQ(manager->getMAHRatio(), 1.2f);
        EXPECT_EQ(manager->getEstChargeTime(), c.minutes);
    }
    // An unknown level (monitoring off for everyone) still gives a finite, non-negative figure.
    battery().setMonitoringEnabled(false, ChargeManager::kMonitoringUser);
    EXPECT_EQ(battery().level(), -1.0f);
    EXPECT_GE(manager->getEstChargeTime(), 0);
    EXPECT_LT(manager->getEstRunningTime(), 0);
    battery().setMonitoringEnabled(true, ChargeManager::kMonitoringUser);
}

// On this model's battery (factor 1.2) and on an iPhone 8's (1.3, whose figures do not end in a
// whole minute: a minute more or less of any term shows).
TEST_F(ChargeManagerTest, RunningTimeFollowsTheRadios) {
    struct Case {
        bool wifi, wwan, gps, bt;
        bool onWiFi;  // the app's network is Wi-Fi
        int minutes, onAnIPhone8;
    };
    const Case cases[] = {
        {false, false, false, false, true, 1350, 1461},
        {true, false, false, false, true, 1200, 1311},
        {true, true, false, false, true, 1080, 1191},
        {true, true, false, false, false, 1200, 1311},
        {false, true, false, false, true, 1110, 1221},
        {false, true, true, true, true, 1008, 1120},
    };
    for (const char* profile : {"", "iphone-8"}) {
        SCOPED_TRACE(profile);
        if (*profile) loadDevice(profile);
        setLocal(2026, 4, 10, 9);
        battery().setMonitoringEnabled(true, ChargeManager::kMonitoringUser);
        battery().setLevel(1.0);
        auto manager = ChargeManager::getInstance();
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.wifi << c.wwan << c.gps << c.bt << c.onWiFi);
            CustomSetting::sharedInstance().setNetworkTypeProvider(
                [onWiFi = c.onWiFi] { return onWiFi ? 0 : 2; });
            manager->setWiFiEnabled(c.wifi);
            manager->setWWANEnabled(c.wwan);
            manager->setGPSEnabled(c.gps);
            manager->setBTEnabled(c.bt);
            EXPECT_EQ(manager->getEstRunningTime(), *profile ? c.onAnIPhone8 : c.minutes);
        }
    }
}

// The time to full on other batteries: a tablet's (factor 6) below and above 80 %, and near full
// on this model's, where the trickle phase's minutes tip the figure.
TEST_F(ChargeManagerTest, ChargeTimeOnOtherBatteries) {
    struct Case {
        const char* profile;
        double level;
        int minutes;
    };
    const Case cases[] = {{"", 0.98, 13}, {"ipad-air-wifi", 0.5, 472}, {"ipad-air-wifi", 0.8, 205}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.profile << c.level);
        if (*c.profile) loadDevice(c.profile);
        setLocal(2026, 4, 10, 9);
        battery().setMonitoringEnabled(true, ChargeManager::kMonitoringUser);
        battery().setLevel(c.level);
        EXPECT_EQ(ChargeManager::getInstance()->getEstChargeTime(), c.minutes);
    }
}

TEST(ChargeManagerRatio, BatteryFactorOfTheModel) {
    const std::pair<const char*, float> cases[] = {
        {"iPhone3,1", 0.9f},  {"iPhone6,2", 1.0f},  {"iPhone8,2", 1.6f},  {"iPhone8,4", 1.2f},
        {"iPhone10,1", 1.3f}, {"iPhone10,3", 1.8f}, {"iPhone12,1", 1.2f}, {"iPod9,1", 1.2f},
        {"iPod7,1", 0.7f},    {"iPad2,4", 4.4f},    {"iPad2,5", 2.8f},    {"iPad3,6", 7.3f},
        {"iPad4,3", 5.6f},    {"iPad4,9", 4.1f},    {"iPad5,2", 3.3f},    {"iPad8,8", 4.7f},
        {"iPad13,1", 6.0f},   {"", 1.2f},
    };
    for (const auto& [model, ratio] : cases)
        EXPECT_FLOAT_EQ(ChargeManager::mahRatioOfModel(model), ratio) << model;
}

TEST_F(ChargeManagerTest, RadioFlagsFromTheInterfacesAndSwitches) {
    struct Case {
        uint32_t cellFlags;
        bool withWiFi;
        bool wifi, wwan;
    };
    constexpr uint32_t kIdle = hw::kIffMulticast | hw::kIffPointToPoint;  // 0x8010
    const Case cases[] = {
        {kIdle, false, false, false},
        {kIdle | hw::kIffUp, false, false, true},
        {kIdle | hw::kIffUp, true, true, true},
    };
    setLocal(2026, 4, 10, 9);
    auto manager = ChargeManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellFlags);
        std::vector<hw::InterfaceSpec> specs;
        hw::InterfaceSpec cell;
        cell.name = "pdp_ip0";
        cell.flags = c.cellFlags;
        cell.ipv4 = "10.1.2.3";
        specs.push_back(cell);
        if (c.withWiFi) {
            hw::InterfaceSpec wifi;
            wifi.name = "en0";
            wifi.flags = hw::kIffUp | hw::kIffRunning;
            wifi.ipv4 = "192.168.0.4";
            specs.push_back(wifi);
        }
        device().system().setInterfaces(specs);
        manager->chkNetDevice();
        EXPECT_EQ(manager->isWiFiEnabled(), c.wifi);
        EXPECT_EQ(manager->isWWANEnabled(), c.wwan);
    }
    manager->chkGPSStat();
    EXPECT_TRUE(manager->isGPSEnabled());
}

// The recorder watches Bluetooth without the system asking the person to switch it on: its flag
// follows the switch, and no prompt comes up while Bluetooth is off.
TEST_F(ChargeManagerTest, WatchesBluetoothWithoutAskingToSwitchItOn) {
    setLocal(2026, 4, 10, 9);
    auto& radio = radios::BluetoothRadio::current();
    radio.setPoweredOn(false);
    auto manager = ChargeManager::getInstance();
    runFor(1);
    EXPECT_FALSE(manager->isBTEnabled());
    radio.setPoweredOn(true);
    runFor(1);
    EXPECT_TRUE(manager->isBTEnabled());
    EXPECT_EQ(radio.powerAlerts(), 0);
}

}  // namespace
