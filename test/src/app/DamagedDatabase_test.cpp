// A damaged database at launch: each kind of damage launches to a working database, the catalogue
// rebuilt, the readable scores kept, the damaged file kept aside and the report saying so.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "LaunchFixture.h"
#include "app/LaunchSummary.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace {

// Runs one launch test over a table of ways to damage a SQLite file. Each entry pairs a function
// that spoils the file with the reason and the kept-score counts the launch must then report. The
// test builds a used database from the shipped copy, damages it, remembers the damaged bytes, and
// only then launches. It then checks the replacement record, the new tables, the log and the
// report against the same entry. The order matters, since the launch moves a new database into the
// path that was damaged.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
    const char* reason;  // part of what the launch says was wrong
    int testScores;      // kept of the three stored
    // One benchmark value is stored, so this is 0 or 1. Cutting the file to three pages keeps page
    // 2 and loses page 5, which gives 3 test scores and 0 here.
    int benchmarkScores;
};

// Named in test output by its name, not its bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

// Runs one or more statements on a connection of its own and closes it, so the file can then be
// read or damaged as plain bytes. A failed ASSERT leaves only this function, not the calling test.
void execute(const fs::path& database, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(raw);
}

void truncateTo(const fs::path& file, uintmax_t size) {
    fs::resize_file(file, size);
}

// The shipped file's pages are 4096 bytes: page 2 holds checkup, page 5 phone_info.
const Damage kDamages[] = {
    {"truncated_to_three_pages", [](const fs::path& f) { truncateTo(f, 3 * 4096); }, "malformed", 3,
     0},
    {"truncated_to_100_bytes", [](const fs::path& f) { truncateTo(f, 100); }, "malformed", 0, 0},
    {"emptied", [](const fs::path& f) { truncateTo(f, 0); }, "table checkup is missing", 0, 0},
    {"random_bytes",
     [](const fs::path& f) {
         // The fixed seed gives the same 16384 bytes, four pages' worth, on every run.
         std::mt19937 random(20260302);
         std::string bytes(16384, '\0');
         for (char& byte : bytes) byte = static_cast<char>(random());
         ASSERT_TRUE(os::file::writeAtomically(f, bytes));
     },
     "file is not a database", 0, 0},
    {"required_table_dropped", [](const fs::path& f) { execute(f, "DROP TABLE push_history"); },
     "table push_history is missing", 3, 1},
    {"page_zeroed",
     [](const fs::path& f) {
         std::string bytes = os::file::read(f).value();
         // Pages count from 1, so offset 4 * 4096 = 16384 is where page 5 starts. As many bytes go
         // in as come out, so the file keeps its size and page 2 its scores.
         bytes.replace(4 * 4096, 4096, std::string(4096, '\0'));
         ASSERT_TRUE(os::file::writeAtomically(f, bytes));
     },
     "quick check: ", 3, 0},
};

class DamagedDatabaseTest : public kvtest::LaunchTest, public testing::WithParamInterface<Damage> {
  protected:
    fs::path workingFile() const {
        return os::Sandbox::shared().documents() /
               (std::string(DBHelper::kDatabaseName) + DBHelper::kDatabaseExtension);
    }

    static int64_t count(const std::string& sql) {
        DBStatement row = DBHelper::getInstance().rawQuery(sql);
        // A COUNT query yields a row even for an empty table, so -1 stands apart from a true count
        // of 0.
        return row.next() ? row.columnInt(0) : -1;
    }
};

TEST_P(DamagedDatabaseTest, LaunchesToAWorkingDatabaseWithTheCatalogueRebuilt) {
    const Damage& damage = GetParam();
    // An earlier run's database with three scores and a benchmark result, then damaged.
    fs::create_directories(workingFile().parent_path());
    // Without an overwrite option copy_file fails if the target exists, so this also shows that no
    // database was there yet.
    fs::copy_file(*os::Sandbox::shared().resourcePath("kestrelvale4.sqlite"), workingFile());
    execute(
        workingFile(),
        "UPDATE app_config SET value='4.0' WHERE key='APP_VERSION';"
        "INSERT INTO checkup (id, score, date, times) VALUES (1, 100, '2026-03-01 08:00:00', 1),"
        " (4, 0, '2026-03-01 08:01:00', 1), (31, 100, '2026-03-01 08:02:00', 3);"
        "UPDATE phone_info SET value='1234' WHERE key='CPU_SINGLE_SCORE';");
    damage.apply(workingFile());
    // Read before the launch, while the damaged bytes are still at this path, to compare with the
    // file kept aside.
    const std::string damaged = os::file::read(workingFile()).value();
    env.relaunch();  // nothing of the app has opened the file yet

    auto& app = launch();
    runFor(1);

    auto& db = DBHelper::getInstance();
    ASSERT_TRUE(db.isOpen());
    const auto replacement = db.replacement();
    ASSERT_TRUE(replacement);
    EXPECT_NE(replacement->damage.find(damage.reason), std::string::npos) << replacement->damage;
    EXPECT_EQ(replacement->keptAs, workingFile().string() + ".damaged");
    EXPECT_EQ(os::file::read(replacement->keptAs), damaged);
    EXPECT_EQ(replacement->testScores, damage.testScores);
    EXPECT_EQ(replacement->benchmarkScores, damage.benchmarkScores);

    // A working database: every table, the first launch's set-up, the catalogue rebuilt.
    for (const auto& table : DBHelper::requiredTables())
        EXPECT_GE(count("SELECT COUNT(*) FROM " + table), 0) << table;
    // The damaged copy had APP_VERSION 4.0, yet the launch must count as a first one.
    EXPECT_EQ(app.databaseMigration(), AppDelegate::DatabaseMigration::FirstLaunch);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkup WHERE isEnabled=1"),
              static_cast<int64_t>(CustomSetting::allAvailableTests().size()));
    // A score of 0 is a stored result too, so scores 100, 0 and 100 count as 3; entries without a
    // kept score must stay below 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkup WHERE isEnabled=1 AND score>=0"),
              damage.testScores);
    if (damage.testScores > 0) {
        EXPECT_EQ(count("SELECT score FROM checkup WHERE id=4 AND isEnabled=1"), 0);
    }
    EXPECT_GT(count("SELECT COUNT(*) FROM mach_spec"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM carrier_info"), 0);

    // Said in the log and in the launch report.
    bool logged = false;
    for (const auto& line : os::SystemLog::shared().captured())
        logged = logged || line.starts_with("The database is damaged (");
    EXPECT_TRUE(logged);
    const std::string report = LaunchSummary::text(app, {}, 1);
    EXPECT_NE(report.find("  database: damaged ("), std::string::npos) << report;
    EXPECT_NE(report.find(os::format("kept aside as kestrelvale4.sqlite.damaged and replaced by "
                                     "the shipped copy; test scores kept: %d, benchmark results "
                                     "kept: %d",
                                     damage.testScores, damage.benchmarkScores)),
              std::string::npos)
        << report;
    // The leading comma and space pin the whole number: ", 3 scored" does not match ", 13 scored".
    EXPECT_NE(report.find(os::format(", %d scored", damage.testScores)), std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDatabaseTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param.name);
                         });

}  // namespace
