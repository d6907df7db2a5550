// The mach_spec rows the app carries, and the same rows in the shipped database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TestEnvironment.h"
#include "catalogue/CatalogueData.h"
#include "catalogue/iDeviceUtil.h"
#include "os/Sandbox.h"

namespace {

// In UTF-8 this one character takes two bytes, which is why the code that swaps it for an ordinary
// space replaces two bytes at a time.
const std::string kNoBreakSpace = "\u00a0";

using Row = std::tuple<std::string, std::string, std::string>;

// The first tests check the order, values and spacing of the rows compiled into the app. The last
// one requires the database to hold exactly those rows, so what the others establish applies to it
// too.
class MachSpecDataTest : public kvtest::EnvironmentTest {
  protected:
    // Tuples give whole-vector comparison for free. Their order of mach, key and value has to
    // match the columns selected in the database test.
    static std::vector<Row> carriedRows() {
        std::vector<Row> rows;
        for (const auto& row : catalogue::kMachSpecRows)
            rows.emplace_back(row.mach, row.key, row.value);
        return rows;
    }
    // value of (mach, key)
    static std::map<std::pair<std::string, std::string>, std::string> byModelAndKey() {
        // A repeated pair would silently keep the last value. The test of order and count rules
        // that out by requiring distinct models with the fifteen keys once each.
        std::map<std::pair<std::string, std::string>, std::string> values;
        for (const auto& [mach, key, value] : carriedRows()) values[{mach, key}] = value;
        return values;
    }
};

// The search is by bytes, so it finds the two-byte no-break space as well as plain text.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(MachSpecDataTest, FifteenKeysForEachOfTheListedModelsInOrder) {
    const auto rows = carriedRows();
    // 79 models with 15 keys each make 1185 rows. Later index arithmetic rests on this, so a wrong
    // count ends the test here.
    ASSERT_EQ(rows.size(), 1185u);
    // Each model's rows follow this alphabetical order, and i % 15 picks the expected key. Row 16,
    // for example, is the second row of the second model and must be BASIC_WEIGHT.
    const std::vector<std::string> keys = {
        "BASIC_DIMENSION",    "BASIC_WEIGHT",          "CAMERA_APERTURE", "CAMERA_BACK_PIXEL",
        "CAMERA_FRONT_PIXEL", "CAMERA_RECORD_QUILITY", "SCREEN_3DTOUCH",  "SCREEN_DIMENSION",
        "SCREEN_MULTITOUCH",  "SCREEN_RESOLUTION",     "SENSOR_GSENSOR",  "SENSOR_GYROSCOPE",
        "SENSOR_LIGHT",       "SENSOR_MAGNETIC",       "SENSOR_PROXIMITY"};
    std::vector<std::string> machs;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::get<1>(rows[i]), keys[i % 15]) << i;
        EXPECT_FALSE(std::get<2>(rows[i]).empty()) << i;
        EXPECT_FALSE(contains(std::get<2>(rows[i]), "'")) << i;
        // A model's first row is added before the comparison below, which both keeps back() valid
        // at row 0 and makes the other fourteen rows match that first one.
        if (i % 15 == 0) machs.push_back(std::get<0>(rows[i]));
        EXPECT_EQ(std::get<0>(rows[i]), machs.back()) << i;
    }
    ASSERT_EQ(machs.size(), 79u);
    // The set drops repeats, so an equal size means no model has a second block.
    EXPECT_EQ(std::set<std::string>(machs.begin(), machs.end()).size(), 79u);
    EXPECT_EQ(machs.front(), "iPad2,1");
    // Positions inside the list catch a reordering that leaves the count and both ends alone.
    // Index 26 corresponds to the block starting at row 390.
    EXPECT_EQ(machs[26], "iPad6,11");
    EXPECT_EQ(machs[48], "iPhone10,1");
    EXPECT_EQ(machs.back(), "iPod7,1");
    // Every listed model is one the catalogue knows.
    for (const auto& mach : machs)
        EXPECT_NE(iDeviceUtil::rawMachNameToMarketName(mach), "Unknown") << mach;
}

TEST_F(MachSpecDataTest, KnownValuesAndFlags) {
    // Lookups use at(), which throws for an absent pair and so fails the test instead of comparing
    // an empty text.
    const auto v = byModelAndKey();
    EXPECT_EQ(v.at({"iPad2,1", "BASIC_DIMENSION"}), "241.2x185.7x8.8");
    EXPECT_EQ(v.at({"iPad2,1", "BASIC_WEIGHT"}), "601");
    EXPECT_EQ(v.at({"iPad2,1", "CAMERA_BACK_PIXEL"}), "0.7");
    EXPECT_EQ(v.at({"iPad2,1", "CAMERA_FRONT_PIXEL"}), "0.3");
    EXPECT_EQ(v.at({"iPad2,1", "SCREEN_RESOLUTION"}), "1024x768 @ 132 PPI");
    EXPECT_EQ(v.at({"iPhone4,1", "SCREEN_DIMENSION"}), "3.5");
    EXPECT_EQ(v.at({"iPhone4,1", "SCREEN_RESOLUTION"}), "960x640 @ 326 PPI");
    EXPECT_EQ(v.at({"iPhone10,3", "CAMERA_APERTURE"}), "Wide-angle: 1.8\nTelephoto: 2.4");
    EXPECT_EQ(v.at({"iPhone10,3", "CAMERA_RECORD_QUILITY"}), "4K HD (60 FPS)\n1080p HD (240 FPS)");
    EXPECT_EQ(v.at({"iPhone10,3", "SCREEN_RESOLUTION"}), "2436x1125 @ 458 PPI");
    EXPECT_EQ(v.at({"iPhone12,5", "CAMERA_APERTURE"}),
              "Ultra Wide-angle: 2.4\nWide-angle: 1.8\nTelephoto: 2.0");
    EXPECT_EQ(v.at({"iPhone12,5", "BASIC_DIMENSION"}), "158.0x77.8x8.1");
    EXPECT_EQ(v.at({"iPhone12,5", "BASIC_WEIGHT"}), "226");

    // The flag is checked in both directions: the models listed must have "1" and all others "0".
    const std::set<std::string> pressure = {"iPhone8,1",  "iPhone8,2",  "iPhone9,1",  "iPhone9,2",
                                            "iPhone9,3",  "iPhone9,4",  "iPhone10,1", "iPhone10,2",
                                            "iPhone10,3", "iPhone10,4", "iPhone10,5", "iPhone10,6",
                                            "iPhone11,2", "iPhone11,4", "iPhone11,6"};
    size_t proximity = 0;
    for (const auto& [mach, key, value] : carriedRows()) {
        const bool iPhone = mach.rfind("iPhone", 0) == 0;
        const bool iPod = mach.rfind("iPod", 0) == 0;
        if (key == "SCREEN_3DTOUCH") {
            EXPECT_EQ(value, pressure.count(mach) ? "1" : "0") << mach;
        }
        if (key == "SCREEN_MULTITOUCH" || key == "SENSOR_GSENSOR" || key == "SENSOR_GYROSCOPE") {
            EXPECT_EQ(value, "1") << mach << " " << key;
        }
        if (key == "SENSOR_LIGHT" || key == "SENSOR_MAGNETIC") {
            EXPECT_EQ(value, iPod ? "0" : "1") << mach << key;
        }
        if (key == "SENSOR_PROXIMITY") {
            EXPECT_EQ(value, iPhone ? "1" : "0") << mach;
            proximity += value == "1";
        }
    }
    // Only iPhone rows may carry "1" and each of them must, so this is also the number of iPhones
    // among the 79 models.
    EXPECT_EQ(proximity, 29u);
}

TEST_F(MachSpecDataTest, NoBreakSpacesAndLineBreaksWhereTheFormsPutThem) {
    size_t withNoBreakSpace = 0;
    for (const auto& [mach, key, value] : carriedRows()) {
        const bool nbsp = contains(value, kNoBreakSpace);
        // This counts values, not characters: a resolution with two no-break spaces adds one.
        withNoBreakSpace += nbsp;
        const bool multiLine = contains(value, "\n");
        if (multiLine) {
            EXPECT_FALSE(nbsp) << mach << " " << key;  // multi-line values use ordinary spaces
        }
        if (key == "CAMERA_RECORD_QUILITY" && !multiLine) {
            EXPECT_TRUE(nbsp) << mach;
            EXPECT_TRUE(contains(value, kNoBreakSpace + "(")) << mach;
            EXPECT_FALSE(contains(value, " (")) << mach;
        }
        if (key == "SCREEN_RESOLUTION") {
            std::string plain = value;  // the density, read with ordinary spaces
            // The copy serves only to recognise the density whichever kind of space surrounds it.
            // Each pass removes one no-break space, so the loop ends when none is left.
            for (size_t at; (at = plain.find(kNoBreakSpace)) != std::string::npos;)
                plain.replace(at, 2, " ");
            // The prefix matters as much as the density: iPhone4,1 also has 326 PPI but must keep
            // ordinary spaces, as must iPad2,1 with its 132 PPI.
            const bool retinaIPad = mach.rfind("iPad", 0) == 0 &&
                                    (contains(plain, "@ 264 PPI") || contains(plain, "@ 326 PPI"));
            EXPECT_EQ(nbsp, retinaIPad) << mach << " " << value;
            if (nbsp) {
                EXPECT_TRUE(contains(value, kNoBreakSpace + "@ ")) << mach;
                EXPECT_TRUE(contains(value, kNoBreakSpace + "PPI")) << mach;
            }
        }
        // No-break spaces are confined to these two keys, and line breaks below to recording
        // quality and aperture. Recording quality may have either, though not both in one value.
        if (key != "CAMERA_RECORD_QUILITY" && key != "SCREEN_RESOLUTION") {
            EXPECT_FALSE(nbsp) << mach << " " << key;
        }
        if (key != "CAMERA_RECORD_QUILITY" && key != "CAMERA_APERTURE") {
            EXPECT_FALSE(multiLine) << mach << " " << key;
        }
    }
    EXPECT_EQ(withNoBreakSpace, 88u);
}

// sqlite3_close refuses to close a connection that still has unfinalized statements, so the
// statement's owner must be destroyed before this one.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

TEST_F(MachSpecDataTest, ShippedDatabaseCarriesTheSameRows) {
    const auto shipped = os::Sandbox::shared().resourcePath("kestrelvale4.sqlite");
    ASSERT_TRUE(shipped) << "the bundle lacks the shipped database";
    sqlite3* raw = nullptr;
    // Opening read-only fails on a missing file instead of creating an empty database, and leaves
    // the shipped one unchanged.
    ASSERT_EQ(sqlite3_open_v2(shipped->c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    sqlite3_stmt* rawStatement = nullptr;
    // The final comparison depends on order, and without ORDER BY the database promises none.
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT mach, key, value FROM mach_spec ORDER BY rowid",
                                 -1, &rawStatement, nullptr),
              SQLITE_OK);
    // Declared after db, so it is destroyed first and the connection can close.
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
    std::vector<Row> rows;
    // An error ends the loop just as the last row does; rows lost that way show up as a difference
    // in the comparison below.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        auto text = [&](int column) {
            // SQL NULL comes back as a null pointer and is turned into empty text, which no
            // carried value has. The text is copied because the pointer does not outlive the next
            // step.
            const auto* p =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
            return std::string(p ? p : "");
        };
        rows.emplace_back(text(0), text(1), text(2));
    }
    EXPECT_EQ(rows, carriedRows());
}

}  // namespace
