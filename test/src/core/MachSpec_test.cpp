// Refilling the mach_spec table.
#include "core/MachSpec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"

namespace {

using KeyValue = std::pair<std::string, std::string>;
using Row = std::tuple<std::string, std::string, std::string>;

// The tests do their work inside inLaunch() and read the table back through the helpers below. The
// bodies return void, as the ASSERT macros require; a failed ASSERT leaves just the body.
class MachSpecTest : public kvtest::EnvironmentTest {
  protected:
    // Runs `body` as one launch of the app: the shared database connection opens this test's
    // sandbox afresh.
    void inLaunch(const std::function<void()>& body) {
        // Has to come before the body: the first use of the database in there must open this
        // test's sandbox and not the connection of an earlier one.
        env.relaunch();
        body();
    }

    // Asks for the instance at each call, so no reference is carried over a relaunch.
    DBHelper& db() { return DBHelper::getInstance(); }

    // Rows come back in the order of their rowid, so a comparison with one of the lists below
    // checks the order of insertion as well as the values. A model without rows gives an empty
    // list. The columns are dereferenced unchecked and must not be NULL.
    std::vector<KeyValue> rowsOf(const std::string& mach) {
        std::vector<KeyValue> rows;
        auto statement =
            db().rawQuery("SELECT key, value FROM mach_spec WHERE mach=? ORDER BY rowid", {mach});
        while (statement.next())
            rows.emplace_back(*statement.columnText(0), *statement.columnText(1));
        return rows;
    }
    // The whole table in rowid order, for comparing its state before and after a refill.
    std::vector<Row> allRows() {
        std::vector<Row> rows;
        auto statement = db().rawQuery("SELECT mach, key, value FROM mach_spec ORDER BY rowid");
        while (statement.next()) {
            rows.emplace_back(*statement.columnText(0), *statement.columnText(1),
                              *statement.columnText(2));
        }
        return rows;
    }
    // Gives -1 when the query yields no row, so that this cannot pass for a count of 0.
    int64_t count(const std::string& sql) {
        auto statement = db().rawQuery(sql);
        return statement.next() ? statement.columnInt(0) : -1;
    }
};

const std::vector<KeyValue> kIPad21 = {
    {"BASIC_DIMENSION", "241.2x185.7x8.8"},
    {"BASIC_WEIGHT", "601"},
    {"CAMERA_APERTURE", "2.4"},
    {"CAMERA_BACK_PIXEL", "0.7"},
    {"CAMERA_FRONT_PIXEL", "0.3"},
    {"CAMERA_RECORD_QUILITY", "720p\u00a0HD\u00a0(30 FPS)"},
    {"SCREEN_3DTOUCH", "0"},
    {"SCREEN_DIMENSION", "9.7"},
    {"SCREEN_MULTITOUCH", "1"},
    {"SCREEN_RESOLUTION", "1024x768 @ 132 PPI"},
    {"SENSOR_GSENSOR", "1"},
    {"SENSOR_GYROSCOPE", "1"},
    {"SENSOR_LIGHT", "1"},
    {"SENSOR_MAGNETIC", "1"},
    {"SENSOR_PROXIMITY", "0"},
};

// Here the resolution mixes both kinds of space: no-break before "@" and before "PPI", a plain one
// after "@".
const std::vector<KeyValue> kIPad81 = {
    {"BASIC_DIMENSION", "247.6x178.5x5.9"},
    {"BASIC_WEIGHT", "468"},
    {"CAMERA_APERTURE", "1.8"},
    {"CAMERA_BACK_PIXEL", "12"},
    {"CAMERA_FRONT_PIXEL", "7"},
    {"CAMERA_RECORD_QUILITY", "4K\u00a0(60 FPS)"},
    {"SCREEN_3DTOUCH", "0"},
    {"SCREEN_DIMENSION", "11.0"},
    {"SCREEN_MULTITOUCH", "1"},
    {"SCREEN_RESOLUTION", "2388x1668\u00a0@ 264\u00a0PPI"},
    {"SENSOR_GSENSOR", "1"},
    {"SENSOR_GYROSCOPE", "1"},
    {"SENSOR_LIGHT", "1"},
    {"SENSOR_MAGNETIC", "1"},
    {"SENSOR_PROXIMITY", "0"},
};

// A value may hold several lines: the two apertures and the two recording modes are each one row
// with a line break inside.
const std::vector<KeyValue> kIPhone103 = {
    {"BASIC_DIMENSION", "143.6x70.9x7.7"},
    {"BASIC_WEIGHT", "174"},
    {"CAMERA_APERTURE", "Wide-angle: 1.8\nTelephoto: 2.4"},
    {"CAMERA_BACK_PIXEL", "12"},
    {"CAMERA_FRONT_PIXEL", "7"},
    {"CAMERA_RECORD_QUILITY", "4K HD (60 FPS)\n1080p HD (240 FPS)"},
    {"SCREEN_3DTOUCH", "1"},
    {"SCREEN_DIMENSION", "5.8"},
    {"SCREEN_MULTITOUCH", "1"},
    {"SCREEN_RESOLUTION", "2436x1125 @ 458 PPI"},
    {"SENSOR_GSENSOR", "1"},
    {"SENSOR_GYROSCOPE", "1"},
    {"SENSOR_LIGHT", "1"},
    {"SENSOR_MAGNETIC", "1"},
    {"SENSOR_PROXIMITY", "1"},
};

TEST_F(MachSpecTest, RefillReplacesWhateverTheTableHeld) {
    inLaunch([&] {
        // The table is left with two planted rows: a model the refill does not know, and a known
        // one with the wrong weight. The first must vanish, and the second must give way to 601
        // and not stay beside it.
        ASSERT_TRUE(db().exeSQL("DELETE FROM mach_spec"));
        ASSERT_TRUE(db().exeSQL("INSERT INTO mach_spec VALUES(?, ?, ?)",
                                {"iPhone99,1", "BASIC_WEIGHT", "1"}));
        ASSERT_TRUE(db().exeSQL("INSERT INTO mach_spec VALUES(?, ?, ?)",
                                {"iPad2,1", "BASIC_WEIGHT", "999"}));

        CustomSetting::updateMachSpec();

        // The three counts belong together: 79 models with 15 rows each make 1185, which leaves no
        // room for a stray or doubled row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM mach_spec"), 1185);
        EXPECT_EQ(count("SELECT COUNT(DISTINCT mach) FROM mach_spec"), 79);
        EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT mach FROM mach_spec GROUP BY mach HAVING "
                        "COUNT(*) = 15)"),
                  79);
        EXPECT_TRUE(rowsOf("iPhone99,1").empty());
        EXPECT_EQ(rowsOf("iPad2,1"), kIPad21);
        EXPECT_EQ(rowsOf("iPad8,1"), kIPad81);
        EXPECT_EQ(rowsOf("iPhone10,3"), kIPhone103);
        // Models after the last listed one have no rows.
        EXPECT_TRUE(rowsOf("iPhone12,8").empty());
        EXPECT_TRUE(rowsOf("iPad13,4").empty());

        // A second refill must give the same rows in the same order and not add to them.
        const auto first = allRows();
        CustomSetting::updateMachSpec();
        EXPECT_EQ(allRows(), first);
    });
}

TEST_F(MachSpecTest, FreshInstallationAlreadyHoldsTheRows) {
    inLaunch([&] {
        // The working copy comes from the shipped file; no refill has run.
        const auto shipped = allRows();
        // Checked before the comparison, as two empty tables would be equal too. The rows have to
        // be read before the refill, which would hide a gap in the shipped file.
        ASSERT_EQ(shipped.size(), 1185u);
        CustomSetting::updateMachSpec();
        EXPECT_EQ(allRows(), shipped);
    });
}

TEST_F(MachSpecTest, FailurePartWayKeepsThePreviousRows) {
    inLaunch([&] {
        // The shipped rows equal those of a refill, so this extra row is what tells the kept table
        // from a refilled one.
        ASSERT_TRUE(db().exeSQL("INSERT INTO mach_spec VALUES(?, ?, ?)",
                                {"iPhone99,1", "BASIC_WEIGHT", "1"}));
        const auto before = allRows();
        // Refuses the rows of one model in the middle of the refill.
        ASSERT_TRUE(db().exeSQL(
            "CREATE TRIGGER refuse BEFORE INSERT ON mach_spec WHEN NEW.mach = 'iPhone10,3' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

        // Called directly for its result. In SQLite, RAISE(ABORT) undoes just the failing
        // statement, so the refill itself has to take back the rows it had already removed and
        // inserted.
        EXPECT_FALSE(catalogue::refillMachSpec());

        EXPECT_EQ(allRows(), before);
        // The failure must also reach the log. A part of the text is looked for, since the recent
        // lines begin with the time.
        EXPECT_THAT(CustomSetting::sharedInstance().customMessages(),
                    ::testing::Contains(::testing::HasSubstr("previous rows were kept")));

        // The connection is usable again, and the next refill goes through.
        ASSERT_TRUE(db().exeSQL("DROP TRIGGER refuse"));
        // Were a transaction still open from the failed run, this refill could not start one of
        // its own. The extra row is now gone, which shows that the rows were really replaced this
        // time.
        EXPECT_TRUE(catalogue::refillMachSpec());
        EXPECT_EQ(count("SELECT COUNT(*) FROM mach_spec"), 1185);
        EXPECT_TRUE(rowsOf("iPhone99,1").empty());
    });
}

}  // namespace
