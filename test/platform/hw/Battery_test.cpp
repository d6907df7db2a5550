#include "hw/Battery.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/RunLoop.h"

namespace {

using hw::BatteryState;

class BatteryTest : public kvtest::DeviceTest {
  protected:
    BatteryTest() {
        start = os::Clock::shared().now();
        token = os::NotificationCenter::defaultCenter().addObserver(
            "", nullptr, [this](const os::Notification& n) {
                if (n.name == hw::kBatteryLevelDidChangeNotification ||
                    n.name == hw::kBatteryStateDidChangeNotification) {
                    notes.emplace_back(os::Clock::shared().now() - start, n.name);
                }
            });
    }
    hw::Battery& battery() { return device().battery(); }
    int levelNotes() const {
        return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const auto& n) {
            return n.second == hw::kBatteryLevelDidChangeNotification;
        }));
    }

    double start = 0;
    os::NotificationCenter::Token token;
    std::vector<std::pair<double, std::string>> notes;
};

// A sequence of switch calls (user, on) and whether monitoring is on afterwards.
struct SwitchCase {
    const char* name;
    std::vector<std::pair<std::string, bool>> calls;
    bool on;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class BatterySwitch : public BatteryTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(BatterySwitch, IsOnWhileAnyUserHoldsIt) {
    for (const auto& [user, on] : GetParam().calls) battery().setMonitoringEnabled(on, user);
    EXPECT_EQ(battery().isMonitoringEnabled(), GetParam().on);
    EXPECT_EQ(battery().state() != BatteryState::Unknown, GetParam().on);
    EXPECT_EQ(battery().level() >= 0, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Users, BatterySwitch,
    ::testing::Values(
        SwitchCase{"never switched on", {}, false},
        SwitchCase{"one user", {{"ChargeManager", true}}, true},
        SwitchCase{
            "one user on and off", {{"ChargeManager", true}, {"ChargeManager", false}}, false},
        SwitchCase{
            "a test leaving keeps the recorder's",
            {{"ChargeManager", true}, {"BatteryChargeTest", true}, {"BatteryChargeTest", false}},
            true},
        SwitchCase{"switching on twice is one hold",
                   {{"BatteryChargeTest", true},
                    {"BatteryChargeTest", true},
                    {"BatteryChargeTest", false}},
                   false},
        SwitchCase{"off by a user who never switched on",
                   {{"StatusBattery", true}, {"Other", false}},
                   true},
        SwitchCase{
            "all users gone", {{"A", true}, {"B", true}, {"A", false}, {"B", false}}, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(BatteryTest, ReadsWholePercentsAndUnknownWhileOff) {
    EXPECT_FLOAT_EQ(battery().level(), -1.0f);
    EXPECT_EQ(battery().state(), BatteryState::Unknown);
    battery().setMonitoringEnabled(true, "ChargeManager");
    EXPECT_FLOAT_EQ(battery().level(), 0.82f);
    EXPECT_EQ(battery().state(), BatteryState::Unplugged);
    battery().setLevel(0.4567);
    EXPECT_FLOAT_EQ(battery().level(), 0.45f);
    EXPECT_DOUBLE_EQ(battery().trueLevel(), 0.4567);
    EXPECT_EQ(battery().monitoringUsers(), std::vector<std::string>{"ChargeManager"});
}

TEST_F(BatteryTest, NotificationsOnlyWhileMonitoring) {
    battery().setLevel(0.5);
    EXPECT_TRUE(notes.empty());
    battery().setMonitoringEnabled(true, "StatusBattery");
    battery().setLevel(0.505);  // same whole percent
    EXPECT_TRUE(notes.empty());
    battery().setLevel(0.51);
    battery().setState(BatteryState::Charging);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].second, hw::kBatteryLevelDidChangeNotification);
    EXPECT_EQ(notes[1].second, hw::kBatteryStateDidChangeNotification);
}

TEST_F(BatteryTest, ChargingRaisesTheLevelOnTheClockUntilFull) {
    battery().setMonitoringEnabled(true, "BatteryChargeTest");
    battery().setLevel(0.97);
    battery().setChargeRate(0.01 / 60);  // one percent a minute
    battery().setState(BatteryState::Charging);
    notes.clear();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_EQ(battery().state(), BatteryState::Full);
    EXPECT_FLOAT_EQ(battery().level(), 1.0f);
    EXPECT_EQ(levelNotes(), 3);
    EXPECT_NEAR(notes.front().first, 60, 1e-6);
    EXPECT_NEAR(notes.back().first, 180, 1e-6);
    EXPECT_EQ(notes.back().second, hw::kBatteryStateDidChangeNotification);
}

TEST_F(BatteryTest, UnpluggingStopsCharging) {
    battery().setLevel(0.5);
    battery().setChargeRate(0.01);
    battery().setState(BatteryState::Charging);
    os::RunLoop::main().runFor(2.5);
    EXPECT_NEAR(battery().trueLevel(), 0.52, 1e-9);
    battery().setState(BatteryState::Unplugged);
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_NEAR(battery().trueLevel(), 0.52, 1e-9);
}

TEST_F(BatteryTest, ProfileTimelineAndChargeRate) {
    auto json = device().profile().json;
    json["battery"] = {{"level", 0.3},
                       {"state", "unplugged"},
                       {"chargeRate", 0.001},
                       {"timeline",
                        {{{"at", 100}, {"state", "charging"}},
                         {{"at", 120}, {"level", 0.9}, {"state", "unplugged"}}}}};
    device().loadProfile(json, "timeline");
    battery().setMonitoringEnabled(true, "StatusBattery");
    os::RunLoop::main().runFor(99);
    EXPECT_EQ(battery().state(), BatteryState::Unplugged);
    os::RunLoop::main().runFor(12);  // 11 s of charging at 0.1 % a second
    EXPECT_EQ(battery().state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery().level(), 0.31f);
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_FLOAT_EQ(battery().level(), 0.9f);
    EXPECT_EQ(battery().state(), BatteryState::Unplugged);
}

TEST_F(BatteryTest, LoadingAProfileClearsTheUsers) {
    battery().setMonitoringEnabled(true, "ChargeManager");
    loadDevice("iphone-8");
    EXPECT_FALSE(battery().isMonitoringEnabled());
    battery().setMonitoringEnabled(true, "ChargeManager");
    EXPECT_EQ(battery().state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery().level(), 0.47f);
}

}  // namespace
