// Invariants of the built-in model tables: sizes, orders and agreement between the tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "catalogue/CatalogueData.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/iDeviceUtil.h"

namespace {

using ::testing::ElementsAre;

// Checks the built-in model tables as a whole instead of single answers: their sizes, their order,
// and that a name used in one table exists in the others. The market name list and the identifier
// list serve as the reference, and the remaining tables and rule lists are compared with them. The
// tables come from one shared object that is built on first use, and the last test covers that
// build from several threads. Adding a model means changing the counts here along with the tables.
class CatalogueTablesTest : public kvtest::EnvironmentTest {};

// With position 0, rfind tries just the start of the text and doesn't scan the rest.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST_F(CatalogueTablesTest, ListsHaveTheirSizesAndFamilyOrder) {
    const auto names = iDeviceUtil::allMarketName();
    ASSERT_EQ(names.size(), 104u);
    // 52 iPhone, then 45 iPad, then 7 iPod names.
    for (size_t i = 0; i < names.size(); ++i) {
        // The bounds are running totals: 52 iPhones, then 45 iPads up to index 96, then 7 iPods,
        // 104 in all. A name inserted in the wrong family's block fails at its index.
        const char* family = i < 52 ? "iPhone" : i < 97 ? "iPad" : "iPod";
        EXPECT_TRUE(startsWith(names[i], family)) << i << " " << names[i];
    }
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

    const auto machs = iDeviceUtil::allMachName();
    ASSERT_EQ(machs.size(), 174u);
    for (size_t i = 0; i < machs.size(); ++i) {
        // Again running totals: 62 iPhone identifiers, 105 iPad ones up to index 166, and 7 iPod
        // ones make 174.
        const char* family = i < 62 ? "iPhone" : i < 167 ? "iPad" : "iPod";
        EXPECT_TRUE(startsWith(machs[i], family)) << i << " " << machs[i];
    }
    EXPECT_EQ(std::set<std::string>(machs.begin(), machs.end()).size(), machs.size());
    EXPECT_EQ(machs.front(), "iPhone1,1");
    EXPECT_EQ(machs.back(), "iPod9,1");

    const auto colours = iDeviceUtil::allMarketColor();
    ASSERT_EQ(colours.size(), 20u);
    EXPECT_EQ(colours.front(), "Black");
    EXPECT_EQ(colours.back(), "Desert Titanium");

    // Every kind from 0 to 45 but 31, once each.
    const auto kinds = iDeviceUtil::allDeviceHardware();
    ASSERT_EQ(kinds.size(), 45u);
    // The range 0 to 45 has 46 values. With 45 distinct ones, none of them 31 and the highest 45,
    // no other value can be absent.
    std::set<DeviceHardware> distinct(kinds.begin(), kinds.end());
    EXPECT_EQ(distinct.size(), 45u);
    EXPECT_EQ(distinct.count(31), 0u);
    EXPECT_EQ(*distinct.rbegin(), 45u);
    EXPECT_EQ(kinds.front(), 40u);
}

TEST_F(CatalogueTablesTest, EveryIdentifierHasAMarketNameAndRoundTrips) {
    const auto& t = catalogue::tables();
    // The map has 41 more entries than the 174 listed identifiers, because it also names devices
    // outside the list, such as simulators and watches.
    EXPECT_EQ(t.identifierMap.size(), 215u);
    const auto names = iDeviceUtil::allMarketName();
    const std::set<std::string> nameSet(names.begin(), names.end());

    size_t listed = 0;
    for (const auto& mach : iDeviceUtil::allMachName()) {
        const auto name = iDeviceUtil::rawMachNameToMarketName(mach);
        ASSERT_NE(name, "Unknown") << mach;
        EXPECT_TRUE(nameSet.count(name)) << mach << " -> " << name;
        // Goes from identifier to name and back. The result may hold several identifiers, so it is
        // searched for the one that went in.
        const auto back = iDeviceUtil::marketNameToRawMachNames(name);
        EXPECT_THAT(back, ::testing::Contains(mach)) << name;
        ++listed;
    }
    EXPECT_EQ(listed, 174u);

    // Every market name has identifiers, in the order of the identifier list.
    const auto machs = iDeviceUtil::allMachName();
    size_t total = 0;
    for (const auto& name : names) {
        const auto ids = iDeviceUtil::marketNameToRawMachNames(name);
        ASSERT_FALSE(ids.empty()) << name;
        std::vector<size_t> positions;
        for (const auto& id : ids) {
            // Turns each identifier into its index in the full list, so that sorted indices prove
            // the list order was kept.
            positions.push_back(
                static_cast<size_t>(std::find(machs.begin(), machs.end(), id) - machs.begin()));
        }
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << name;
        total += ids.size();
    }
    // Each of the 174 identifiers was found under its own name above, so a total of exactly 174
    // leaves no room for an extra or repeated one.
    EXPECT_EQ(total, 174u);
    EXPECT_EQ(t.identifiersByName.size(), 104u);
}

TEST_F(CatalogueTablesTest, PerModelTablesCoverTheMarketNames) {
    const auto& t = catalogue::tables();
    EXPECT_EQ(t.batteryCapacity.size(), 104u);
    EXPECT_EQ(t.batteryTime.size(), 104u);
    EXPECT_EQ(t.screens.size(), 104u);
    EXPECT_EQ(t.ram.size(), 104u);
    EXPECT_EQ(t.releaseDates.size(), 104u);
    // Six names fewer than the other tables, so a core count can be absent for a listed model; the
    // look-up then returns 0.
    EXPECT_EQ(t.cpuCores.size(), 98u);
    EXPECT_EQ(t.topCenterBlanks.size(), 33u);
    EXPECT_EQ(t.deviceColours.size(), 81u);
    EXPECT_EQ(t.colourLists.size(), 81u);
    EXPECT_EQ(t.audioComponents.size(), 68u);
    EXPECT_EQ(t.audioComponents.at("ALL").size(), 12u);

    const auto names = iDeviceUtil::allMarketName();
    const std::set<std::string> nameSet(names.begin(), names.end());
    // A model without a blank has no row at all, rather than a row of zero size. That is why the
    // width must be positive and the two SE models must be absent.
    for (const auto& [name, size] : t.topCenterBlanks) {
        EXPECT_TRUE(startsWith(name, "iPhone")) << name;
        EXPECT_GT(size.width, 0) << name;
    }
    EXPECT_EQ(t.topCenterBlanks.count("iPhoneSE2"), 0u);
    EXPECT_EQ(t.topCenterBlanks.count("iPhoneSE3"), 0u);
    for (const auto& [name, dictionary] : t.deviceColours) {
        EXPECT_TRUE(nameSet.count(name)) << name;
        EXPECT_FALSE(dictionary.empty()) << name;
    }
    for (const auto& [name, list] : t.audioComponents) {
        // "ALL" is a key beside the model names, not a model, so it is exempt from the name check.
        // It must contain each component that a model lists.
        if (name != "ALL") {
            EXPECT_TRUE(nameSet.count(name)) << name;
        }
        for (const auto& component : list) {
            EXPECT_THAT(t.audioComponents.at("ALL"), ::testing::Contains(component));
        }
    }
    // The colour names are those of the market colour list, and "Orange".
    const auto colours = iDeviceUtil::allMarketColor();
    for (const auto& [name, list] : t.colourLists) {
        for (const auto& colour : list) {
            // "Orange" is allowed separately because models such as iPhone17 Pro use it while the
            // market colour list is checked without it.
            EXPECT_TRUE(colour == "Orange" || std::count(colours.begin(), colours.end(), colour))
                << colour;
        }
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << name;
    }
}

TEST_F(CatalogueTablesTest, RuleListsNameOnlyCatalogueModels) {
    const auto names = iDeviceUtil::allMarketName();
    const std::set<std::string> nameSet(names.begin(), names.end());
    const std::span<const std::string_view> lists[] = {
        catalogue::kListP4,  catalogue::kListP14, catalogue::kListP15, catalogue::kListP16,
        catalogue::kListP17, catalogue::kListP18, catalogue::kListP30, catalogue::kListP32,
        catalogue::kListP35, catalogue::kListP38, catalogue::kListP39, catalogue::kListP43,
        catalogue::kListD1,  catalogue::kListD6,  catalogue::kListD8,  catalogue::kListD9,
        catalogue::kListD10, catalogue::kListD11, catalogue::kListD16, catalogue::kListD18,
        catalogue::kListD19, catalogue::kListD23, catalogue::kListD35, catalogue::kListD40,
        catalogue::kListD42, catalogue::kListD43, catalogue::kListD44};
    for (const auto& list : lists) {
        // The rule lists hold string views, and the set is searched by std::string, hence the
        // conversion. A misspelt model name shows up here.
        for (auto name : list) EXPECT_TRUE(nameSet.count(std::string(name))) << name;
    }
    // A notch and a Dynamic Island exclude each other, and both need a top-centre blank.
    for (auto name : catalogue::kListP38) {
        EXPECT_EQ(std::count(catalogue::kListP39.begin(), catalogue::kListP39.end(), name), 0)
            << name;
    }
    // The notch and Dynamic Island lists together have as many entries as the table of top-centre
    // blanks, so a new model with a blank has to join one of them.
    EXPECT_EQ(catalogue::kListP38.size() + catalogue::kListP39.size(), 33u);
    EXPECT_EQ(catalogue::kWiFiOnlyIPadNumbers.size(), 56u);
    // One name for each number from 0 to 45, including 31, which allDeviceHardware leaves out.
    EXPECT_EQ(catalogue::kHardwareNames.size(), 46u);
}

TEST_F(CatalogueTablesTest, EdgeRowsOfTheTables) {
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("iPhone17,3"), "iPhone16");
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("iPhone18,4"), "iPhone Air");
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("iPhone12,8"), "iPhoneSE2");
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("x86_64"), "iOS Simulator");
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("i386"), "iOS Simulator");
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("Watch6,18"), "Apple Watch Ultra");
    // The map works one way for devices outside the catalogue: the identifier has a name, but the
    // name leads to no identifiers, no screen data and a capacity of 0.
    EXPECT_TRUE(iDeviceUtil::marketNameToRawMachNames("Apple Watch Ultra").empty());
    EXPECT_TRUE(iDeviceUtil::marketNameToRawMachNames("iOS Simulator").empty());
    EXPECT_FALSE(iDeviceUtil::getScreenInformationWithMarketName("Apple Watch Ultra"));
    EXPECT_EQ(iDeviceUtil::getBatteryDesignCapacityWithRawMachName("Watch6,18"), 0);
    EXPECT_THAT(iDeviceUtil::marketNameToRawMachNames("iPad Pro (11.0)"),
                ElementsAre("iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4"));
    EXPECT_THAT(iDeviceUtil::getReleaseDateWithMarketName("iPad Pro M4 (11.0)"),
                ElementsAre(2024, 5));
    // This model has a date and a memory size but no core count, so 0 here concerns that one
    // table.
    EXPECT_EQ(iDeviceUtil::getNumberOfCPUCoresWithMarketName("iPad Pro M4 (11.0)"), 0.0f);
    EXPECT_FLOAT_EQ(iDeviceUtil::getRAMSizeWithMarketName_diskspace("iPad Pro M4 (11.0)", 256),
                    8.0f);
}

TEST_F(CatalogueTablesTest, BuildsOnceAndConcurrentFirstUseSeesWholeTables) {
    std::vector<std::thread> threads;
    std::vector<const catalogue::Tables*> seen(8, nullptr);
    std::vector<size_t> sizes(8, 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop moves on while the thread runs. Each
        // thread writes to its own slot of vectors sized beforehand, so no lock is needed.
        threads.emplace_back([&, i] {
            seen[i] = &catalogue::tables();
            sizes[i] = iDeviceUtil::allMachName().size();
        });
    }
    // The slots may be read only after the join, which orders the threads' writes before the
    // checks below.
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(sizes[i], 174u);
    }
    // Repeated initialisation must neither rebuild nor refill: the address stays the same, and a
    // second fill would show as more than 104 names.
    iDeviceUtil::initializeParameters();
    iDeviceUtil::initializeParameters();
    EXPECT_EQ(&catalogue::tables(), seen[0]);
    EXPECT_EQ(iDeviceUtil::allMarketName().size(), 104u);
}

}  // namespace
