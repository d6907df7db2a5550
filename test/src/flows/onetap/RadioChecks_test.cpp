// The carrier, cellular, Wi-Fi and Bluetooth inline checks: on a connected device they pass at once
// and leave no time-out behind; with the radios off they ask the user, watch the counters and end
// with 0 when the stage time-out expires.
#include <gtest/gtest.h>

#include "InlineCheckTest.h"
#include "core/CustomUtil.h"
#include "flows/onetap/OneTapBluetoothCheck.h"
#include "flows/onetap/OneTapNetworkChecks.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "radios/Bluetooth.h"

namespace {

using kvtest::InlineCheckTest;

// Airplane mode: no address on Wi-Fi or cellular, no reachable network.
void switchRadiosOff(hw::Device& device) {
    // The list handed to setInterfaces has four entries, and only lo0 gets an address. en0,
    // pdp_ip0 and awdl0 stay listed by name, so a check still finds the links but no address on
    // them.
    std::vector<hw::InterfaceSpec> interfaces(4);
    interfaces[0].name = "lo0";
    interfaces[0].ipv4 = "127.0.0.1";
    interfaces[1].name = "en0";
    interfaces[2].name = "pdp_ip0";
    interfaces[2].flags = 0x8010;  // point-to-point and multicast, down
    interfaces[3].name = "awdl0";
    device.system().setInterfaces(interfaces);
    // Reachability is set apart from the interface table. The fixture's network type provider
    // reads it, and NotReachable falls to its default branch, -1.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
}

TEST_F(InlineCheckTest, CarrierNeedsASubscriberWithACountryCode) {
    // Each profile is paired with the score its carrier lookup must give; the tablet and the
    // player stand for devices with no subscriber.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"iphone-8", 100}, {"iphone-15-pro", 100}, {"ipad-air-wifi", 0}, {"ipod-touch-7", 0}};
    for (const auto& [profile, score] : cases) {
        loadDevice(profile);
        // runUntilCompleted returns as soon as the count is above zero. A count left from the
        // previous profile would end the wait at once and the old score would be read as the new
        // one.
        host.completions = 0;
        auto checks = std::make_shared<OneTapNetworkChecks>(host);
        checks->startCarrierCheck();
        // The lookup runs on the global queue and reports on main.
        ASSERT_TRUE(runUntilCompleted(10)) << profile;
        // The wait is satisfied by one completion or several, so the exact count is checked
        // separately.
        ASSERT_EQ(host.completions.load(), 1) << profile;
        EXPECT_EQ(host.scoreNow(), score) << profile;
        // The comment is compared on failures alone: the host keeps an earlier comment when a
        // completion brings none, and this loop does not reset it.
        if (score == 0) {
            EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CARRIER"));
        }
    }
    // A check let go before the answer (the stage moved on) reports nothing.
    loadDevice("iphone-8");
    host.completions = 0;
    // The shared_ptr is a temporary, so the test's only reference to the check is gone when this
    // statement ends, while the lookup may still be under way.
    std::make_shared<OneTapNetworkChecks>(host)->startCarrierCheck();
    // Running the loop for a second gives a late answer time to arrive; without it, a count of
    // zero would prove nothing.
    EXPECT_FALSE(runUntilCompleted(1));
    EXPECT_EQ(host.completions.load(), 0);
}

TEST_F(InlineCheckTest, ConnectedRadiosPassAtOnceWithoutATimeOutLeft) {
    struct Case {
        const char* profile;
        CheckType type;
    };
    for (const Case& c :
         {Case{"iphone-15-pro", CheckTypeWiFi}, Case{"iphone-8", CheckTypeWiFi},
          Case{"iphone-8", CheckTypeCellular}, Case{"iphone-15-pro", CheckTypeCellular}}) {
        loadDevice(c.profile);
        host.completions = 0;
        host.stageType = c.type;
        auto checks = std::make_shared<OneTapNetworkChecks>(host);
        if (c.type == CheckTypeWiFi)
            checks->testWiFi();
        else
            checks->testWWAN();
        // The main loop has not run since the check started, so the completion must have come from
        // inside testWiFi or testWWAN itself, not from a later poll.
        EXPECT_EQ(host.completions.load(), 1) << c.profile << " " << c.type;
        EXPECT_EQ(host.scoreNow(), 100);
        EXPECT_FALSE(host.timeoutArmed()) << "no time-out outlives the stage";
        EXPECT_TRUE(host.skipEntries.empty());
    }
}

TEST_F(InlineCheckTest, RadiosOffEndWithZeroAfterTenSeconds) {
    loadDevice("iphone-8");
    switchRadiosOff(device());
    for (CheckType type : {CheckTypeWiFi, CheckTypeCellular}) {
        host.completions = 0;
        // The host appends prompts and does not clear them itself, so the second radio would
        // otherwise find two entries where exactly one is expected.
        host.skipEntries.clear();
        host.stageType = type;
        auto checks = std::make_shared<OneTapNetworkChecks>(host);
        // Read before the check starts, so the difference taken below spans the whole of the
        // host's 10.0-second timer, and the tolerance of a microsecond leaves no room for an extra
        // poll interval.
        const double start = os::Clock::shared().now();
        type == CheckTypeWiFi ? checks->testWiFi() : checks->testWWAN();
        EXPECT_EQ(host.completions.load(), 0);
        ASSERT_EQ(host.skipEntries.size(), 1u);
        EXPECT_EQ(
            host.skipEntries[0],
            CustomUtil::langStr(type == CheckTypeWiFi ? "LOCALIZE_ONETAP_WIFI_NEED_ENABLE"
                                                      : "LOCALIZE_ONETAP_CELLULAR_NEED_ENABLE"));
        ASSERT_TRUE(runUntilCompleted(30));
        EXPECT_EQ(host.scoreNow(), 0);
        // This text is the reason the check handed over when it armed the time-out; the host
        // passes it to completeStage on expiry.
        EXPECT_EQ(host.commentNow(),
                  CustomUtil::langStr(type == CheckTypeWiFi ? "LOCALIZE_ONETAP_FAIL_WIFI"
                                                            : "LOCALIZE_ONETAP_FAIL_CELLULAR"));
        EXPECT_NEAR(os::Clock::shared().now() - start, 10, 1e-6);
        os::RunLoop::main().runFor(5);
        EXPECT_EQ(host.completions.load(), 1) << "the poll stopped with the time-out";
    }
}

TEST_F(InlineCheckTest, TrafficWhileWaitingPassesTheRadioCheck) {
    loadDevice("iphone-8");
    switchRadiosOff(device());
    host.stageType = CheckTypeCellular;
    auto checks = std::make_shared<OneTapNetworkChecks>(host);
    checks->testWWAN();
    // Two idle seconds show that waiting alone does not pass the check. With the second allowed
    // below, the total stays well under the 10-second time-out, so the completion can only come
    // from the traffic.
    os::RunLoop::main().runFor(2);
    EXPECT_EQ(host.completions.load(), 0);
    // For cellular the smallest increase is enough, unlike Wi-Fi, which has a threshold of
    // packets.
    device().system().addTraffic("pdp_ip0", 1, 0);
    ASSERT_TRUE(runUntilCompleted(1));
    EXPECT_EQ(host.scoreNow(), 100);
    EXPECT_FALSE(host.timeoutArmed());

    // Wi-Fi: a thousand packets are not enough, more are.
    host.completions = 0;
    host.stageType = CheckTypeWiFi;
    // The same object runs a second check here, with the radios still off, so nothing from the
    // finished cellular check may carry over into this one.
    checks->testWiFi();
    device().system().addTraffic("awdl0", 500 * 1500, 500 * 1500);  // 1000 packets
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(host.completions.load(), 0);
    // One more byte has to count as a packet of its own, which takes the total from 1000 to 1001
    // and over the threshold.
    device().system().addTraffic("awdl0", 1, 0);
    ASSERT_TRUE(runUntilCompleted(2));
    EXPECT_EQ(host.scoreNow(), 100);
}

TEST_F(InlineCheckTest, WiFiPacketCountsComeFromTheLinkEntries) {
    loadDevice("iphone-15-pro");
    // Each expected figure is the sum of two counters of the profile: 160 + 322 gives 482 for
    // Wi-Fi.
    EXPECT_EQ(OneTapNetworkChecks::getWiFiPkts(), 160 + 322);
    EXPECT_EQ(OneTapNetworkChecks::getWWANPkts(), 512007168LL + 73400320LL);
    EXPECT_TRUE(OneTapNetworkChecks::isWiFiConnected());
    EXPECT_TRUE(OneTapNetworkChecks::isWWANConnected());
    // The profile is not loaded again, so both functions must read the current interface state and
    // not an answer kept from the calls above.
    switchRadiosOff(device());
    EXPECT_FALSE(OneTapNetworkChecks::isWiFiConnected());
    EXPECT_FALSE(OneTapNetworkChecks::isWWANConnected());
}

// A dead radio has no link, no traffic and no path, and a dead baseband no carrier: each check
// of that radio fails, whether the radio is dead by its fault or listed as broken, and the other
// radio's check still passes on a path of its own.
TEST_F(InlineCheckTest, DeadRadiosFailTheirOwnChecks) {
    struct Case {
        // Used both as a fault name and as a component name. It must be one that componentFromName
        // knows, because the result is dereferenced without a test.
        const char* dead;
        CheckType type;
        int32_t score;
    };
    const Case cases[] = {
        {"wifi", CheckTypeWiFi, 0},        {"wifi", CheckTypeCellular, 100},
        {"wifi", CheckTypeCalling, 100},   {"cellular", CheckTypeCellular, 0},
        {"cellular", CheckTypeCalling, 0}, {"cellular", CheckTypeWiFi, 100},
    };
    for (bool broken : {false, true}) {
        for (const Case& c : cases) {
            // Loaded afresh for every row, since a fault left from the row before would also fail
            // the radio that is meant to pass.
            loadDevice("iphone-8");
            if (broken)
                device().breakComponent(*hw::componentFromName(c.dead));
            else
                device().setFault(c.dead, hw::Fault{.dead = true});
            host.completions = 0;
            host.stageType = c.type;
            auto checks = std::make_shared<OneTapNetworkChecks>(host);
            if (c.type == CheckTypeCalling) {
                checks->startCarrierCheck();
            } else {
                // The traffic follows the start of the check, so it would count as new. At 1500
                // bytes a packet, 3000000 each way makes 4000 packets, far above the Wi-Fi
                // threshold of 1000; a score of 0 therefore shows that the dead radio carried none
                // of it.
                c.type == CheckTypeWiFi ? checks->testWiFi() : checks->testWWAN();
                // The user's traffic goes nowhere on a dead radio.
                device().system().addTraffic(c.type == CheckTypeWiFi ? "awdl0" : "pdp_ip0", 3000000,
                                             3000000);
            }
            // The limit of 30 seconds leaves room for the 10-second time-out, by which a dead
            // radio's check can end.
            ASSERT_TRUE(runUntilCompleted(30)) << c.dead << " " << c.type;
            EXPECT_EQ(host.scoreNow(), c.score) << c.dead << " " << c.type << " broken " << broken;
        }
    }
}

TEST_F(InlineCheckTest, MendedRadioComesBackOnItsPath) {
    loadDevice("iphone-15-pro");  // on Wi-Fi
    ASSERT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWiFi);
    // The radios die one after the other so that each fallback is seen: Wi-Fi gives way to
    // cellular, and only the second fault leaves no network.
    device().setFault("wifi", hw::Fault{.dead = true});
    EXPECT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWWAN);
    EXPECT_FALSE(OneTapNetworkChecks::isWiFiConnected());
    // A dead radio reads as zero packets, not as the last count before the fault.
    EXPECT_EQ(OneTapNetworkChecks::getWiFiPkts(), 0);
    device().setFault("cellular", hw::Fault{.dead = true});
    EXPECT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::NotReachable);
    EXPECT_FALSE(OneTapNetworkChecks::isWWANConnected());
    EXPECT_FALSE(CustomUtil::hasCellularEnabled());
    EXPECT_FALSE(device().telephony().subscriberCellularProvider());
    // With both faults cleared, the status must return to Wi-Fi, which takes precedence although
    // cellular is back too.
    device().clearFault("wifi");
    device().clearFault("cellular");
    EXPECT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(OneTapNetworkChecks::isWiFiConnected());
    EXPECT_TRUE(OneTapNetworkChecks::isWWANConnected());
    EXPECT_TRUE(device().telephony().subscriberCellularProvider());
}

// ---- Bluetooth ----

TEST_F(InlineCheckTest, BluetoothPassesWhenPoweredOn) {
    host.stageType = CheckTypeBluetooth;
    auto check = std::make_shared<OneTapBluetoothCheck>(host);
    check->testBluetooth();
    // The loop gets up to a second here, so the powered-on state may be reported after
    // testBluetooth returns. That is still far below the time-out.
    ASSERT_TRUE(runUntilCompleted(1));
    EXPECT_EQ(host.scoreNow(), 100);
    EXPECT_FALSE(host.timeoutArmed());
    EXPECT_TRUE(host.skipEntries.empty());
}

TEST_F(InlineCheckTest, DeadOrSwitchedOffBluetoothFailsAfterTheTimeOut) {
    // Two ways to the same failure: the worn profile is used as it loads, while the other has its
    // radio switched off by hand.
    for (const char* profile : {"iphone-8-worn", "iphone-8"}) {
        loadDevice(profile);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        if (std::string(profile) == "iphone-8")
            radios::BluetoothRadio::current().setPoweredOn(false);
        host.completions = 0;
        host.skipEntries.clear();
        host.stageType = CheckTypeBluetooth;
        auto check = std::make_shared<OneTapBluetoothCheck>(host);
        check->testBluetooth();
        ASSERT_TRUE(runUntilCompleted(30)) << profile;
        EXPECT_EQ(host.scoreNow(), 0) << profile;
        EXPECT_EQ(host.commentNow(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_BLUETOOTH"));
        EXPECT_EQ(host.timeoutExpiries, 1);
        // The host outlives both passes, so the counter is reset for the second profile to see
        // exactly one expiry again.
        host.timeoutExpiries = 0;
        // Only the first prompt is fixed; the number of prompts during the wait is left open.
        ASSERT_FALSE(host.skipEntries.empty());
        EXPECT_EQ(host.skipEntries[0],
                  CustomUtil::langStr("LOCALIZE_ONETAP_BLUETOOTH_NEED_ENABLE"));
    }
}

TEST_F(InlineCheckTest, SwitchingBluetoothOnWhileAskedPasses) {
    // Switched off before the check exists, so its first look at the radio already finds it off
    // and the user is asked.
    radios::BluetoothRadio::current().setPoweredOn(false);
    host.stageType = CheckTypeBluetooth;
    auto check = std::make_shared<OneTapBluetoothCheck>(host);
    check->testBluetooth();
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(host.completions.load(), 0);
    EXPECT_EQ(host.skipEntries.size(), 1u);
    radios::BluetoothRadio::current().setPoweredOn(true);
    // Three seconds have passed and at most two more are allowed, so the 10-second time-out cannot
    // be what completes the stage.
    ASSERT_TRUE(runUntilCompleted(2));
    EXPECT_EQ(host.scoreNow(), 100);
    EXPECT_FALSE(host.timeoutArmed());
}

}  // namespace
