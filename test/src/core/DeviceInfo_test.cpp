// Device facts of CustomUtil read through the scripted device: model identifier parts, processor
// names, storage and its display texts, the extra-information text, radios and the modified-system
// probe inside the device root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "hw/FileProbe.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hw/UrlOpener.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using DeviceInfoTest = kvtest::EnvironmentTest;

// An identifier splits into a name and two integers only when it has the full "name, number,
// comma, number" shape: "iPad13,16" gives "iPad", 13 and 16. Digits alone are not enough, so
// "arm64" and "x86_64" come back whole as a single element.
TEST(DeviceInfoTables, ModelIdentifierParts) {
    const struct {
        const char* identifier;
        os::Value parts;
    } cases[] = {
        {"iPhone12,1", os::Value::array({"iPhone", 12, 1})},
        {"iPad13,16", os::Value::array({"iPad", 13, 16})},
        {"iPod9,1", os::Value::array({"iPod", 9, 1})},
        {"arm64", os::Value::array({"arm64"})},
        {"iPhone", os::Value::array({"iPhone"})},
        {"x86_64", os::Value::array({"x86_64"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomUtil::machRawNameArrayOf(c.identifier), c.parts) << c.identifier;
}

// Units are decimal and the step to the next unit needs more than the limit: 1000000 bytes still
// read "1000 KB", while 1000001 read "1 MB". The two formatters part ways at gigabytes. The plain
// one keeps one decimal and stays in GB, giving "1500.0 GB", whereas the floor variant drops the
// fraction and moves on to "1 TB".
TEST(DeviceInfoTables, StorageDisplayTexts) {
    const struct {
        uint64_t bytes;
        const char* size;
        const char* floor;
    } cases[] = {
        {0, "0 KB", "0 KB"},
        {1000000, "1000 KB", "1000 KB"},
        {1000001, "1 MB", "1 MB"},
        {1500000000, "1.5 GB", "1 GB"},
        {1900000000, "1.9 GB", "1 GB"},
        // The quotient becomes 2.0 in single precision before it is rounded down.
        {1999999999, "2.0 GB", "2 GB"},
        {1500000000000, "1500.0 GB", "1 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomUtil::getFormattedSize(c.bytes), c.size) << c.bytes;
        EXPECT_EQ(CustomUtil::getFormattedSizeFloor(c.bytes), c.floor) << c.bytes;
    }
}

TEST(DeviceInfoTables, ProcessorNames) {
    EXPECT_EQ(CustomUtil::getMachine(12), "ARM");
    // 16777228 is 12 plus 0x01000000, the 64-bit flag of Mach CPU types, so the same family yields
    // a different name once the flag is set.
    EXPECT_EQ(CustomUtil::getMachine(16777228), "ARM64");
    EXPECT_EQ(CustomUtil::getMachine(16777223), "X86_64");
    EXPECT_EQ(CustomUtil::getMachine(99), "???");
    EXPECT_EQ(CustomUtil::getARMCpu(9), "ARM_V7");
    EXPECT_EQ(CustomUtil::getARMCpu(13), "ARM_V8");
    EXPECT_EQ(CustomUtil::getARMCpu(14), "???");
    // A negative subtype has to end in the unknown text like any other unlisted value, which
    // matters if the lookup is ever turned into an array index.
    EXPECT_EQ(CustomUtil::getARMCpu(-1), "???");
    EXPECT_EQ(CustomUtil::getARM64Cpu(2), "ARM64E");
    EXPECT_EQ(CustomUtil::getARM64Cpu(3), "???");
    // The low bits are 2, which alone would mean "ARM64E", but the top bit is set and the cast
    // makes the value negative. The unknown text shows that the subtype is compared whole, with no
    // high bits masked off.
    EXPECT_EQ(CustomUtil::getARM64Cpu(static_cast<int32_t>(0x80000002u)), "???");
}

// The total is cut to whole decimal gigabytes before it is raised to a power of two. 119000000000
// bytes become 119 and then 128, while 1999999999 become 1 and stay 1 instead of reaching 2. An
// exact power such as 64 is kept, and totals below one gigabyte give the minimum of 1.
TEST_F(DeviceInfoTest, NominalCapacityIsThePowerOfTwoAtOrAboveTheTotal) {
    auto& system = hw::Device::current().system();
    const struct {
        uint64_t bytes;
        uint64_t gigabytes;
    } cases[] = {{119000000000, 128}, {64000000000, 64}, {1999999999, 1}, {1000, 1}};
    for (const auto& c : cases) {
        system.setStorage(c.bytes, c.bytes / 2);
        EXPECT_EQ(CustomUtil::getSpaceSize(), c.gigabytes) << c.bytes;
    }
}

TEST_F(DeviceInfoTest, StorageFallsBackAndRemembersTheLastTotal) {
    auto& system = hw::Device::current().system();
    // The two free sizes differ on purpose, so the result tells which source answered: 3000000000
    // comes from the volume query and 2000000000 from the file system. The total must be read once
    // here, while the volume still answers, for the later check to find a remembered value.
    system.setStorage(64000000000, 2000000000, 3000000000);
    EXPECT_EQ(CustomUtil::getSpaceRawSize(), 64000000000u);
    EXPECT_EQ(CustomUtil::getSpaceRawFreeSize(), 3000000000u);
    // The volume no longer answers: the total stays, the free size comes from the file system.
    system.setVolumeQueryFails(true);
    EXPECT_EQ(CustomUtil::getSpaceRawSize(), 64000000000u);
    EXPECT_EQ(CustomUtil::getSpaceRawFreeSize(), 2000000000u);
    // With both sources failing, the free size drops to 0. Unlike the total, it is not remembered
    // from the earlier successful reads.
    system.setFileSystemQueryFails(true);
    EXPECT_EQ(CustomUtil::getSpaceRawFreeSize(), 0u);
    EXPECT_EQ(CustomUtil::getSpaceFreeSize(), 0);
}

TEST_F(DeviceInfoTest, FactsOfTheLoadedProfiles) {
    auto& device = hw::Device::current();
    device.load("iphone-8");
    EXPECT_EQ(CustomUtil::getMachRawName(), "iPhone10,1");
    EXPECT_EQ(CustomUtil::getModelName(), std::optional<std::string>("KV201AP"));
    EXPECT_EQ(CustomUtil::getNumOfCPU(), 6);
    // The text joins the processor name with the subtype name in parentheses, so it covers both
    // lookup tables at once.
    EXPECT_EQ(CustomUtil::getCPUModel(), "ARM64(ARM64_ALL)");
    EXPECT_FALSE(CustomUtil::isiPad());
    EXPECT_TRUE(CustomUtil::hasCellularEnabled());
    EXPECT_TRUE(CustomUtil::checkSIMCard());
    EXPECT_EQ(CustomUtil::getOpenUUID(), "2f9a6c1e4b8d0e3f5a7c9b1d2e4f6a8c0b2d4e6f");
    // The 64-bit memory size reads as its real value.
    EXPECT_EQ(CustomUtil::getHWInfoLongLongById_subLevel(hw::kCtlHw, hw::kHwMemSize), 2071019520u);
    EXPECT_EQ(CustomUtil::getHWInfoStringById_subLevel(hw::kCtlKern, hw::kKernOsType), "Simkern");
    // An unknown identifier gives an empty string or 0, so a caller cannot tell it from a value
    // that really is empty or zero.
    EXPECT_EQ(CustomUtil::getHWInfoStringById_subLevel(hw::kCtlHw, 999), "");
    EXPECT_EQ(CustomUtil::getHWInfoLongLongById_subLevel(hw::kCtlHw, 999), 0u);

    // Loading a second profile in the same test shows that these answers follow the current device
    // and are not kept from the first profile.
    device.load("ipad-air-wifi");
    EXPECT_TRUE(CustomUtil::isiPad());
    EXPECT_EQ(CustomUtil::getCPUModel(), "ARM64(ARM64E)");
    EXPECT_FALSE(CustomUtil::hasCellularEnabled());
    EXPECT_FALSE(CustomUtil::checkSIMCard());

    // An empty identifier is replaced by a dash, so callers still get a non-empty text.
    device.setIdentifier("");
    EXPECT_EQ(CustomUtil::getOpenUUID(), "-");
}

TEST_F(DeviceInfoTest, ABoardNameThatCannotBeReadIsLoggedAndGivesNothing) {
    // Removing the value by its name also makes the lookup by numeric identifier fail. The two
    // readers report the absence differently: the model name is an empty optional, the generic
    // lookup an empty string.
    hw::Device::current().system().removeControlValue("hw.model");
    EXPECT_EQ(CustomUtil::getModelName(), std::nullopt);
    EXPECT_EQ(CustomUtil::getHWInfoStringById_subLevel(hw::kCtlHw, hw::kHwModel), "");
}

TEST_F(DeviceInfoTest, CellularInterfaceNeedsMoreThanMulticastPointToPoint) {
    auto& system = hw::Device::current().system();
    auto spec = [](const char* name, uint32_t flags) {
        hw::InterfaceSpec interface;
        interface.name = name;
        interface.flags = flags;
        return interface;
    };
    // As BSD interface flags, 0x8010 is multicast (0x8000) plus point-to-point (0x10), and 0x8051
    // adds running (0x40) and up (0x1). The en0 row has plenty of flags but not a cellular name.
    // The third row puts an idle interface before an active one, so the scan must not stop at the
    // first pdp_ip entry.
    const struct {
        std::vector<hw::InterfaceSpec> interfaces;
        bool cellular;
    } cases[] = {
        {{spec("en0", 0x8863)}, false},
        {{spec("pdp_ip0", 0x8010)}, false},
        {{spec("pdp_ip0", 0x8010), spec("pdp_ip1", 0x8051)}, true},
        {{spec("pdp_ip0", 0x8051)}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        system.setInterfaces(cases[i].interfaces);
        EXPECT_EQ(CustomUtil::hasCellularEnabled(), cases[i].cellular) << "case " << i;
    }
    // The last row left an active pdp_ip0 in place, so the false answer can only come from the
    // failed listing.
    system.setInterfaceListFails(true);
    EXPECT_FALSE(CustomUtil::hasCellularEnabled());
}

TEST_F(DeviceInfoTest, SimCardNeedsACountryCode) {
    auto& telephony = hw::Device::current().telephony();
    hw::Carrier carrier;
    // A carrier name alone does not count as a card; the answer turns true only once the country
    // code is filled in.
    carrier.carrierName = "X";
    telephony.setCarrier(carrier);
    EXPECT_FALSE(CustomUtil::checkSIMCard());
    carrier.mobileCountryCode = "466";
    telephony.setCarrier(carrier);
    EXPECT_TRUE(CustomUtil::checkSIMCard());
    telephony.setCarrier(std::nullopt);
    EXPECT_FALSE(CustomUtil::checkSIMCard());
}

TEST_F(DeviceInfoTest, HeadsetFollowsTheRoute) {
    auto& audio = hw::Device::current().audio();
    EXPECT_FALSE(CustomUtil::isHeadsetPluggedIn());
    audio.setHeadphonesPlugged(true);
    EXPECT_TRUE(CustomUtil::isHeadsetPluggedIn());
    audio.setHeadphonesPlugged(false);
    EXPECT_FALSE(CustomUtil::isHeadsetPluggedIn());
}

TEST_F(DeviceInfoTest, ModifiedSystemProbeLooksInsideTheDeviceRoot) {
    auto& device = hw::Device::current();
    // The host has a shell, the device root does not: the host is never probed.
    ASSERT_TRUE(fs::exists("/bin/bash") || fs::exists("/bin/sh"));
    EXPECT_FALSE(CustomUtil::isJailbroken());

    for (const char* path :
         {"/Applications/Cydia.app", "/Library/MobileSubstrate/MobileSubstrate.dylib", "/bin/bash",
          "/usr/sbin/sshd", "/etc/apt"}) {
        // Resetting before each path removes the previous file, so every path is shown to be
        // sufficient on its own.
        device.reset();
        device.files().createFile(path);
        EXPECT_TRUE(CustomUtil::isJailbroken()) << path;
        // The leading slash has to go before joining: with an absolute right-hand side, the path
        // operator drops the left one, and "/bin/bash" would be looked up on the host instead of
        // under the device root.
        EXPECT_TRUE(fs::exists(env.deviceRoot() / fs::path(path).relative_path())) << path;
    }

    // A writable root: the probe file is written and removed again.
    device.reset();
    // This baseline shows that the file from the last loop pass is gone, so the next true answer
    // comes from the writable root alone.
    EXPECT_FALSE(CustomUtil::isJailbroken());
    device.files().setRootWritable(true);
    EXPECT_TRUE(CustomUtil::isJailbroken());
    EXPECT_FALSE(device.files().fileExistsAtPath("/private/jailbreak.txt"));
    EXPECT_FALSE(fs::exists("/private/jailbreak.txt"));

    device.reset();
    device.urls().installScheme("cydia");
    EXPECT_TRUE(CustomUtil::isJailbroken());
}

TEST_F(DeviceInfoTest, ExtraInformationTextOfOneProfile) {
    env.relaunch();
    // Fatal gtest assertions need a function returning void, so the setup steps inside this lambda
    // report failure through distinct codes, and the assertion after it shows which step stopped.
    const int failed = [&] {
        hw::Device::current().load("ipod-touch-7");
        os::Value info = os::Value::object();
        info["CFBundleShortVersionString"] = "4.2.0";
        info["CFBundleName"] = "Kestrelvale";
        os::Bundle::main().setInfoDictionary(info);
        auto& db = DBHelper::getInstance();
        if (!db.exeSQL("UPDATE app_config SET value='4.2.0' WHERE key='APP_VERSION'")) return 10;
        // Without a GPS row the text falls back to "-,-" for the position.
        if (!db.exeSQL("DELETE FROM phone_info WHERE key='GPS'")) return 11;
        // In SQL an update that matches no row still succeeds, so a missing ADDRESS row would not
        // return 12 but would surface in the final text comparison.
        if (!db.exeSQL("UPDATE phone_info SET value=? WHERE key='ADDRESS'",
                       {std::string("Taipei")}))
            return 12;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before it is read back.
        std::ofstream(os::Sandbox::shared().documents() / "extra.txt")
            << CustomUtil::getExtraInfo();
        return 0;
    }();
    ASSERT_EQ(failed, 0);
    std::ifstream in(os::Sandbox::shared().documents() / "extra.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators also keep whitespace, so the comparison is exact.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole text is compared at once, which fixes field order and separators as well as
    // values. The literals are joined without anything between them, so each piece must carry its
    // own trailing bar.
    EXPECT_EQ(text,
              "CPU_TYPE:16777228|CPU_SUBTYPE:0|CPU_TYPE_NAME:ARM64(ARM64_ALL)|CPU64BIT:1|"
              "PHYSICAL_CPU:2|LOGICAL_CPU:2|CPU_FAMILY:0|CPU_MODEL:0|HW_MACHINE:iPod9,1|"
              "HW_MODEL:KV112AP|HW_NCPU:2|HW_MEMSIZE:2032746496|HW_PHYSMEM:2032746496|"
              "HW_USERMEM:1626210304|HW_CACHELINE:64|HW_L1ICACHESIZE:65536|HW_L1DCACHESIZE:65536|"
              "HW_L2CACHESIZE:3145728|HW_L3CACHESIZE:4194304|KERN_OSTYPE:Simkern|"
              "KERN_OSRELEASE:21.6.0|KERN_OSREV:199506|KERN_OSVERSION:19H384|"
              "SCREEN_RESOLUTION:640x1136x2.00|NSProcessInfo:2032746496#7200|UIDevice:iPod|"
              "FREE_SIZE:2048|JB:NO|APP_VERSION:4.2.0#Kestrelvale|GPS:-,-|ADDRESS:Taipei");
}

}  // namespace
