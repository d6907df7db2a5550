// Look-ups over the catalogue: names, screens, top-centre blanks, capacities, colours, versions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "catalogue/iDeviceUtil.h"
#include "hw/Device.h"
#include "os/Calendar.h"
#include "os/Random.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Feeds model identifiers, market names, colour codes, version strings and serial numbers to the
// static look-ups of iDeviceUtil and compares the answers with known values. Most tests run a
// table of cases through one call and print the failing input. Look-ups tend to chain: an
// identifier yields a market name, and that name is the key for the screen, memory, colour and
// date data. Many cases pin what a miss gives back, which differs by method: "Unknown", zero, an
// empty list or an empty optional. Tests of version and shuffling first set shared state, the
// device's system version or the random seed, before they call.
class CatalogueLookupTest : public kvtest::EnvironmentTest {};

// One market name can cover several identifiers, so the way back returns a list: iPhone7 gives
// both iPhone9,1 and iPhone9,3, in that order.
TEST_F(CatalogueLookupTest, MarketNameAndBack) {
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("iPhone12,1"), "iPhone11");
    EXPECT_THAT(iDeviceUtil::marketNameToRawMachNames("iPhone11"), ElementsAre("iPhone12,1"));
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("iPhone17,1"), "iPhone16 Pro");
    EXPECT_THAT(iDeviceUtil::marketNameToRawMachNames("iPhone7"),
                ElementsAre("iPhone9,1", "iPhone9,3"));
    // The match is exact and case-sensitive: iphone12,1 misses although iPhone12,1 is known, and a
    // well-formed identifier such as iPhone99,1 misses too.
    for (const char* unknown : {"", "iPhone99,1", "iphone12,1", "Pixel"}) {
        EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName(unknown), "Unknown") << unknown;
    }
    // "Unknown" is the answer for a miss, not a key, so turning it back must not collect
    // identifiers.
    EXPECT_TRUE(iDeviceUtil::marketNameToRawMachNames("Unknown").empty());
    EXPECT_TRUE(iDeviceUtil::marketNameToRawMachNames("").empty());
}

// One expected row per model. The five screen values are compared as a whole and by position:
// diagonal in inches, width and height in pixels, scale, and pixels per inch. For iPhoneSE2, 750
// by 1334 pixels on 4.7 inches gives about 326 per inch.
struct ScreenCase {
    const char* mach;
    const char* marketName;
    std::array<double, 5> screen;
    gfx::Size blank;
    gfx::Size notch;
};

TEST_F(CatalogueLookupTest, ScreenAndTopCenterBlankPerKindOfFront) {
    const ScreenCase cases[] = {
        // Home button: no blank.
        {"iPhone12,8", "iPhoneSE2", {4.7, 750, 1334, 2, 326}, {0, 0}, {0, 0}},
        // Notch.
        {"iPhone12,1", "iPhone11", {6.1, 828, 1792, 2, 326}, {230, 33}, {230, 33}},
        {"iPhone14,7", "iPhone14", {6.1, 1170, 2532, 3, 460}, {162, 34}, {162, 34}},
        // Dynamic Island: a blank, but no notch.
        {"iPhone15,2", "iPhone14 Pro", {6.1, 1179, 2556, 3, 460}, {127, 48}, {0, 0}},
        {"iPhone18,4", "iPhone Air", {6.5, 1260, 2736, 3, 460}, {127, 48}, {0, 0}},
        // iPads never have one.
        {"iPad8,1", "iPad Pro (11.0)", {11, 1668, 2388, 2, 264}, {0, 0}, {0, 0}},
        {"iPad16,5", "iPad Pro M4 (13.0)", {13, 2046, 2752, 2, 264}, {0, 0}, {0, 0}},
    };
    // The blank is the wider notion and the notch the narrower one. iPhone11 reports 230 by 33 for
    // both, while iPhone14 Pro reports a blank of 127 by 48 and a notch of zero size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mach);
        // The screen look-up below goes by market name and the blank look-ups by identifier, so
        // this first makes sure that both mean the same model. A failure ends the whole test,
        // including the cases still to come.
        ASSERT_EQ(iDeviceUtil::rawMachNameToMarketName(c.mach), c.marketName);
        const auto screen = iDeviceUtil::getScreenInformationWithMarketName(c.marketName);
        // Must stop here on a miss, because the next line dereferences the optional.
        ASSERT_TRUE(screen.has_value());
        EXPECT_EQ(*screen, c.screen);
        EXPECT_EQ(iDeviceUtil::getTopCenterBlankSizeForMach(c.mach), c.blank);
        EXPECT_EQ(iDeviceUtil::getNotchSizeForMach(c.mach), c.notch);
    }
    // A miss is reported in two ways: the screen look-up returns an empty optional, the size
    // look-up a zero size. A caller of the latter can't tell an unknown model from one without a
    // blank.
    EXPECT_FALSE(iDeviceUtil::getScreenInformationWithMarketName("Unknown"));
    EXPECT_EQ(iDeviceUtil::getTopCenterBlankSizeForMach("Watch6,18"), gfx::Size{});
    EXPECT_EQ(iDeviceUtil::getTopCenterBlankSizeForMach(""), gfx::Size{});
    // The size turns into a dictionary with the keys width and height, both held as doubles.
    EXPECT_EQ(iDeviceUtil::valueWithCGSize({127, 48}),
              (os::Value{{"width", 127.0}, {"height", 48.0}}));
}

TEST_F(CatalogueLookupTest, NoIPadHasATopCenterBlank) {
    for (const auto& mach : iDeviceUtil::allMachName()) {
        // A prefix test: rfind with position 0 can match only at the start. What remains is the
        // iPads and also the iPods, so both families are checked for a zero size.
        if (mach.rfind("iPhone", 0) == 0) continue;
        EXPECT_EQ(iDeviceUtil::getTopCenterBlankSizeForMach(mach), gfx::Size{}) << mach;
    }
}

TEST_F(CatalogueLookupTest, SplitOfAModelIdentifier) {
    // The family stays text while the numbers become integers, so iPhone12,3 gives "iPhone", 12, 3
    // and not "12", "3". Code that compares major numbers can rely on numeric order.
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("iPhone12,3"), os::Value::array({"iPhone", 12, 3}));
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("iPad13,16"), os::Value::array({"iPad", 13, 16}));
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("iPod9,1"), os::Value::array({"iPod", 9, 1}));
    // A string that isn't a known family followed by a number comes back whole as a single
    // element. Watch6,18 has the right shape, but its family isn't split, so callers must check
    // the element count before reading index 1.
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("x86_64"), os::Value::array({"x86_64"}));
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("Watch6,18"), os::Value::array({"Watch6,18"}));
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("iPhone"), os::Value::array({"iPhone"}));
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray(""), os::Value::array());
    // No comma: the family and the major number only.
    EXPECT_EQ(iDeviceUtil::getMachRawNameArray("iPhone12"), os::Value::array({"iPhone", 12}));
}

TEST_F(CatalogueLookupTest, CapacitiesMemoryCoresAndDates) {
    EXPECT_EQ(iDeviceUtil::getBatteryDesignCapacityWithRawMachName("iPhone12,1"), 3046);
    // Zero stands for an unknown model, here and in the consumption time below, so it must not be
    // taken for a real capacity.
    EXPECT_EQ(iDeviceUtil::getBatteryDesignCapacityWithRawMachName("iPhone99,1"), 0);
    EXPECT_FLOAT_EQ(iDeviceUtil::getBatteryConsumptionTime("iPhone12,5"), 20.0f);
    EXPECT_FLOAT_EQ(iDeviceUtil::getBatteryConsumptionTime("nothing"), 0.0f);

    // Memory depends on the storage size as well as on the model, hence the pair as input. iPad
    // Pro M5 (11.0) has 8 at 256, 12 at 1024 and 16 at 2048; an unknown name gives 0 whatever the
    // storage.
    struct RamCase {
        const char* name;
        int32_t storage;
        float ram;
    };
    const RamCase ram[] = {
        {"iPad Pro M5 (11.0)", 1024, 12}, {"iPad Pro M5 (11.0)", 2048, 16},
        {"iPad Pro M5 (11.0)", 256, 8},   {"iPad Pro (11.0)", 1024, 6},
        {"iPad Pro (11.0)", 64, 4},       {"iPhone15 Pro", 1024, 8},
        {"iPhone1G GSM", 8, 0.125f},      {"Unknown", 64, 0},
    };
    for (const auto& c : ram) {
        EXPECT_FLOAT_EQ(iDeviceUtil::getRAMSizeWithMarketName_diskspace(c.name, c.storage), c.ram)
            << c.name << " " << c.storage;
    }
    EXPECT_FLOAT_EQ(iDeviceUtil::getNumberOfCPUCoresWithMarketName("iPad11"), 5.0f);
    // Zero cores can come back for a model that is in the catalogue, so it means that no count is
    // known, not that the name is wrong.
    EXPECT_FLOAT_EQ(iDeviceUtil::getNumberOfCPUCoresWithMarketName("iPad Pro M5 (13.0)"), 0.0f);
    // The date is a list of year and month without a day. A name outside the date table, such as a
    // watch, gives an empty list, so check the size before indexing.
    EXPECT_THAT(iDeviceUtil::getReleaseDateWithMarketName("iPhone11"), ElementsAre(2019, 9));
    EXPECT_TRUE(iDeviceUtil::getReleaseDateWithMarketName("Apple Watch Ultra").empty());
}

TEST_F(CatalogueLookupTest, ColourTablesAndColourValues) {
    const auto table = iDeviceUtil::testMethod();
    ASSERT_EQ(table.size(), 81u);
    // A line that reads as another market name holds that very dictionary.
    EXPECT_EQ(table.at("iPhone6S Plus"), table.at("iPhone6S"));
    EXPECT_EQ(table.at("iPad Pro M5 (13.0)"), table.at("iPad Pro M4 (11.0)"));
    // The colours are compared without regard to order; only the set of names is pinned.
    EXPECT_THAT(iDeviceUtil::allMarketColorForMarketName("iPhone17 Pro"),
                UnorderedElementsAre("Silver", "Orange", "Blue"));
    EXPECT_THAT(iDeviceUtil::allMarketColorForMarketName("iPhone5"),
                UnorderedElementsAre("Black", "White"));
    // iPhone4S has no dictionary of its own, so the answer widens to the full market colour list
    // instead of an empty one.
    EXPECT_EQ(iDeviceUtil::allMarketColorForMarketName("iPhone4S"), iDeviceUtil::allMarketColor());

    // The expected colour is optional because an empty result and the text "Unknown" are different
    // answers: #123456 on iPhone7 gives no value, while 9 on iPhone4S gives "Unknown". Callers
    // have to handle both.
    struct ColourCase {
        const char* value;
        const char* marketName;
        std::optional<std::string> colour;
    };
    const ColourCase cases[] = {
        {"5", "iPhone7", "Jet Black"},
        {"#d7d9d8", "iPhone5", "White"},       // the model's own dictionary wins
        {"#e75090", "iPhone7", "Pink"},        // not in the dictionary: the code lists
        {"#123456", "iPhone7", std::nullopt},  // in neither
        {"#c6353f", "iPhone4S", "Red"},        // a model without a dictionary
        {"9", "iPhone4S", "Unknown"},
        {"", "iPhone7", "Unknown"},
        {"space gray", "iPhone7", "Space Gray"},
        {"ROSE GOLD", "iPhone7", "Rose Gold"},
    };
    // The model's dictionary is tried before the general code lists, which is why the market name
    // is passed along. Colour names are accepted in any letter case and come back in catalogue
    // spelling, so "ROSE GOLD" becomes "Rose Gold".
    for (const auto& c : cases) {
        EXPECT_EQ(iDeviceUtil::getDeviceColor_machName(c.value, c.marketName), c.colour)
            << c.value << " " << c.marketName;
    }

    // A front is either black or white. Codes 1 and 2 map directly, and light hex values such as
    // #e1e4e3 give White, dark ones such as #3b3b3c Black. Malformed hex like #zz falls to
    // "Unknown" instead of being read as a dark colour.
    const std::pair<const char*, const char*> front[] = {
        {"1", "Black"},       {"2", "White"},       {"3", "Unknown"},     {"#e1e4e3", "White"},
        {"#3b3b3c", "Black"}, {"#ffffff", "White"}, {"#101010", "Black"}, {"#zz", "Unknown"},
        {"#", "Unknown"},     {"", "Unknown"},      {"black", "Black"},
    };
    for (const auto& [value, colour] : front) {
        EXPECT_EQ(iDeviceUtil::getDeviceFrontColor(value), colour) << value;
    }
}

TEST_F(CatalogueLookupTest, VersionComparison) {
    struct VersionCase {
        const char* version;
        const char* required;
        bool satisfied;
    };
    // Components compare as numbers from the left: 100 beats 99.99, though as text it would sort
    // first. When one version is a prefix of the other, the longer one is higher, so 13 does not
    // satisfy 13.0 but 13.1 satisfies 13. A component that isn't a number, as in 13.a or the
    // trailing dot of 13., makes the check fail even where the major number would do.
    const VersionCase cases[] = {
        {"13.0.1", "13.0", true}, {"14", "13.9", true},        {"13.0", "13.0", true},
        {"13", "13.0", false},    {"13.1", "13", true},        {"12.4", "13", false},
        {"13.a", "13", false},    {"", "13", false},           {"13", "", false},
        {"13.", "13", false},     {"10.3.3", "10.3.4", false}, {"100", "99.99", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iDeviceUtil::checkVersion_satisfy(c.version, c.required), c.satisfied)
            << c.version << " vs " << c.required;
    }
    EXPECT_TRUE(iDeviceUtil::checkiOSVersion_satisfy("17.2", "17"));
    EXPECT_FALSE(iDeviceUtil::checkiOSVersion_satisfy("16.7", "17"));

    // A sign, surrounding spaces and leading zeros are accepted, but at least one digit is needed,
    // so a lone minus fails.
    for (const char* yes : {"12", "-3", "+4", " 7 ", "0012"})
        EXPECT_TRUE(iDeviceUtil::isInteger(yes)) << yes;
    for (const char* no : {"", "1.5", "a1", "1a", "-", " "})
        EXPECT_FALSE(iDeviceUtil::isInteger(no)) << no;
}

TEST_F(CatalogueLookupTest, MissingVersionMeansTheRunningSystem) {
    // Device::current() is shared, so the version set here is what the calls below read when they
    // are given none. It must be set before each group of checks.
    hw::Device::current().setSystemVersion("16.4");
    EXPECT_TRUE(iDeviceUtil::checkiOSVersion_satisfy(std::nullopt, "16"));
    EXPECT_FALSE(iDeviceUtil::checkiOSVersion_satisfy(std::nullopt, "17"));
    // The same identifier gets different verdicts by the first argument: under 16.4, 1 is refused
    // and 10 accepted.
    EXPECT_FALSE(iDeviceUtil::isFirmware_supported(1, "iPhone12,1"));
    EXPECT_TRUE(iDeviceUtil::isFirmware_supported(10, "iPhone12,1"));
    hw::Device::current().setSystemVersion("11.4");
    // The same call was refused under 16.4, which shows that the verdict follows the system
    // version at the time of the call and is not kept from an earlier one.
    EXPECT_TRUE(iDeviceUtil::isFirmware_supported(1, "iPhone12,1"));
    EXPECT_FALSE(iDeviceUtil::isFirmware_supported(7, "iPhone12,1"));
}

TEST_F(CatalogueLookupTest, ManufactureDateFromSerial) {
    // Builds the expected day in the default time zone of the test environment, the zone the
    // decoder is expected to use too.
    auto date = [](int y, int m, int d) {
        os::DateComponents c;
        c.year = y, c.month = m, c.day = d;
        return os::Calendar::dateFromComponents(c);
    };
    // Week 1 of the first half of 2020 starts on Wednesday 1 January; no shift.
    EXPECT_EQ(iDeviceUtil::getManufactureDateFromSerial("F17C1XYZ"), date(2020, 1, 1));
    // Week 2 of the second half of 2020: 8 July, moved to Monday 6 July.
    EXPECT_EQ(iDeviceUtil::getManufactureDateFromSerial("F17D2XYZ"), date(2020, 7, 6));
    // Week 1 of the second half of 2018 starts on a Sunday and moves on to Monday.
    EXPECT_EQ(iDeviceUtil::getManufactureDateFromSerial("AAAX1"), date(2018, 7, 2));
    EXPECT_FALSE(iDeviceUtil::getManufactureDateFromSerial("F17A1XYZ"));  // unknown year code
    EXPECT_FALSE(iDeviceUtil::getManufactureDateFromSerial("F17CZXYZ"));  // unknown week code
    // Four characters leave no week to read, so the result is empty, as it is for an unknown code.
    EXPECT_FALSE(iDeviceUtil::getManufactureDateFromSerial("F17C"));      // too short
}

// Holds its own environment set to Tokyo time instead of deriving from the shared fixture.
// GoogleTest makes a new fixture object for each test, so the zone is set before the body runs.
class CatalogueTokyoTest : public ::testing::Test {
  protected:
    kvtest::Environment env{"Asia/Tokyo"};
};

TEST_F(CatalogueTokyoTest, ManufactureDateUsesTheDeviceTimeZone) {
    os::DateComponents c;
    c.year = 2020, c.month = 1, c.day = 1;
    // The zone is named outright so that the expected value doesn't lean on the default under
    // test. Midnight in Tokyo is 15:00 UTC on the day before, so a decoder working in UTC would be
    // nine hours off.
    const auto midnight = os::Calendar::dateFromComponents(c, "Asia/Tokyo");
    EXPECT_EQ(iDeviceUtil::getManufactureDateFromSerial("F17C1"), midnight);
}

TEST_F(CatalogueLookupTest, ColourKeyOrderAndPanelKey) {
    const std::vector<std::string> colourFirst{"DeviceColor", "DeviceEnclosureColor"};
    const std::vector<std::string> enclosureFirst{"DeviceEnclosureColor", "DeviceColor"};
    // The order depends on both the model and the system version. iPhone5,2 asks for the enclosure
    // colour first on 9.3 but the device colour first on 10.3, while iPhone5,3 keeps the enclosure
    // colour first on 10.3.
    EXPECT_EQ(iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
                  "iPhone4,1", "9.3"),
              colourFirst);
    EXPECT_EQ(iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
                  "iPhone5,2", "10.3"),
              colourFirst);
    EXPECT_EQ(iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
                  "iPhone5,2", "9.3"),
              enclosureFirst);
    EXPECT_EQ(iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
                  "iPhone5,3", "10.3"),
              enclosureFirst);
    EXPECT_EQ(iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
                  "iPad2,1", "6.0"),
              enclosureFirst);

    const os::Value withId{{"RAW_PANEL_ID", "C3F1"}};
    const os::Value emptyId{{"RAW_PANEL_ID", ""}};
    // On this iPhone the ID key is chosen only if the device info holds a value for it, otherwise
    // the serial key. iPad8,1 gets the serial key even with an ID present, and iPod9,1 gets the ID
    // key even without any info.
    EXPECT_EQ(iDeviceUtil::getAppropriatePanelIDKeyForMach_deviceInfo("iPhone12,1", withId),
              "RAW_PANEL_ID");
    EXPECT_EQ(iDeviceUtil::getAppropriatePanelIDKeyForMach_deviceInfo("iPhone12,1", emptyId),
              "RAW_PANEL_SERIAL");
    EXPECT_EQ(iDeviceUtil::getAppropriatePanelIDKeyForMach_deviceInfo("iPad8,1", withId),
              "RAW_PANEL_SERIAL");
    EXPECT_EQ(iDeviceUtil::getAppropriatePanelIDKeyForMach_deviceInfo("iPod9,1", os::Value()),
              "RAW_PANEL_ID");
}

TEST_F(CatalogueLookupTest, RegistryNames) {
    using V = std::vector<std::string>;
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(0, "iPhone12,1"),
              (V{"AppleH9CamIn", "isp"}));
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(0, "iPhone5,1"),
              (V{"AppleH4CamIn", "isp"}));
    const auto iPad = iDeviceUtil::ioregistryKeysForInfoType_rawMachName(0, "iPad8,1");
    // Has to be an assertion, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(iPad.size(), 10u);
    EXPECT_EQ(iPad.front(), "AppleH1CamIn");
    EXPECT_EQ(iPad.back(), "isp");
    EXPECT_TRUE(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(0, "").empty());

    // The default order of the storage names. The checks below use indices into it to tell which
    // name is moved to the front for a model; a new entry in the middle would shift them.
    const V storage{"AppleANS3NVMeController",
                    "AppleANS2CGNVMeController",
                    "AppleANS2NVMeController",
                    "AppleEmbeddedNVMeController",
                    "ASPStorage",
                    "IOFlashStoragePartition"};
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPhone14,7").front(),
              storage[0]);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPhone12,1").front(),
              storage[1]);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPhone9,1").front(),
              storage[3]);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPhone5,3").front(),
              storage[4]);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPhone5,1").front(),
              storage[5]);
    // For iPads the first name moves down the list with age: from storage[0] for 2021-05 through
    // storage[3] for 2015-11 to storage[5] for 2012-11.
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPad13,4").front(),
              storage[0]);  // 2021-05
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPad8,1").front(),
              storage[1]);  // 2018-11
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPad6,7").front(),
              storage[3]);  // 2015-11
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPad4,1").front(),
              storage[4]);  // 2013-11
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPad3,4").front(),
              storage[5]);  // 2012-11
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, "iPod9,1"), storage);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, ""), storage);
    // Preferring one name must neither drop nor repeat another. Sorting both lists and comparing
    // them shows this, and vectors rather than sets make a duplicate visible.
    for (const auto& mach : {"iPhone12,1", "iPad8,1"}) {
        auto names = iDeviceUtil::ioregistryKeysForInfoType_rawMachName(3, mach);
        std::sort(names.begin(), names.end());
        auto sorted = storage;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted) << mach;
    }

    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(5, "iPhone17,5"),
              (V{"AppleCS42L77v2Audio"}));
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(5, "iPad7,5"),
              (V{"AppleCS42L83Audio", "AppleCS46L10Audio"}));
    // Twelve is the size of the "ALL" audio entry, so this model gets the wide candidate list
    // instead of one or two names.
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(5, "iPhone4,1").size(), 12u);
    EXPECT_EQ(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(2, "iPhone4,1"), (V{"lcd"}));
    EXPECT_TRUE(iDeviceUtil::ioregistryKeysForInfoType_rawMachName(6, "iPhone4,1").empty());
}

TEST_F(CatalogueLookupTest, ShufflesKeepEveryElement) {
    // A fixed seed makes the shuffle repeatable from run to run.
    os::Random::shared().seed(7);
    std::vector<int> numbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The argument is shuffled in place and the result holds the same new order, which is why the
    // two are equal afterwards. A caller who needs the old order must copy it first.
    const auto copy = iDeviceUtil::randomOrderWithMutableArray(numbers);
    EXPECT_EQ(copy, numbers);
    // Checks the elements and not that the order changed, since a shuffle may rightly return the
    // order it started with.
    EXPECT_THAT(numbers, UnorderedElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    std::vector<int> empty;
    EXPECT_TRUE(iDeviceUtil::randomOrderWithMutableArray(empty).empty());

    auto names = iDeviceUtil::testArrayForMarketName();
    // Four more than the 104 names of allMarketName; the identifiers below have two more than
    // their 174. The additions are test entries such as "test market name 2".
    EXPECT_EQ(names.size(), 108u);
    EXPECT_THAT(names, ::testing::Contains("test market name 2"));
    auto machs = iDeviceUtil::testArrayForMachName();
    EXPECT_EQ(machs.size(), 176u);
    auto kinds = iDeviceUtil::testArrayForDeviceHardware();
    // Both lists are sorted because the order is random; equality then shows that this array,
    // unlike the two above, adds no entries.
    std::sort(kinds.begin(), kinds.end());
    auto listed = iDeviceUtil::allDeviceHardware();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(kinds, listed);
}

}  // namespace
