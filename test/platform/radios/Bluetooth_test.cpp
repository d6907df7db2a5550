/*
 * Runs central managers against the simulated Bluetooth radio of a device profile and records what
 * their delegate hears. State reports and discoveries arrive with a delay on the main run loop, so
 * a test makes a manager, starts a scan, runs the loop for some seconds and then inspects the
 * record. What is heard depends on the radio's power, on the hardware being present and on a fault
 * whose gain is added to each signal. A manager does not keep its delegate alive; the fixture
 * does.
 */
#include "radios/Bluetooth.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using radios::BluetoothRadio;
using radios::CentralManager;
using radios::ManagerState;

// The central manager's delegate hears on main here, as the app asks.
class Central : public radios::CentralManagerDelegate {
  public:
    void centralManagerDidUpdateState(CentralManager& central) override {
        EXPECT_TRUE(os::isMainThread());
        // Reads the state from inside the callback, so the record shows that the manager had
        // already changed when it reported.
        states.push_back(central.state());
    }
    void centralManager_didDiscoverPeripheral_advertisementData_RSSI(
        CentralManager&, const radios::Peripheral& peripheral, const os::Value& advertisement,
        double rssi) override {
        // Stamped with the clock's time on arrival, which lets a test compare it with the start of
        // the scan.
        found.push_back({os::Clock::shared().now(), peripheral.name, advertisement, rssi});
    }
    struct Found {
        double at;
        std::string name;
        os::Value advertisement;
        double rssi;
    };
    std::vector<ManagerState> states;
    std::vector<Found> found;
};

class BluetoothTest : public kvtest::DeviceTest {
  protected:
    // With null as the second argument the delegate is called on the main thread.
    std::shared_ptr<CentralManager> make(const os::Value& options = {}) {
        return CentralManager::create(central, nullptr, options);
    }
    static void run(double seconds) { os::RunLoop::main().runFor(seconds); }
    // The fixture's share keeps the delegate alive while managers use it; one test gives it up on
    // purpose.
    std::shared_ptr<Central> central = std::make_shared<Central>();
};

struct StateCase {
    const char* profile;
    ManagerState state;
    std::vector<std::string> heard;  // names, in order, after a scan of 5 s
    hw::Fault fault = {};            // of the radio, on top of the profile's
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.profile;
}

class BluetoothProfileTest : public BluetoothTest,
                             public ::testing::WithParamInterface<StateCase> {};

TEST_P(BluetoothProfileTest, StateAndPeripheralsHeard) {
    const StateCase& c = GetParam();
    // Comes before the fault, which is set on whichever device is loaded at that moment.
    loadDevice(c.profile);
    // A case without a fault of its own sets nothing, so whatever the profile brings, such as the
    // dead radio of the worn phone, stays in force.
    if (!c.fault.healthy()) device().setFault("bluetooth", c.fault);
    auto manager = make();
    // A new manager does not know the radio's state yet. The first report follows after
    // kStateDelay, and there must be exactly one.
    EXPECT_EQ(manager->state(), ManagerState::Unknown);
    run(BluetoothRadio::kStateDelay);
    ASSERT_EQ(central->states.size(), 1u);
    EXPECT_EQ(central->states[0], c.state);
    EXPECT_EQ(manager->state(), c.state);
    const double started = os::Clock::shared().now();
    manager->scanForPeripheralsWithServices({});
    run(5);
    std::vector<std::string> names;
    for (const auto& f : central->found) names.push_back(f.name);
    EXPECT_EQ(names, c.heard);
    if (!central->found.empty()) {
        const auto& first = central->found[0];
        // The empty default makes an advertisement without a name fail the comparison instead of
        // throwing.
        EXPECT_EQ(first.advertisement.value(radios::kAdvertisementDataLocalNameKey, ""),
                  first.name);
        // Strictly later: discoveries take time and are not delivered within the scan call.
        EXPECT_GT(first.at, started);
    }
}

// The names are in order of discovery. With a gain of -36 the band arrives at -58 - 36 = -94 dBm
// and is still heard, while the speaker, normally at -71, drops to -107 and is lost.
INSTANTIATE_TEST_SUITE_P(
    Profiles, BluetoothProfileTest,
    ::testing::Values(
        StateCase{"iphone-15-pro", ManagerState::PoweredOn, {"Kestrel Band", "Desk Speaker"}},
        StateCase{"iphone-8", ManagerState::PoweredOn, {"Desk Speaker"}},
        StateCase{"ipad-air-wifi", ManagerState::PoweredOn, {"Desk Speaker"}},
        // Dead radio: nothing works; weak antenna: only the strong band is heard.
        StateCase{"iphone-8-worn", ManagerState::Unsupported, {}},
        StateCase{"iphone-15-pro", ManagerState::PoweredOn, {"Kestrel Band"}, {.gainDb = -36}}));

TEST_F(BluetoothTest, DiscoveryCarriesTheAdvertisementAndTheFaultWeakensIt) {
    auto manager = make();
    // The scan is requested before the manager has reported its state, and it still has to find
    // the band. The speaker stays out because it does not offer the service asked for.
    manager->scanForPeripheralsWithServices({"180D"});
    run(5);
    ASSERT_EQ(central->found.size(), 1u);
    EXPECT_EQ(central->found[0].name, "Kestrel Band");
    EXPECT_DOUBLE_EQ(central->found[0].rssi, -58);
    EXPECT_EQ(central->found[0].advertisement[radios::kAdvertisementDataServiceUUIDsKey],
              os::Value({"180D"}));
    // Each peripheral once per scan; a new scan hears it again, weakened by the fault.
    device().setFault("bluetooth", {.gainDb = -35});
    // Called while the first scan is still on; it starts a new one, without the service filter, so
    // the band counts as unheard again.
    manager->scanForPeripheralsWithServices({});
    run(5);
    ASSERT_EQ(central->found.size(), 2u);  // the speaker, at -106 dBm, is lost
    // The band's -58 with the gain of -35 added.
    EXPECT_DOUBLE_EQ(central->found[1].rssi, -93);
    // A scan goes on after everything in range has been heard, until it is stopped.
    EXPECT_TRUE(manager->isScanning());
    manager->stopScan();
    EXPECT_FALSE(manager->isScanning());
}

TEST_F(BluetoothTest, StoppingOrSwitchingOffEndsTheScan) {
    auto manager = make();
    // Lets the state report pass first, so that the times below count from the start of the scan.
    run(1);
    manager->scanForPeripheralsWithServices({});
    run(1.0);  // the band (0.8 s) is heard, the speaker (1.5 s) not yet
    manager->stopScan();
    // Long enough for the speaker to have been heard had the scan gone on.
    run(5);
    ASSERT_EQ(central->found.size(), 1u);

    manager->scanForPeripheralsWithServices({});
    // Shorter than the band's 0.8 s, so the power goes off before this scan has heard anything.
    run(0.5);
    BluetoothRadio::current().setPoweredOn(false);
    run(5);
    EXPECT_EQ(central->found.size(), 1u);
    // Nobody called stopScan this time; losing power ended the scan.
    EXPECT_FALSE(manager->isScanning());
    EXPECT_EQ(central->states,
              (std::vector<ManagerState>{ManagerState::PoweredOn, ManagerState::PoweredOff}));
    // A scan while off hears nothing; turning on again reports and a new scan works.
    manager->scanForPeripheralsWithServices({});
    run(5);
    EXPECT_EQ(central->found.size(), 1u);
    BluetoothRadio::current().setPoweredOn(true);
    manager->scanForPeripheralsWithServices({});
    run(5);
    // The band from the first scan, then the band and the speaker from the last one. That scan was
    // started right after power returned, with no wait for the state report.
    EXPECT_EQ(central->found.size(), 3u);
    EXPECT_EQ(central->states.back(), ManagerState::PoweredOn);
}

TEST_F(BluetoothTest, PowerAlertUnlessTheOptionSaysNo) {
    BluetoothRadio::current().setPoweredOn(false);
    auto quiet = make({{radios::kCentralManagerOptionShowPowerAlertKey, false}});
    EXPECT_EQ(BluetoothRadio::current().powerAlerts(), 0);
    auto loud = make();
    // The alert is counted as soon as the manager is created, before the loop runs. The count
    // belongs to the radio and covers both managers, so the quiet one added nothing.
    EXPECT_EQ(BluetoothRadio::current().powerAlerts(), 1);
    run(1);
    EXPECT_EQ(quiet->state(), ManagerState::PoweredOff);
    // A manager whose delegate is gone is dropped silently.
    central.reset();
    BluetoothRadio::current().setPoweredOn(true);
    run(1);
    // The state can still be read from the manager although nobody is left to hear the report.
    EXPECT_EQ(loud->state(), ManagerState::PoweredOn);
}

TEST_F(BluetoothTest, NoBluetoothHardware) {
    // Removed before the manager is made, so its first and only report is Unsupported, and the
    // scan it accepts finds nothing.
    device().setComponentPresent(hw::Component::Bluetooth, false);
    auto manager = make();
    manager->scanForPeripheralsWithServices({});
    run(5);
    EXPECT_EQ(central->states, std::vector<ManagerState>{ManagerState::Unsupported});
    EXPECT_TRUE(central->found.empty());
}

}  // namespace
