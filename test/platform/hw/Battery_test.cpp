/*
 * Drives the device's battery on os::Clock and checks its gauge, its notifications, what powers it
 * and how fast it drains. A test sets the battery up, lets the run loop pass time and then reads
 * the level. The fixture logs both kinds of battery notification with the time of each, and tests
 * compare that log with times worked out from the rates. Level and state read as unknown until
 * some user switches monitoring on, so a test that expects a real level() does that first, and
 * again after loading a device, which drops the users.
 */
#include "hw/Battery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/ScreenInfo.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/RunLoop.h"

namespace {

using hw::BatteryState;

class BatteryTest : public kvtest::DeviceTest {
  protected:
    // Takes the start time and registers before the test body runs, so notes hold seconds since
    // the fixture was built. One observer logs both names, which keeps level and state changes in
    // the order they were posted; the tests on order rely on that.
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
    // Holds are kept per user, not counted: switching on twice and off once ends with monitoring
    // off, while A leaving does not end B's hold.
    for (const auto& [user, on] : GetParam().calls) battery().setMonitoringEnabled(on, user);
    // Off shows in three ways that have to agree: the flag, the Unknown state and a negative
    // level.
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
        // GoogleTest allows only letters, digits and underscores here, so "one user on and off"
        // becomes one_user_on_and_off. Names that differ only in punctuation would collide, and
        // duplicates are rejected.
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
    // A level that is set reads as the whole percent below it, not the nearest: 0.4567 gives 0.45,
    // where rounding would give 0.46. trueLevel() keeps the fraction.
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
    // 0.5 and 0.505 both read 50 percent, so only this step to 51 posts; the state change then
    // adds the second note.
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
    // Setting the state above may already have posted notes, as the level did; they are dropped so
    // that the log holds only what charging brings.
    notes.clear();
    // Comes to an end because a full battery stops charging. From 0.97 the level steps at 60, 120
    // and 180 s, three level notes, and the change to Full is posted after the last of them.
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
    // At one percent a second, 2.5 s holds two whole steps, so the level is 0.52 and not 0.525.
    os::RunLoop::main().runFor(2.5);
    EXPECT_NEAR(battery().trueLevel(), 0.52, 1e-9);
    battery().setState(BatteryState::Unplugged);
    // Unplugging has to drop the step due at 3 s; if it stayed queued, this run would carry it out
    // and the level would read 0.53.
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
    // Timeline entries count seconds from the load: 99 s lies before the entry at 100, 111 s after
    // it, and 131 s after the one at 120. A charge rate of 0.001 gives a percent in 10 s, hence
    // 0.31 at 111 s.
    os::RunLoop::main().runFor(99);
    EXPECT_EQ(battery().state(), BatteryState::Unplugged);
    os::RunLoop::main().runFor(12);  // 11 s of charging at 0.1 % a second
    EXPECT_EQ(battery().state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery().level(), 0.31f);
    os::RunLoop::main().runFor(20);  // unplugged again, it drains less than a percent by then
    EXPECT_FLOAT_EQ(battery().level(), 0.9f);
    EXPECT_EQ(battery().state(), BatteryState::Unplugged);
}

TEST_F(BatteryTest, LoadingAProfileClearsTheUsers) {
    battery().setMonitoringEnabled(true, "ChargeManager");
    loadDevice("iphone-8");
    EXPECT_FALSE(battery().isMonitoringEnabled());
    battery().setMonitoringEnabled(true, "ChargeManager");
    // This profile starts out charging at 47 percent, so the drain case that uses it has to take
    // the charger away first.
    EXPECT_EQ(battery().state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery().level(), 0.47f);
}

// What a person does with the phone, in order.
enum class Act { CableIn, CableOut, OnPad, OffPad };

struct PowerCase {
    const char* name;
    const char* deadPart;  // "" for none
    std::vector<Act> acts;
    hw::Charger powers;
    BatteryState state;
};

void PrintTo(const PowerCase& c, std::ostream* os) {
    *os << c.name;
}

class BatteryPower : public BatteryTest, public ::testing::WithParamInterface<PowerCase> {};

// The power source follows what is attached: a cable wins while its port works, a pad powers the
// phone through a working coil, and pulling a cable that is not in changes nothing.
TEST_P(BatteryPower, FollowsWhatPowersTheDevice) {
    const PowerCase& c = GetParam();
    // The fault is in place before the acts, so a cable or pad meets a part that is already dead.
    if (*c.deadPart) {
        hw::Fault dead;
        dead.dead = true;
        device().setFault(c.deadPart, dead);
    }
    battery().setMonitoringEnabled(true, "ChargeManager");
    for (Act act : c.acts) {
        switch (act) {
            case Act::CableIn:
                battery().plugCable(true);
                break;
            case Act::CableOut:
                battery().plugCable(false);
                break;
            case Act::OnPad:
                battery().placeOnPad(true);
                break;
            case Act::OffPad:
                battery().placeOnPad(false);
                break;
        }
    }
    EXPECT_EQ(battery().powerSource(), c.powers);
    EXPECT_EQ(battery().state(), c.state);
}

// The pad has to be remembered while a cable wins: in CableOutOnThePad the phone is laid on the
// pad with the cable in, and pulling the cable hands over to the pad without a new act. A dead
// part rules out only its own way in, so a dead connector leaves the pad working and a dead coil
// the cable.
INSTANTIATE_TEST_SUITE_P(
    Acts, BatteryPower,
    ::testing::Values(
        PowerCase{"Cable", "", {Act::CableIn}, hw::Charger::Cable, BatteryState::Charging},
        PowerCase{"Pad", "", {Act::OnPad}, hw::Charger::Wireless, BatteryState::Charging},
        PowerCase{"CableWinsOverThePad",
                  "",
                  {Act::OnPad, Act::CableIn},
                  hw::Charger::Cable,
                  BatteryState::Charging},
        PowerCase{"PullingACableThatIsNotInLeavesThePad",
                  "",
                  {Act::OnPad, Act::CableOut},
                  hw::Charger::Wireless,
                  BatteryState::Charging},
        PowerCase{"CableOutOnThePad",
                  "",
                  {Act::CableIn, Act::OnPad, Act::CableOut},
                  hw::Charger::Wireless,
                  BatteryState::Charging},
        PowerCase{"LiftedOffThePad",
                  "",
                  {Act::OnPad, Act::OffPad},
                  hw::Charger::None,
                  BatteryState::Unplugged},
        PowerCase{"LiftingLeavesTheCable",
                  "",
                  {Act::OnPad, Act::CableIn, Act::OffPad},
                  hw::Charger::Cable,
                  BatteryState::Charging},
        PowerCase{
            "DeadPort", "connector", {Act::CableIn}, hw::Charger::None, BatteryState::Unplugged},
        PowerCase{"DeadPortOnThePad",
                  "connector",
                  {Act::OnPad, Act::CableIn},
                  hw::Charger::Wireless,
                  BatteryState::Charging},
        PowerCase{"DeadCoil",
                  "wirelessCharging",
                  {Act::OnPad},
                  hw::Charger::None,
                  BatteryState::Unplugged},
        PowerCase{"DeadCoilOnTheCable",
                  "wirelessCharging",
                  {Act::OnPad, Act::CableIn},
                  hw::Charger::Cable,
                  BatteryState::Charging}),
    [](const auto& info) { return std::string(info.param.name); });

struct DrainCase {
    const char* name;
    const char* profile;
    std::function<void(hw::Device&)> setup;
    double percentPerHour;
};

void PrintTo(const DrainCase& c, std::ostream* os) {
    *os << c.name;
}

class BatteryDrain : public BatteryTest, public ::testing::WithParamInterface<DrainCase> {};

// Unplugged, the battery drains by what the device draws out of what it holds: an iPhone 15 Pro
// (3274 mAh at 3.85 V, 12.6 Wh) with its 6.1-inch screen lit at 0.6 draws 0.15 W for the system and
// 0.48 W for the panel; an iPhone 8 (1821 mAh, 7.0 Wh) lights a 4.7-inch panel.
TEST_P(BatteryDrain, LosesWhatTheDeviceDraws) {
    const DrainCase& c = GetParam();
    loadDevice(c.profile);
    c.setup(device());
    // Read after setup, since that may change the battery. The run lasts 3600 s, so the loss times
    // 100 is percent per hour without further scaling; as loaded it is 0.63 W out of 12.6 Wh, 5
    // percent.
    const double before = battery().trueLevel();
    os::RunLoop::main().runFor(3600);
    EXPECT_NEAR((before - battery().trueLevel()) * 100, c.percentPerHour, 0.01);
}

constexpr double kPro = 3274 * 3.85 / 1000;  // Wh
constexpr double kEight = 1821 * 3.85 / 1000;
constexpr double kPanel = 0.8;                                    // W, a 6.1-inch panel at full
// Panel power scales with screen area, taken here in points: 375 * 667 over 393 * 852 is 0.747,
// which makes 0.6 W at full brightness.
constexpr double kEightPanel = kPanel * 375 * 667 / (393 * 852);  // a 4.7-inch one

// While the battery drains, the expected value is watts drawn over Wh held, times 100. The torch
// case adds its watt to the 0.63 W in use, 1.63 / 12.6, or 12.9 percent an hour; the dark display
// leaves the system's 0.15 W, 1.2 percent.
INSTANTIATE_TEST_SUITE_P(
    Uses, BatteryDrain,
    ::testing::Values(
        DrainCase{"AsLoaded", "iphone-15-pro", [](hw::Device&) {},
                  (0.15 + kPanel * 0.6) / kPro * 100},
        DrainCase{"FullBrightness", "iphone-15-pro",
                  [](hw::Device& d) { d.screen().setBrightness(1); }, (0.15 + kPanel) / kPro * 100},
        DrainCase{"DarkDisplay", "iphone-15-pro",
                  [](hw::Device& d) {
                      hw::Fault dead;
                      dead.dead = true;
                      d.setFault("display", dead);
                  },
                  0.15 / kPro * 100},
        DrainCase{"APartDrawingAWatt", "iphone-15-pro",
                  [](hw::Device& d) { d.battery().setLoad("torch", 1.0); },
                  (1.15 + kPanel * 0.6) / kPro * 100},
        DrainCase{"WornTo74Percent", "iphone-15-pro",
                  [](hw::Device& d) {
                      hw::Fault worn;
                      // -2.6 dB as an amplitude ratio is 10^(-2.6 / 20) = 0.741: the battery holds
                      // that share of its charge while the draw stays the same, so the drain rises
                      // from 5 to 6.7 percent an hour.
                      worn.gainDb = -2.6;
                      d.setFault("battery", worn);
                  },
                  (0.15 + kPanel * 0.6) / (kPro * std::pow(10, -2.6 / 20)) * 100},
        DrainCase{"SmallerPhone", "iphone-8",
                  [](hw::Device& d) { d.battery().connectCharger(hw::Charger::None); },
                  (0.15 + kEightPanel * 0.45) / kEight * 100},
        DrainCase{"OnACharger", "iphone-15-pro",
                  [](hw::Device& d) {
                      // A rate of 0 keeps the cable from raising the level, so what is left to see
                      // is that the drain has stopped.
                      d.battery().setChargeRate(0);
                      d.battery().connectCharger(hw::Charger::Cable);
                  },
                  0},
        DrainCase{"Dead", "iphone-15-pro",
                  [](hw::Device& d) {
                      hw::Fault dead;
                      dead.dead = true;
                      d.setFault("battery", dead);
                  },
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// The gauge goes down a whole percent each time a percent's worth is used (720 s on the iPhone 15
// Pro as loaded), and each step is posted to whoever watches. Unwatched, nothing waits on the
// clock: the level is what was used by the time it is read.
TEST_F(BatteryTest, TheGaugeStepsDownAWholePercentAtATime) {
    const double percentSeconds = 0.01 * kPro * 3600 / (0.15 + kPanel * 0.6);
    battery().setMonitoringEnabled(true, "StatusBattery");
    os::RunLoop::main().runFor(percentSeconds - 5);
    EXPECT_FLOAT_EQ(battery().level(), 0.82f);
    EXPECT_EQ(levelNotes(), 0);
    // Now 5 s past the fourth step, 4 * 720 + 5, so the gauge has gone from 0.82 to 0.78. Stopping
    // 5 s to either side of a step keeps rounding from deciding the result.
    os::RunLoop::main().runFor(3 * percentSeconds + 10);
    EXPECT_FLOAT_EQ(battery().level(), 0.78f);
    ASSERT_EQ(levelNotes(), 4);
    EXPECT_NEAR(notes.front().first, percentSeconds, 1e-3);
    EXPECT_NEAR(notes.back().first, 4 * percentSeconds, 1e-3);

    battery().setMonitoringEnabled(false, "StatusBattery");
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle(1)) << os::RunLoop::main().describePending();
    // The clock moves without the run loop here, so the ten percent have to be worked out from the
    // time passed, 0.78 to 0.68.
    os::Clock::shared().advance(10 * percentSeconds);
    battery().setMonitoringEnabled(true, "StatusBattery");
    EXPECT_FLOAT_EQ(battery().level(), 0.68f);

    // Empty, it stays empty and nothing waits.
    battery().setLevel(0.01);
    // Twice the time the last percent lasts, which would give -0.01 if the level did not stop at
    // 0.
    os::RunLoop::main().runFor(2 * percentSeconds);
    EXPECT_FLOAT_EQ(battery().level(), 0.0f);
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle(1)) << os::RunLoop::main().describePending();
}

}  // namespace
