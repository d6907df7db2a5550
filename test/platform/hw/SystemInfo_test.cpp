/*
 * Checks hw::SystemInfo: the figures it takes from a profile, how they move with the shared clock,
 * and how its queries fail. Tests use the fixture's own device unless they load another, then read
 * values, advance os::Clock or call a setter, and read again. A query that has been made to fail
 * returns an empty optional. Results are snapshots, so growth is measured by asking again after
 * the clock has moved. The last test switches the profile to figures of the machine running the
 * tests and compares them with the system's own.
 */
#include "hw/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Clock.h"

namespace {

using hw::AddressFamily;

class SystemInfoTest : public kvtest::DeviceTest {
  protected:
    // Looked up at each use, so calls made after loadDevice reach the device then in force.
    hw::SystemInfo& system() { return device().system(); }

    // Takes a new snapshot on each call and keeps the list's order, which the tests rely on when
    // they take element 0 as the link entry with the traffic counters. An unknown name gives an
    // empty vector; a failing list makes value() throw.
    std::vector<hw::InterfaceAddress> entriesNamed(const std::string& name) {
        std::vector<hw::InterfaceAddress> out;
        auto list = system().interfaceAddresses().value();
        for (const auto& a : list) {
            if (a.name == name) out.push_back(a);
        }
        return out;
    }
};

TEST_F(SystemInfoTest, UptimeFollowsTheClock) {
    EXPECT_DOUBLE_EQ(system().systemUptime(), 183600);
    os::Clock::shared().advance(90);
    EXPECT_DOUBLE_EQ(system().systemUptime(), 183690);
    EXPECT_EQ(system().physicalMemory(), 7971733504u);
}

TEST_F(SystemInfoTest, StorageFromTheProfileAndItsFailures) {
    EXPECT_EQ(system().volumeTotalCapacity(), 127989493760u);
    // Room for important usage is a figure of its own, larger here than the 61238525952 bytes the
    // file system reports as free.
    EXPECT_EQ(system().volumeAvailableCapacityForImportantUsage(), 63516262400u);
    auto fs = system().fileSystemAttributes();
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->size, 127989493760u);
    EXPECT_EQ(fs->freeSize, 61238525952u);

    system().setStorage(64000000000, 1000);
    // setStorage also replaces the important-usage figure: it now equals the free bytes just
    // given.
    EXPECT_EQ(system().volumeAvailableCapacityForImportantUsage(), 1000u);
    system().setVolumeQueryFails(true);
    EXPECT_FALSE(system().volumeTotalCapacity());
    EXPECT_FALSE(system().volumeAvailableCapacityForImportantUsage());
    // The volume and file system queries fail independently, so this one still answers until its
    // own switch is set.
    EXPECT_TRUE(system().fileSystemAttributes());
    system().setFileSystemQueryFails(true);
    EXPECT_FALSE(system().fileSystemAttributes());
}

TEST_F(SystemInfoTest, ProcessorTicksCountSinceBootAndGrowWithTheClock) {
    auto before = system().processorLoad().value();
    ASSERT_EQ(before.size(), 6u);
    // 183600 s at 100 ticks per second with a busy share of 0.18.
    const auto& t = before[0];
    // The tolerance of 2 ticks leaves room for rounding when the total is split over the counters.
    EXPECT_NEAR(static_cast<double>(t.user + t.system + t.idle + t.nice), 18360000, 2);
    EXPECT_NEAR(static_cast<double>(t.user + t.system) / (t.user + t.system + t.idle), 0.18, 0.001);
    os::Clock::shared().advance(10);
    auto after = system().processorLoad().value();
    // 10 s at 100 ticks per second are 1000 ticks: 82 percent idle makes 820, and the busy 18
    // percent makes the 180 checked next.
    EXPECT_NEAR(static_cast<double>(after[0].idle - before[0].idle), 820, 2);
    EXPECT_NEAR(
        static_cast<double>(after[0].user + after[0].system - before[0].user - before[0].system),
        180, 2);

    // One switch stops both the processor and the memory statistics.
    system().setStatisticsFail(true);
    EXPECT_FALSE(system().processorLoad());
    EXPECT_FALSE(system().vmStatistics());
}

TEST_F(SystemInfoTest, GivenTicksAreTheStartingCounts) {
    loadDevice("iphone-8");
    auto ticks = system().processorLoad().value();
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(ticks[0].user, 812300u);
    EXPECT_EQ(ticks[0].idle, 9120440u);
    // The outer braces are the list and the inner ones a single processor, so the six entries from
    // the profile are replaced by one. Its fourth number is nice.
    system().setProcessorTicks({{1, 2, 3, 4}});
    ASSERT_EQ(system().processorLoad()->size(), 1u);
    EXPECT_EQ(system().processorLoad()->at(0).nice, 4u);
}

TEST_F(SystemInfoTest, VirtualMemoryPages) {
    auto vm = system().vmStatistics().value();
    EXPECT_EQ(vm.freeCount, 48640u);
    EXPECT_EQ(vm.activeCount, 161280u);
    EXPECT_EQ(vm.inactiveCount, 120960u);
    EXPECT_EQ(vm.wireCount, 97920u);
    EXPECT_EQ(system().pageSize(), 16384u);
    // Without pages in the profile they are made up from the physical size.
    loadDevice("ipod-touch-7");
    auto made = system().vmStatistics().value();
    uint64_t total = 2032746496 / 16384;
    // 2032746496 / 16384 is 124069 pages; a fifth of that is 24813.8, and the cast drops the
    // fraction to give 24813.
    EXPECT_EQ(made.freeCount, static_cast<uint32_t>(total * 0.2));
    // Starting the sum with a uint64_t keeps it from wrapping at 32 bits. The four counts have to
    // stay below the total, not reach it.
    EXPECT_LT(uint64_t{made.freeCount} + made.activeCount + made.inactiveCount + made.wireCount,
              total);
}

TEST_F(SystemInfoTest, InterfaceListHasLinkAndAddressEntries) {
    auto en0 = entriesNamed("en0");
    ASSERT_EQ(en0.size(), 3u);
    EXPECT_EQ(en0[0].family, AddressFamily::Link);
    EXPECT_EQ(en0[0].flags, 0x8863u);
    EXPECT_EQ(en0[1].family, AddressFamily::IPv4);
    EXPECT_EQ(en0[1].address, "192.168.1.23");
    EXPECT_EQ(en0[2].family, AddressFamily::IPv6);
    // Byte counters are the platform's 32-bit ones.
    EXPECT_EQ(en0[0].data.bytesIn, 1843296512u);
    // An exact comparison: this interface is listed with these two flags and no other bit set.
    EXPECT_EQ(entriesNamed("pdp_ip1")[0].flags, hw::kIffPointToPoint | hw::kIffMulticast);
    EXPECT_EQ(entriesNamed("awdl0").size(), 2u);

    loadDevice("iphone-8");
    // 5368709120 bytes is 5 GiB: the counter has wrapped once and shows 1 GiB.
    EXPECT_EQ(entriesNamed("en0")[0].data.bytesIn, 1073741824u);
    EXPECT_EQ(entriesNamed("en0")[0].data.errorsIn, 3u);

    // Added traffic goes on top of the profile's counts: 1073741824 + 3000 bytes in and 134217728
    // + 1500 bytes out.
    system().addTraffic("pdp_ip0", 3000, 1500);
    auto pdp = entriesNamed("pdp_ip0")[0].data;
    EXPECT_EQ(pdp.bytesIn, 1073744824u);
    EXPECT_EQ(pdp.bytesOut, 134219228u);
    EXPECT_EQ(pdp.packetsIn, 804223u);

    system().setInterfaceListFails(true);
    EXPECT_FALSE(system().interfaceAddresses());
}

TEST_F(SystemInfoTest, ProfileBackgroundUseGrowsTheCountersOnTheClock) {
    loadDevice("iphone-15-pro-aged");  // en0 takes 900 MiB a day, pdp_ip0 150 MiB
    // Kept in 64 bits so that the sums below do not wrap before the test itself narrows them.
    const uint64_t start = entriesNamed("en0")[0].data.bytesIn;
    os::Clock::shared().advance(86400 / 2);
    // Half a day is half of 943718400 bytes, and the sum is still below 4 GiB, so nothing wraps
    // yet.
    EXPECT_EQ(entriesNamed("en0")[0].data.bytesIn, start + 471859200);
    // Another two and a half days make three in all. The full sum is 4674451712, which leaves
    // 379484416 after the wrap, less than at the start.
    os::Clock::shared().advance(86400 * 5 / 2);
    // 1 843 296 512 + 3 x 943 718 400 bytes passed 4 GiB: the counter wrapped.
    EXPECT_EQ(entriesNamed("en0")[0].data.bytesIn,
              static_cast<uint32_t>(start + 3 * uint64_t{943718400}));
    EXPECT_LT(entriesNamed("en0")[0].data.bytesIn, start);
    EXPECT_EQ(entriesNamed("pdp_ip0")[0].data.bytesOut, 73400320u + 3 * 20971520u);
}

TEST_F(SystemInfoTest, WiFiOnlyDeviceHasNoCellularInterface) {
    loadDevice("ipad-air-wifi");
    auto list = system().interfaceAddresses().value();
    // rfind with position 0 can match only at the start of the name, so this is a prefix test
    // covering each numbered pdp_ip interface.
    EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                             [](const auto& a) { return a.name.rfind("pdp_ip", 0) == 0; }));
}

TEST_F(SystemInfoTest, HostFiguresWhenTheProfileAsksForThem) {
    auto json = device().profile().json;
    json["host"] = true;
    device().loadProfile(json, "host");
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    // The first line of /proc/meminfo holds the key, then the amount in units of 1024 bytes, so
    // two reads are enough. The key is checked before the number is relied on.
    meminfo >> key >> kb;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(system().physicalMemory(), kb * 1024);
    int64_t memsize = 0;
    size_t length = sizeof memsize;
    ASSERT_EQ(hw::sysctlbyname("hw.memsize", &memsize, &length, nullptr, 0), 0);
    EXPECT_EQ(static_cast<uint64_t>(memsize), kb * 1024);
    EXPECT_GT(system().systemUptime(), 0);
    // A failed query turns into 0 and so fails the check. Host figures differ between machines,
    // which is why only a lower bound is tested.
    EXPECT_GT(system().volumeTotalCapacity().value_or(0), 0u);
    auto ticks = system().processorLoad();
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->size(), system().processorCount());
    auto list = system().interfaceAddresses().value();
    auto loopback = std::find_if(list.begin(), list.end(), [](const auto& a) {
        return a.family == AddressFamily::IPv4 && a.address == "127.0.0.1";
    });
    // Must be an ASSERT: the next line dereferences the iterator, which is not allowed at the end
    // of the list.
    ASSERT_NE(loopback, list.end());
    EXPECT_TRUE(loopback->flags & hw::kIffLoopback);
    EXPECT_TRUE(system().vmStatistics().has_value());
}

}  // namespace
