// Launch migrations, the device's facts in phone_info, the catalogue rows in checkup and the score
// queries. Each launch is a child process on the test's sandbox; it hands its findings back as
// JSON.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"

namespace {

// Each test works on the sandbox's database through launch(), plants rows with insertRow() and
// reads the outcome with rows() and value(). What one launch writes is still there for the next
// launch of the same test, so tests that need a known table delete its rows first.
class CatalogueRowsTest : public kvtest::EnvironmentTest {
  protected:
    // Runs `body` as one launch of the app and answers what it found.
    os::Value launch(const std::function<os::Value()>& body) {
        // The body is called directly after the relaunch and has returned before launch() does, so
        // lambdas may capture the test's locals by reference.
        env.relaunch();
        return body();
    }

    // Replaces the whole info dictionary. It has to run before the launch questions are asked,
    // because the bundle's version decides whether the database counts as updated.
    static void setVersion(const std::string& version) {
        os::Value info = os::Value::object();
        info["CFBundleShortVersionString"] = version;
        info["CFBundleName"] = "Kestrelvale";
        os::Bundle::main().setInfoDictionary(info);
    }

    // The launch steps of the database, in the app's order.
    static void migrateAndRebuild() {
        // On a first launch isDatabaseUpdated() is true as well, so the first-launch question must
        // be asked first; the other order would update a database that has not been set up.
        if (CustomSetting::isAppOpenedForTheFirstTime()) {
            CustomSetting::initializeDatabase();
            CustomSetting::getDeviceInfoToDatabase();
        } else if (CustomSetting::isDatabaseUpdated()) {
            CustomSetting::updateDatabase();
        }
        // Runs at every launch, migrated or not. The support marks come after it because the
        // rebuild adds rows marked as supported, and those have to exist before the unsupported
        // ones can be cleared.
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
    }

    // Gives each row as an array of its columns, read as text, with null for an SQL NULL. Numbers
    // therefore come back as strings, and expected values are written like "100" and not 100.
    static os::Value rows(const std::string& sql) {
        os::Value list = os::Value::array();
        DBStatement statement = DBHelper::getInstance().rawQuery(sql);
        while (statement.next()) {
            os::Value row = os::Value::array();
            for (int i = 0; i < sqlite3_column_count(statement.handle()); ++i) {
                auto text = statement.columnText(i);
                row.push_back(text ? os::Value(*text) : os::Value(nullptr));
            }
            list.push_back(row);
        }
        return list;
    }

    // The key is bound, but a table name cannot be a bound parameter, so it is joined into the
    // text. "(null)" and "(no row)" keep a NULL value apart from a missing key when a test fails.
    static std::string value(const char* table, const std::string& key) {
        DBStatement statement = DBHelper::getInstance().rawQuery(
            std::string("SELECT value FROM ") + table + " WHERE key=?", {key});
        return statement.next() ? statement.columnText(0).value_or("(null)") : "(no row)";
    }

    // The values go in by position, so their order must match the table's columns. Note that
    // enabled is bound before supported, the reverse of the parameters. The fixed name, the date
    // in 2024 and the run count of 1 let a test see which of them a step has changed.
    static void insertRow(CheckType id, int64_t group, int64_t order, int64_t score,
                          int64_t supported = 1, int64_t enabled = 1) {
        DBHelper::getInstance().exeSQL(
            "INSERT INTO checkup VALUES (?, ?, ?, 'fixture', ?, '2024-01-01 00:00:00', 1, ?, ?)",
            {static_cast<int64_t>(id), group, order, score, enabled, supported});
    }
};

TEST_F(CatalogueRowsTest, FirstLaunchRelaunchAndVersionChangeOnOneSandbox) {
    const os::Value first = launch([] {
        hw::Device::current().load("iphone-8");
        setVersion("4.0.0");
        os::Value found = os::Value::object();
        // Both questions are asked before the migration, which stores the version and so changes
        // the answers.
        found["first"] = CustomSetting::isAppOpenedForTheFirstTime();
        found["updated"] = CustomSetting::isDatabaseUpdated();
        migrateAndRebuild();
        found["version"] = value("app_config", "APP_VERSION");
        found["resetDate"] = value("app_config", "NETWORK_WIFI_RESET_DATE");
        for (const char* key :
             {"NAME", "UUID", "MODEL", "MACHINE", "NCPU", "DISK_SIZE", "DISK_FREE", "MEM_SIZE"})
            found[key] = value("phone_info", key);
        return found;
    });
    EXPECT_EQ(first["first"], true);
    EXPECT_EQ(first["updated"], true);
    EXPECT_EQ(first["version"], "4.0.0");
    EXPECT_FALSE(first["resetDate"].get<std::string>().empty());
    EXPECT_EQ(first["NAME"], "iPhone 的手機");
    EXPECT_EQ(first["UUID"], "2f9a6c1e4b8d0e3f5a7c9b1d2e4f6a8c0b2d4e6f");
    EXPECT_EQ(first["MODEL"], "KV201AP");
    EXPECT_EQ(first["MACHINE"], "iPhone10,1");
    EXPECT_EQ(first["NCPU"], "6");
    // Sizes are stored in units of 2^20 bytes with the remainder dropped: 63978983424 bytes give
    // 61015, 20971520000 give exactly 20000 and 2071019520 give 1975.
    EXPECT_EQ(first["DISK_SIZE"], std::to_string(63978983424ull >> 20));
    EXPECT_EQ(first["DISK_FREE"], std::to_string(20971520000ull >> 20));
    EXPECT_EQ(first["MEM_SIZE"], std::to_string(2071019520ull >> 20));

    // Same version: nothing is migrated.
    const os::Value again = launch([] {
        setVersion("4.0.0");
        // Leaves a trace that a migration would wipe: an update sets the flag back to 0, so
        // finding 1 after the launch steps shows that none ran.
        DBHelper::getInstance().exeSQL("UPDATE app_config SET value=1 WHERE key='APP_ISRATED'");
        // Emptied here so that the rows counted in the third launch cannot be left over from the
        // first.
        DBHelper::getInstance().exeSQL("DELETE FROM mach_spec");
        os::Value found = os::Value::object();
        found["first"] = CustomSetting::isAppOpenedForTheFirstTime();
        found["updated"] = CustomSetting::isDatabaseUpdated();
        migrateAndRebuild();
        found["rated"] = value("app_config", "APP_ISRATED");
        return found;
    });
    EXPECT_EQ(again["first"], false);
    EXPECT_EQ(again["updated"], false);
    EXPECT_EQ(again["rated"], "1");

    // New version: the rating flag is reset, the spec table refilled and the version stored.
    const os::Value changed = launch([] {
        setVersion("4.1.0");
        os::Value found = os::Value::object();
        found["first"] = CustomSetting::isAppOpenedForTheFirstTime();
        found["updated"] = CustomSetting::isDatabaseUpdated();
        migrateAndRebuild();
        found["rated"] = value("app_config", "APP_ISRATED");
        found["version"] = value("app_config", "APP_VERSION");
        // Asked again after the migration: with the new version stored the answer must turn to
        // false, or each later launch would migrate again.
        found["updatedAfter"] = CustomSetting::isDatabaseUpdated();
        DBStatement count = DBHelper::getInstance().rawQuery("SELECT COUNT(*) FROM mach_spec");
        // A count that cannot be read becomes -1 and fails the check for more than zero rows.
        found["machSpecRows"] = count.next() ? count.columnInt(0) : -1;
        return found;
    });
    EXPECT_EQ(changed["first"], false);
    EXPECT_EQ(changed["updated"], true);
    EXPECT_EQ(changed["rated"], "0");
    EXPECT_EQ(changed["version"], "4.1.0");
    EXPECT_EQ(changed["updatedAfter"], false);
    EXPECT_GT(changed["machSpecRows"].get<int64_t>(), 0);
}

TEST_F(CatalogueRowsTest, RebuildKeepsScoresAddsNewTypesAndDisablesRemovedOnes) {
    const os::Value found = launch([] {
        // Group 9 and order 9 are deliberately out of place: the rebuild must replace them, and
        // the name, with the catalogue's while it keeps the score, date and run count.
        insertRow(4, 9, 9, 100);  // still in the catalogue, scored
        insertRow(42, 0, 0, 0);   // left the catalogue
        CustomSetting::loadTestItemConfiguration();
        os::Value out = os::Value::object();
        out["kept"] = rows(
            "SELECT score, date, times, isEnabled, group_id, item_order, name FROM "
            "checkup WHERE id=4");
        out["removed"] = rows("SELECT score, isEnabled FROM checkup WHERE id=42");
        out["added"] = rows(
            "SELECT score, date, times, isEnabled, isSupported, group_id, "
            "item_order, name FROM checkup WHERE id=5");
        // The database's own local time, in the form in which the rebuild dates a new row; it is
        // the expected date of type 5.
        out["now"] = rows("SELECT datetime(CURRENT_TIMESTAMP,'localtime')");
        DBStatement count =
            DBHelper::getInstance().rawQuery("SELECT COUNT(*) FROM checkup WHERE isEnabled=1");
        out["enabled"] = count.next() ? count.columnInt(0) : -1;
        out["catalogue"] = CustomSetting::allAvailableTests().size();
        out["title4"] = TestUtil::getTestName(4);
        out["title5"] = TestUtil::getTestName(5);
        return out;
    });
    // The first element is the group and the second the order within it, matching group_id and
    // item_order in the queries above.
    const auto position4 = CustomSetting::getTestPositionInGroup(4);
    const auto position5 = CustomSetting::getTestPositionInGroup(5);
    // The title is put in as dump() gives it, with its quotes and escapes, so the text remains
    // valid JSON whatever characters the title holds.
    EXPECT_EQ(found["kept"], os::Value::parse(os::format(
                                 R"([["100","2024-01-01 00:00:00","1","1","%lld","%lld",%@]])",
                                 position4[0], position4[1], found["title4"].dump())));
    // A type that left the catalogue keeps its row and its score and is just disabled.
    EXPECT_EQ(found["removed"], os::Value::parse(R"([["0","0"]])"));
    // A new type starts untested, with score -1 and no runs, and is enabled and supported.
    EXPECT_EQ(found["added"],
              os::Value::parse(os::format(R"([["-1",%@,"0","1","1","%lld","%lld",%@]])",
                                          found["now"][0][0].dump(), position5[0], position5[1],
                                          found["title5"].dump())));
    // As many enabled rows as catalogue entries: type 42 is no longer counted and no type of the
    // catalogue is left out.
    EXPECT_EQ(found["enabled"], found["catalogue"]);
}

// Each database step of the launch is one write transaction, however many rows it touches (one
// commit per row made a launch about seventy syncs of the disk).
TEST_F(CatalogueRowsTest, EachLaunchStepCommitsOnce) {
    const struct {
        const char* name;
        void (*run)();
    } steps[] = {
        {"initializeDatabase", CustomSetting::initializeDatabase},
        {"getDeviceInfoToDatabase", CustomSetting::getDeviceInfoToDatabase},
        {"updateDatabase", CustomSetting::updateDatabase},
        {"updateMachSpec", CustomSetting::updateMachSpec},
        {"loadTestItemConfiguration", CustomSetting::loadTestItemConfiguration},
        {"hideUnsupportedTestItem", CustomSetting::hideUnsupportedTestItem},
    };
    // Each step is measured in a launch of its own, so a failure names the step that commits more
    // or less than once.
    for (const auto& step : steps) {
        const os::Value commits = launch([&] {
            hw::Device::current().load("iphone-8");
            setVersion("4.1.0");
            auto& db = DBHelper::getInstance();
            // Puts the stored version behind the bundle's 4.1.0, as it is when an update is due.
            db.exeSQL("UPDATE app_config SET value='4.0.0' WHERE key='APP_VERSION'");
            // A catalogue to rebuild, with rows to update beside the ones to add.
            insertRow(4, 0, 0, 100);
            insertRow(5, 0, 0, 0);
            // Read after the rows are planted, so that the fixture's own writes are not counted as
            // the step's.
            const uint64_t before = db.commitCount();
            step.run();
            // The difference must be exactly 1: more means that the step's writes are split over
            // several commits, and 0 that it committed nothing.
            return os::Value(db.commitCount() - before);
        });
        EXPECT_EQ(commits, 1) << step.name;
    }
}

TEST_F(CatalogueRowsTest, TitlesWithQuotesAreStoredAsTheyAre) {
    // A title is a bound value, so a language whose title holds a quote still gets its row.
    const os::Value found = launch([] {
        insertRow(4, 0, 0, 100);
        // Plants a name that differs from the title and holds a quote, which would end the literal
        // if it were spliced into the SQL text.
        DBHelper::getInstance().exeSQL("UPDATE checkup SET name=? WHERE id=4",
                                       {std::string("it's")});
        CustomSetting::loadTestItemConfiguration();
        os::Value out = os::Value::object();
        out["name"] = rows("SELECT name FROM checkup WHERE id=4")[0][0];
        out["title"] = TestUtil::getTestName(4);
        return out;
    });
    // Equal only if the rebuild has replaced the planted name with the title.
    EXPECT_EQ(found["name"], found["title"]);
}

TEST_F(CatalogueRowsTest, SupportMarkingFollowsTheModel) {
    // Each case lists the types whose mark must be 0 and those whose mark must be 1 on that
    // device; types in neither list are not checked.
    const struct {
        const char* profile;
        std::vector<CheckType> unsupported;
        std::vector<CheckType> supported;
    } cases[] = {
        // An iPod touch: no cellular radio, no call, no Face ID.
        {"ipod-touch-7", {5, 20, 520, 97}, {4, 16, 15}},
        // An iPad without cellular: no cellular checks, no receiver, no vibrator.
        {"ipad-air-wifi", {5, 20, 520, 31, 17}, {4}},
        // A phone with cellular keeps its cellular checks.
        {"iphone-8", {97}, {5, 20, 520, 50}},
    };
    for (const auto& c : cases) {
        const os::Value found = launch([&] {
            // The device comes first because the marking depends on its model, then the rebuild
            // creates the rows, and only then can they be marked.
            hw::Device::current().load(c.profile);
            CustomSetting::loadTestItemConfiguration();
            CustomSetting::hideUnsupportedTestItem();
            os::Value out = os::Value::object();
            for (CheckType id : c.unsupported)
                out["no"].push_back(
                    rows(os::format("SELECT isSupported FROM checkup WHERE id=%d", id))[0][0]);
            for (CheckType id : c.supported)
                out["yes"].push_back(
                    rows(os::format("SELECT isSupported FROM checkup WHERE id=%d", id))[0][0]);
            // The always-removed types are never answered as supported.
            out["kept"] = CustomSetting::removeUnsupportedTestItem({42, 4, 43, 64, 72, 12});
            return out;
        });
        for (const auto& flag : found["no"]) EXPECT_EQ(flag, "0") << c.profile;
        for (const auto& flag : found["yes"]) EXPECT_EQ(flag, "1") << c.profile;
        // The same on each device: 42, 43, 64 and 72 are dropped, while 4 and 12 remain in the
        // order in which they were passed.
        EXPECT_EQ(found["kept"], os::Value::parse("[4, 12]")) << c.profile;
    }
}

// One table of checkup rows with the two answers expected from it, written as JSON text. The rows
// get their order from their position in the list.
struct ScoreCase {
    const char* name;
    bool narrowed;  // the catalogue narrowed to four checks and rebuilt
    // id, group, score, supported, enabled
    std::vector<std::array<int64_t, 5>> rows;
    const char* array;
    const char* dictionary;
};

// The array gives 1 for a passed test and 0 otherwise, but is empty when nothing has been tested;
// the dictionary also separates failed from untested. Types 2016 and 2015 are not listed
// themselves but count towards 16 and 15: with 16 at 100 and 2016 at 0, type 16 is failed, and
// with 15 at 100 and 2015 at -1, type 15 is undone.
TEST_F(CatalogueRowsTest, ScoreArrayAndDictionaryOverRowFixtures) {
    const ScoreCase cases[] = {
        {"untested",
         false,
         {{4, 0, -1, 1, 1},
          {16, 0, -1, 1, 1},
          {2016, 0, -1, 1, 1},
          {15, 0, -1, 1, 1},
          {2015, 0, -1, 1, 1}},
         "[]",
         R"({"pass":[],"exams":[],"undone":["4","16","15"]})"},
        {"rear camera passed, rear face detection failed",
         false,
         {{4, 0, 100, 1, 1},
          {31, 0, 0, 1, 1},
          {16, 0, 100, 1, 1},
          {2016, 0, 0, 1, 1},
          {15, 0, 100, 1, 1},
          {2015, 0, 100, 1, 1},
          {9, 1, 0, 0, 1},    // unsupported: skipped
          {10, 1, 0, 1, 0}},  // disabled: skipped
         R"([{"ITEM_ID":"4","RESULT":1},{"ITEM_ID":"31","RESULT":0},
             {"ITEM_ID":"16","RESULT":0},{"ITEM_ID":"15","RESULT":1}])",
         R"({"pass":["4","15"],"exams":["31","16"],"undone":[]})"},
        {"front face detection untested",
         false,
         {{16, 0, 100, 1, 1}, {2016, 0, 100, 1, 1}, {15, 0, 100, 1, 1}, {2015, 0, -1, 1, 1}},
         R"([{"ITEM_ID":"16","RESULT":1},{"ITEM_ID":"15","RESULT":0}])",
         R"({"pass":["16"],"exams":[],"undone":["15"]})"},
        // Rows of the full catalogue stay behind, disabled by the rebuild.
        {"narrowed catalogue",
         true,
         {{2, 0, 100, 1, 1},
          {0, 0, -1, 1, 1},
          {520, 3, 0, 1, 1},
          {522, 3, -1, 1, 1},
          {16, 0, 100, 1, 1},
          {2016, 0, 100, 1, 1},
          {4, 0, 0, 1, 1}},
         R"([{"ITEM_ID":"0","RESULT":0},{"ITEM_ID":"2","RESULT":1},{"ITEM_ID":"520","RESULT":0},
             {"ITEM_ID":"522","RESULT":0},{"ITEM_ID":"16","RESULT":0},{"ITEM_ID":"15","RESULT":0}])",
         R"({"pass":["2"],"exams":["520","16","15"],"undone":["0","522"]})"},
    };
    for (const auto& c : cases) {
        const os::Value found = launch([&] {
            // Set for each case, also to false, so that a case does not depend on what the one
            // before it chose.
            CustomSetting::sharedInstance().setIsExamItemAssignedDirectly(c.narrowed);
            // The database outlives the launch, so rows of the previous case would otherwise mix
            // with these.
            DBHelper::getInstance().exeSQL("DELETE FROM checkup");
            int64_t order = 0;
            for (const auto& [id, group, score, supported, enabled] : c.rows)
                insertRow(static_cast<CheckType>(id), group, order++, score, supported, enabled);
            // Only the narrowed case is rebuilt, because a rebuild would add the rest of the
            // catalogue to the other fixtures. Afterwards 0, 2, 520 and 522 are the enabled types.
            // Type 4 disappears from the answers, while 16 and 15 are still given, as failed,
            // although the rows of 16 and 2016 hold 100.
            if (c.narrowed) CustomSetting::loadTestItemConfiguration();
            os::Value out = os::Value::object();
            out["array"] = CustomSetting::getScoreArray();
            out["dictionary"] = CustomSetting::getScoreDict();
            return out;
        });
        EXPECT_EQ(found["array"], os::Value::parse(c.array)) << c.name;
        EXPECT_EQ(found["dictionary"], os::Value::parse(c.dictionary)) << c.name;
    }
}

TEST_F(CatalogueRowsTest, FailedRowPredicatesAndTheirNames) {
    const os::Value found = launch([] {
        insertRow(4, 0, 0, 100);
        insertRow(31, 0, 1, 0);
        insertRow(55, 2, 0, 0);
        // Tells the readers apart: the failed names leave this row out, while the records include
        // it with its support flag at 0. The disabled row below appears in neither.
        insertRow(9, 1, 0, 0, 0);      // unsupported but failed
        insertRow(10, 1, 1, 0, 1, 0);  // disabled
        os::Value out = os::Value::object();
        out["anyFailed"] = CustomSetting::isAnyTestFailed();
        out["names"] = CustomSetting::failedTestNames();
        // The predicate looks at the score alone and ignores the support flag, so the flag does
        // not narrow the records.
        out["records"] = CustomSetting::testInfoWithStatement(
            [](CheckType, int64_t score, bool, int64_t) { return score == 0; });
        out["title31"] = TestUtil::getTestName(31);
        out["title55"] = TestUtil::getTestName(55);
        // Raises all rows, the unsupported and the disabled one included, so no score of 0 is left
        // for the second question.
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=100");
        out["anyFailedAfter"] = CustomSetting::isAnyTestFailed();
        return out;
    });
    EXPECT_EQ(found["anyFailed"], true);
    EXPECT_EQ(found["anyFailedAfter"], false);
    EXPECT_EQ(found["names"], os::Value::array({found["title31"], found["title55"]}));
    // The records follow the group, not the insertion: 9 in group 1 comes before 55 in group 2,
    // although 55 was inserted first.
    EXPECT_EQ(found["records"], os::Value::parse(R"([
        {"kTestID":31,"kTestScore":0,"kTestSupported":1,"kTestGroupID":0},
        {"kTestID":9,"kTestScore":0,"kTestSupported":0,"kTestGroupID":1},
        {"kTestID":55,"kTestScore":0,"kTestSupported":1,"kTestGroupID":2}])"));
}

// The repair warning is for a test that failed (score 0): a healthy device whose other tests are
// not yet run (score -1) is not warned, nor is one whose failed row is disabled.
TEST_F(CatalogueRowsTest, OnlyAFailedTestCountsForTheRepairWarning) {
    struct Row {
        CheckType id;
        int64_t score;
        int64_t enabled;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool warned;
    };
    // The last two cases differ in a single value, the enabled flag of type 55, so that flag alone
    // decides between a warning and none.
    const Case cases[] = {
        {"passed", {{4, 100, 1}, {31, 100, 1}}, false},
        {"passed and untested", {{4, 100, 1}, {31, -1, 1}, {55, -1, 1}}, false},
        {"all untested", {{4, -1, 1}, {31, -1, 1}}, false},
        {"one failed among them", {{4, 100, 1}, {31, -1, 1}, {55, 0, 1}}, true},
        {"failed but disabled", {{4, 100, 1}, {31, -1, 1}, {55, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        const os::Value found = launch([&] {
            DBHelper::getInstance().exeSQL("DELETE FROM checkup");
            int64_t order = 0;
            // Each row is planted as supported, in group 0 and in the order of the list, so just
            // the score and the enabled flag vary between the cases.
            for (const Row& row : c.rows) insertRow(row.id, 0, order++, row.score, 1, row.enabled);
            return os::Value(CustomSetting::isAnyTestFailed());
        });
        EXPECT_EQ(found, os::Value(c.warned)) << c.name;
    }
}

// The scores are written through the settings object only: a finished test's score is dated and
// counts a run; the console's tools set every enabled, supported row and leave the rest; a reset
// makes every row untested; the readers see the enabled, supported rows in catalogue order.
TEST_F(CatalogueRowsTest, ScoresAreWrittenAndReadThroughOneOwner) {
    const os::Value found = launch([] {
        DBHelper::getInstance().exeSQL("DELETE FROM checkup");
        // Inserted before type 4 but in a later group, so a reader that followed the insertion
        // order would give the wrong sequence.
        insertRow(31, 1, 0, -1);
        insertRow(4, 0, 1, -1);
        insertRow(9, 0, 0, 0, 0);      // unsupported
        insertRow(10, 0, 2, 0, 1, 0);  // disabled
        os::Value out = os::Value::object();
        const auto before = CustomSetting::testRunCounts();
        // Saved twice with different scores: the later one must be the stored score, and each save
        // must count as a run, so the difference for type 4 is 2.
        CustomSetting::saveScore(4, CheckScorePassed);
        CustomSetting::saveScore(4, CheckScoreFailed);
        const auto after = CustomSetting::testRunCounts();
        out["runs4"] = after.at(4) - before.at(4);
        out["runs31"] = after.at(31) - before.at(31);
        out["stored4"] = CustomSetting::storedScore(4);
        // No row has this type; it reads as not tested instead of failing.
        out["storedMissing"] = CustomSetting::storedScore(77);
        out["dated"] = rows("SELECT date FROM checkup WHERE id=4")[0][0] != "2024-01-01 00:00:00";
        const auto list = [] {
            os::Value scores = os::Value::array();
            for (const auto& [type, score] : CustomSetting::supportedTestScores())
                scores.push_back(os::Value::array({type, score}));
            return scores;
        };
        out["supported"] = list();
        CustomSetting::setScoreOfSupportedTests(CheckScorePassed);
        // Type 4 has 3 runs, the fixture's 1 and the two saves, and type 31 still has 1, so
        // setting the scores does not count as a run. Types 9 and 10 keep their score of 0.
        out["allPassed"] = rows("SELECT id, score, times FROM checkup ORDER BY id");
        CustomSetting::resetAllScores();
        // A single distinct value of -1 shows that the reset also reached the unsupported and the
        // disabled row.
        out["reset"] = rows("SELECT DISTINCT score FROM checkup");
        return out;
    });
    EXPECT_EQ(found["runs4"], 2);
    EXPECT_EQ(found["runs31"], 0);
    EXPECT_EQ(found["stored4"], CheckScoreFailed);
    EXPECT_EQ(found["storedMissing"], CheckScoreNotTested);
    EXPECT_EQ(found["dated"], true);
    EXPECT_EQ(found["supported"], os::Value::parse("[[4, 0], [31, -1]]"));
    EXPECT_EQ(found["allPassed"], os::Value::parse(R"([["4","100","3"],["9","0","1"],
        ["10","0","1"],["31","100","1"]])"));
    EXPECT_EQ(found["reset"], os::Value::parse(R"([["-1"]])"));
}

TEST_F(CatalogueRowsTest, DeviceAndPerformanceRecords) {
    const os::Value found = launch([] {
        hw::Device::current().load("iphone-8");
        CustomSetting::getDeviceInfoToDatabase();
        os::Value out = os::Value::object();
        // Taken before any score or carrier is written, to show what the records hold without
        // them: "-" for the carrier and an empty list of results.
        out["bare"] = CustomSetting::advancedDeviceInfo();
        auto& db = DBHelper::getInstance();
        // These are updates, which change nothing when the key is missing, so the checks on the
        // scored records also show that the rows for these keys exist by now.
        db.exeSQL("UPDATE phone_info SET value=? WHERE key=?",
                  {std::string("1234"), std::string("MEM_SCORE")});
        db.exeSQL("UPDATE phone_info SET value=? WHERE key=?",
                  {std::string("880"), std::string("CPU_MULTI_SCORE")});
        db.exeSQL("UPDATE phone_info SET value=? WHERE key=?",
                  {std::string("Formosa"), std::string("SIM_NAME")});
        out["scored"] = CustomSetting::advancedDeviceInfo();
        out["extra"] = CustomUtil::getExtraInfo();
        return out;
    });
    // The first element describes the device and the second its performance results, tied together
    // by the same uuid.
    const os::Value& device = found["bare"][0];
    EXPECT_EQ(device["uuid"], "2f9a6c1e4b8d0e3f5a7c9b1d2e4f6a8c0b2d4e6f");
    EXPECT_EQ(device["mach"], "iPhone10,1");
    EXPECT_EQ(device["model"], "KV201AP");
    EXPECT_EQ(device["size"], std::to_string(63978983424ull >> 20));
    EXPECT_EQ(device["color"], "-");
    EXPECT_EQ(device["imei"], "-");
    EXPECT_EQ(device["os"], "iOS");
    EXPECT_EQ(device["osver"], "16.7.8");
    EXPECT_EQ(device["core"], "6");
    EXPECT_EQ(device["carrier"], "-");
    EXPECT_EQ(device["extra"], found["extra"]);
    // The eleven fields checked above are the whole record, so a field added to it makes this
    // fail.
    EXPECT_EQ(device.size(), 11u);
    EXPECT_EQ(
        found["bare"][1],
        os::Value::parse(R"({"uuid":"2f9a6c1e4b8d0e3f5a7c9b1d2e4f6a8c0b2d4e6f","perfs":[]})"));
    EXPECT_EQ(found["scored"][0]["carrier"], "Formosa");
    // The CPU result comes first although the memory score was written first, and the list holds
    // just the two scores that were set.
    EXPECT_EQ(found["scored"][1]["perfs"], os::Value::parse(R"([{"kpi":"CPU_MULTI","value":"880"},
                                                                {"kpi":"Memory","value":"1234"}])"));
}

}  // namespace
