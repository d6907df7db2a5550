// The database connection at launch, its statements and the bound-parameter forms. Each launch runs
// in a child process, as a fresh run of the app on the same sandbox.
#include "core/DBHelper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Clock.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace {

class DBHelperTest : public kvtest::EnvironmentTest {
  protected:
    fs::path workingFile() const {
        return os::Sandbox::shared().documents() / "kestrelvale4.sqlite";
    }

    // Expects the child to finish with exit code 0; codes above 0 name the failed check.
    void expectLaunch(const std::function<int()>& body) {
        env.relaunch();
        const int failed = body();
        EXPECT_EQ(failed, 0) << "check " << failed << " failed in the launch";
    }

    static int64_t count(const std::string& sql) {
        DBStatement statement = DBHelper::getInstance().rawQuery(sql);
        return statement.next() ? statement.columnInt(0) : -1;
    }

    // Runs statements on the working file outside the app.
    void execute(const std::string& sql) const {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(workingFile().c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }

    static unsigned mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }

    static bool logged(const std::string& part) {
        for (const auto& line : os::SystemLog::shared().captured())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DBHelperTest, FirstLaunchCopiesTheShippedFileAndOpensIt) {
    ASSERT_FALSE(fs::exists(workingFile()));
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        if (!db.isOpen()) return 1;
        if (db.getDatabaseFullPath() != workingFile().string()) return 2;
        if (count("SELECT COUNT(*) FROM phone_info") != 22) return 3;
        if (count("SELECT COUNT(*) FROM app_config WHERE key='APP_PUSH_MESSAGE_ID'") != 1) return 4;
        if (CustomUtil::getAppVersion() != "") return 5;
        if (!db.exeSQL("UPDATE app_config SET value='4.0.0' WHERE key='APP_VERSION'")) return 6;
        if (CustomUtil::getAppVersion() != "4.0.0") return 7;
        if (count("SELECT COUNT(*) FROM carrier_info WHERE MCC='440'") < 4) return 8;
        if (db.replacement()) return 9;
        return 0;
    });
    EXPECT_TRUE(fs::exists(workingFile()));
    EXPECT_EQ(mode(workingFile()), 0600u);  // the user's data, not the bundle's mode
    // The next launch opens the same file and copies nothing over it.
    expectLaunch([&] { return CustomUtil::getAppVersion() == "4.0.0" ? 0 : 1; });
}

TEST_F(DBHelperTest, FailedCopyLeavesNoEmptyDatabaseBehind) {
    const fs::path saved = os::Sandbox::shared().resourceDir();
    const fs::path emptyBundle = env.root() / "empty-bundle";
    fs::create_directories(emptyBundle);
    os::Sandbox::shared().setResourceDir(emptyBundle);
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        if (db.isOpen()) return 1;
        if (db.rawQuery("SELECT value FROM app_config")) return 2;
        if (db.exeSQL("UPDATE app_config SET value=1 WHERE key='APP_ISRATED'")) return 3;
        if (CustomUtil::getAppVersion() != "") return 4;
        return 0;
    });
    EXPECT_FALSE(fs::exists(workingFile()));
    // With the bundle whole again, the next launch makes the working copy.
    os::Sandbox::shared().setResourceDir(saved);
    expectLaunch([&] {
        return DBHelper::getInstance().isOpen() && count("SELECT COUNT(*) FROM app_config") == 22
                   ? 0
                   : 1;
    });
}

TEST_F(DBHelperTest, ExistingWorkingFileIsOpenedAsItIs) {
    // A sound file of an earlier version, with a row the shipped file does not have.
    fs::create_directories(workingFile().parent_path());
    fs::copy_file(*os::Sandbox::shared().resourcePath("kestrelvale4.sqlite"), workingFile());
    execute(
        "UPDATE app_config SET value='3.9' WHERE key='APP_VERSION';"
        "INSERT INTO charge_history VALUES (NULL, '2026-03-01 08:00:00', 57, 'FULL', 0);");
    expectLaunch([&] {
        if (CustomUtil::getAppVersion() != "3.9") return 1;
        if (count("SELECT COUNT(*) FROM charge_history WHERE lv=57") != 1)
            return 2;  // not replaced
        if (DBHelper::getInstance().replacement()) return 3;
        return 0;
    });
}

TEST_F(DBHelperTest, DamagedFileIsKeptAsideAndEarlierCopiesStay) {
    const fs::path documents = os::Sandbox::shared().documents();
    auto kept = [&](const char* name) { return documents / name; };
    auto addScores = [&] {
        execute(
            "INSERT INTO checkup (id, score, date, times) VALUES (1, 100, '2026-03-01 08:00:00', "
            "2), "
            "(4, 0, '2026-03-01 08:01:00', 1), (31, -1, NULL, 0);"
            "UPDATE phone_info SET value='1234' WHERE key='CPU_SINGLE_SCORE';");
    };
    expectLaunch([] { return DBHelper::getInstance().isOpen() ? 0 : 1; });

    const std::string garbage(8192, '\x5a');
    ASSERT_TRUE(os::file::writeAtomically(workingFile(), garbage));
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        const auto replacement = db.replacement();
        if (!db.isOpen() || !replacement) return 1;
        if (replacement->damage != "file is not a database") return 2;
        if (replacement->keptAs != kept("kestrelvale4.sqlite.damaged").string()) return 3;
        if (replacement->testScores != 0 || replacement->benchmarkScores != 0) return 4;
        for (const auto& table : DBHelper::requiredTables())
            if (count("SELECT COUNT(*) FROM " + table) < 0) return 5;
        if (!logged("The database is damaged (file is not a database)")) return 6;
        return 0;
    });
    EXPECT_EQ(os::file::read(kept("kestrelvale4.sqlite.damaged")), garbage);
    EXPECT_EQ(mode(workingFile()), 0600u);

    // Damaged again: kept beside the first, and the scores that can be read come over.
    addScores();
    execute("DROP TABLE carrier_info");
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        const auto replacement = db.replacement();
        if (!db.isOpen() || !replacement) return 1;
        if (replacement->damage != "table carrier_info is missing") return 2;
        if (replacement->keptAs != kept("kestrelvale4.sqlite.damaged-2").string()) return 3;
        if (replacement->testScores != 2 || replacement->benchmarkScores != 1) return 4;
        DBStatement row = db.rawQuery("SELECT score, date, times FROM checkup WHERE id=1");
        if (!row.next() || row.columnInt(0) != 100 || row.columnText(1) != "2026-03-01 08:00:00" ||
            row.columnInt(2) != 2)
            return 5;
        row.finalize();
        if (count("SELECT COUNT(*) FROM checkup WHERE id=31") != 0) return 6;  // never tested
        if (count("SELECT COUNT(*) FROM phone_info WHERE key='CPU_SINGLE_SCORE' AND "
                  "value='1234'") != 1)
            return 7;
        return 0;
    });
    EXPECT_EQ(os::file::read(kept("kestrelvale4.sqlite.damaged")), garbage);
    EXPECT_TRUE(fs::exists(kept("kestrelvale4.sqlite.damaged-2")));

    // A sound file is used as it is on the next launch.
    expectLaunch([] { return DBHelper::getInstance().replacement() ? 1 : 0; });
}

TEST_F(DBHelperTest, UnusableShippedCopyLeavesNoWorkingFileBehind) {
    expectLaunch([] { return DBHelper::getInstance().isOpen() ? 0 : 1; });
    const fs::path saved = os::Sandbox::shared().resourceDir();
    const fs::path brokenBundle = env.root() / "broken-bundle";
    ASSERT_TRUE(os::file::writeAtomically(brokenBundle / "kestrelvale4.sqlite", "not sqlite"));
    os::Sandbox::shared().setResourceDir(brokenBundle);
    ASSERT_TRUE(os::file::writeAtomically(workingFile(), ""));  // emptied
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        if (db.isOpen() || !db.replacement()) return 1;
        if (db.exeSQL("UPDATE app_config SET value=1 WHERE key='APP_ISRATED'")) return 2;
        return logged("The shipped database cannot be used either") ? 0 : 3;
    });
    EXPECT_FALSE(fs::exists(workingFile()));
    EXPECT_TRUE(fs::exists(workingFile().string() + ".damaged"));
    // With the bundle whole again, the next launch makes a working copy.
    os::Sandbox::shared().setResourceDir(saved);
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        return db.isOpen() && !db.replacement() ? 0 : 1;
    });
}

TEST_F(DBHelperTest, StatementsReportFailuresAndEmptyText) {
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        if (db.exeSQL("")) return 1;
        if (db.rawQuery("")) return 2;
        if (db.rawQuery("SELECT * FROM no_such_table")) return 3;
        if (db.exeSQL("UPDATE no_such_table SET a=1")) return 4;
        // Matching no row is still success.
        if (!db.exeSQL("UPDATE app_config SET value=1 WHERE key='NO_SUCH_KEY'")) return 5;
        if (db.changes() != 0) return 6;
        // Prepares, but fails when stepped (the key is unique): not reported as success.
        if (db.exeSQL("INSERT INTO app_config VALUES (NULL, 'APP_VERSION', 'x')")) return 7;
        if (count("SELECT COUNT(*) FROM app_config WHERE key='APP_VERSION'") != 1) return 8;
        // An empty statement reads as no rows.
        DBStatement none;
        if (none.next() || none.columnText(0)) return 9;
        return 0;
    });
}

TEST_F(DBHelperTest, BoundParametersStoreOutsideValuesUnchanged) {
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        const std::string name = "O'Brien's \"phone\"; DROP TABLE phone_info; --";
        if (!db.exeSQL("UPDATE phone_info SET value=? WHERE key=?", {name, std::string("NAME")}))
            return 1;
        DBStatement read =
            db.rawQuery("SELECT value FROM phone_info WHERE key=?", {std::string("NAME")});
        if (!read.next() || read.columnText(0) != name) return 2;
        read.finalize();
        if (count("SELECT COUNT(*) FROM phone_info") != 22) return 3;
        // Numbers, reals and NULL bind too.
        if (!db.exeSQL("INSERT INTO charge_history VALUES (NULL, ?, ?, ?, ?)",
                       {std::string("2026-03-02 09:00:00"), int64_t{42}, std::string("CHARGING"),
                        nullptr}))
            return 4;
        DBStatement row = db.rawQuery("SELECT lv, isSleep FROM charge_history WHERE lv=?", {42.0});
        if (!row.next() || row.columnInt(0) != 42 || !row.columnIsNull(1)) return 5;
        // A wrong number of values is refused rather than half-bound.
        if (db.exeSQL("UPDATE phone_info SET value=? WHERE key=?", {name})) return 6;
        return 0;
    });
}

TEST_F(DBHelperTest, ClosedConnectionIsNotUsedAgain) {
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        DBStatement held = db.rawQuery("SELECT key FROM phone_info ORDER BY key");
        db.closeDatabase();
        if (db.isOpen()) return 1;
        if (db.rawQuery("SELECT key FROM phone_info")) return 2;
        if (db.exeSQL("UPDATE app_config SET value=1 WHERE key='APP_ISRATED'")) return 3;
        db.openDatabase();  // not opened again in this run
        if (db.isOpen()) return 4;
        // A statement taken before the close still finishes safely.
        if (!held.next() || held.columnText(0) != "ADDRESS") return 5;
        return 0;
    });
}

TEST_F(DBHelperTest, AdministratorModeEchoesStatements) {
    expectLaunch([&] {
        auto& settings = CustomSetting::sharedInstance();
        auto& db = DBHelper::getInstance();
        const size_t before = settings.customMessages().size();
        db.exeSQL("UPDATE app_config SET value=0 WHERE key='APP_ISRATED'");
        if (settings.customMessages().size() != before) return 1;
        settings.setIsAdministrator(true);
        db.exeSQL("UPDATE app_config SET value=0 WHERE key='APP_ISRATED'");
        db.rawQuery("SELECT value FROM app_config");
        db.exeSQL("");
        auto lines = settings.customMessages();
        if (lines.size() != before + 2) return 2;
        if (!lines[lines.size() - 2].ends_with(
                "\tExecute SQL: UPDATE app_config SET value=0 WHERE key='APP_ISRATED'"))
            return 3;
        if (!lines.back().ends_with("\tRaw query: SELECT value FROM app_config")) return 4;
        settings.setIsMonitoringDatabase(false);
        db.rawQuery("SELECT value FROM app_config");
        return settings.customMessages().size() == before + 2 ? 0 : 5;
    });
}

TEST_F(DBHelperTest, SqlLogFileIsPrintedAndCleaned) {
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        os::Clock::shared().setNow(os::kDefaultVirtualStart);
        db.writeSQLToLog("SELECT 1");
        auto text = os::file::read(os::Sandbox::shared().documents() / "SQLite.log");
        if (!text || *text != "#2026/03/02 09:00:00 - SELECT 1\n") return 1;
        db.cleanSQLLog();
        return os::file::exists(os::Sandbox::shared().documents() / "SQLite.log") ? 2 : 0;
    });
}

// A link planted at the SQL log is neither written through nor read: what it points at is never
// printed.
TEST_F(DBHelperTest, ALinkAtTheSqlLogIsNeitherWrittenThroughNorRead) {
    const fs::path outside = env.root() / "outside.txt";
    ASSERT_TRUE(os::file::writeAtomically(outside, "private line of another file\n"));
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        const fs::path log = os::Sandbox::shared().documents() / "SQLite.log";
        fs::create_symlink(outside, log);
        db.writeSQLToLog("SELECT 1");
        os::SystemLog::shared().startCapture();
        db.printSQLLog();
        for (const auto& line : os::SystemLog::shared().stopCapture())
            if (line.find("private line") != std::string::npos) return 1;
        return os::file::read(outside) == "private line of another file\n" ? 0 : 2;
    });
}

// A SQL log grown past its bound is printed from its newest statements on, a whole line first.
TEST_F(DBHelperTest, ALongSqlLogIsPrintedFromItsNewestLines) {
    expectLaunch([&] {
        auto& db = DBHelper::getInstance();
        std::string lines;
        for (int i = 0; lines.size() < 3 * 1024 * 1024 / 2; ++i)
            lines += "#2026/03/02 09:00:00 - SELECT " + std::to_string(i) + "\n";
        if (!os::file::writeAtomically(os::Sandbox::shared().documents() / "SQLite.log", lines))
            return 1;
        db.writeSQLToLog("SELECT 'newest'");
        os::SystemLog::shared().startCapture();
        db.printSQLLog();
        const auto logged = os::SystemLog::shared().stopCapture();
        if (logged.empty()) return 2;
        const std::string& printed = logged.back();
        if (!printed.starts_with("SQL Log:\n#2026/03/02 09:00:00 - SELECT ")) return 3;
        if (printed.size() > 1024 * 1024 + 16) return 4;
        if (!printed.ends_with("SELECT 'newest'\n")) return 5;
        return printed.find("- SELECT 0\n") == std::string::npos ? 0 : 6;
    });
}

TEST_F(DBHelperTest, TransactionsCommitRollBackAndNest) {
    env.relaunch();
    auto& db = DBHelper::getInstance();
    auto value = [&](const char* key) {
        DBStatement row =
            db.rawQuery("SELECT value FROM app_config WHERE key=?", {std::string(key)});
        return row.next() ? row.columnText(0).value_or("(null)") : "(no row)";
    };
    auto set = [&](const char* key, const char* to) {
        return db.exeSQL("UPDATE app_config SET value=? WHERE key=?",
                         {std::string(to), std::string(key)});
    };
    const uint64_t start = db.commitCount();

    // Statements on their own commit one by one.
    ASSERT_TRUE(set("APP_ISRATED", "1"));
    ASSERT_TRUE(set("APP_VERSION", "1"));
    EXPECT_EQ(db.commitCount(), start + 2);

    {  // Grouped: one commit for all of them.
        DBTransaction step(db);
        ASSERT_TRUE(step.active());
        set("APP_ISRATED", "2");
        set("APP_VERSION", "2");
        EXPECT_EQ(db.commitCount(), start + 2) << "nothing is committed before commit()";
        EXPECT_TRUE(step.commit());
        EXPECT_FALSE(step.active());
    }
    EXPECT_EQ(db.commitCount(), start + 3);
    EXPECT_EQ(value("APP_ISRATED"), "2");

    {  // Never committed: rolled back.
        DBTransaction step(db);
        set("APP_ISRATED", "3");
    }
    EXPECT_EQ(value("APP_ISRATED"), "2");
    EXPECT_EQ(db.commitCount(), start + 3);

    {  // Nested: the inner one is part of the outer; an uncommitted inner one alone is undone.
        DBTransaction outer(db);
        set("APP_ISRATED", "4");
        {
            DBTransaction inner(db);
            ASSERT_TRUE(inner.active());
            set("APP_VERSION", "4");
        }
        {
            DBTransaction inner(db);
            set("APP_PUSH_MESSAGE_ID", "4");
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(db.commitCount(), start + 3);
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(db.commitCount(), start + 4);
    EXPECT_EQ(value("APP_ISRATED"), "4");
    EXPECT_EQ(value("APP_VERSION"), "2");
    EXPECT_EQ(value("APP_PUSH_MESSAGE_ID"), "4");

    {  // An outer rollback undoes what a committed inner one did.
        DBTransaction outer(db);
        DBTransaction inner(db);
        set("APP_ISRATED", "5");
        EXPECT_TRUE(inner.commit());
    }
    EXPECT_EQ(value("APP_ISRATED"), "4");
    EXPECT_TRUE(sqlite3_get_autocommit(db.database())) << "no transaction left open";

    db.closeDatabase();
    DBTransaction closed(db);
    EXPECT_FALSE(closed.active());
    EXPECT_FALSE(closed.commit());
}

// The working file is in write-ahead-log mode: commits go to "-wal", which a clean close folds
// back into the file and removes; a plain SQLite connection (another build of the app, a tool)
// reads it.
TEST_F(DBHelperTest, WorkingFileUsesTheWriteAheadLog) {
    env.relaunch();
    {
        DBStatement mode = DBHelper::getInstance().rawQuery("PRAGMA journal_mode");
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.columnText(0), "wal");
    }
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value='4.2' WHERE key='APP_VERSION'"));
    EXPECT_TRUE(fs::exists(workingFile().string() + "-wal"));
    DBHelper::getInstance().closeDatabase();
    EXPECT_FALSE(fs::exists(workingFile().string() + "-wal"));
    EXPECT_FALSE(fs::exists(workingFile().string() + "-shm"));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(workingFile().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT value FROM app_config WHERE key='APP_VERSION'", -1, &statement,
                       nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "4.2");
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

// What a crash leaves: the working file and a log holding committed transactions that were not
// yet folded back.
TEST_F(DBHelperTest, ScoresCommittedBeforeACrashAreThereOnTheNextLaunch) {
    const fs::path saved = env.root() / "crashed";
    fs::create_directories(saved);
    env.relaunch();
    {
        DBTransaction scores;
        ASSERT_TRUE(DBHelper::getInstance().exeSQL(
            "INSERT INTO checkup VALUES (4, 1, 1, 'Speaker', 100, '2026-03-02 09:00:00', 1, 1, "
            "1)"));
        ASSERT_TRUE(DBHelper::getInstance().exeSQL(
            "INSERT INTO checkup VALUES (5, 1, 2, 'Signal', 0, '2026-03-02 09:00:00', 1, 1, 1)"));
        ASSERT_TRUE(scores.commit());
    }
    // The files as they are on disk at this moment, with the connection still open.
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(workingFile().string() + suffix, saved / (std::string("db") + suffix));
    env.relaunch();
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(saved / (std::string("db") + suffix), workingFile().string() + suffix,
                      fs::copy_options::overwrite_existing);
    fs::remove(workingFile().string() + "-shm");

    env.relaunch();
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkup WHERE (id=4 AND score=100) OR (id=5 AND "
                    "score=0)"),
              2);
    DBStatement check = DBHelper::getInstance().rawQuery("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.columnText(0), "ok");
}

// A log left beside a working file that is gone (removed by hand, set aside as damaged) belongs to
// that file: replayed into the fresh copy it would bring back old rows or damage the copy.
TEST_F(DBHelperTest, FreshCopyIsNotMixedWithALogLeftBehind) {
    const fs::path saved = env.root() / "orphan";
    fs::create_directories(saved);
    env.relaunch();
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value='stale' WHERE key='APP_VERSION'"));
    ASSERT_TRUE(DBHelper::getInstance().exeSQL("DELETE FROM phone_info"));
    fs::copy_file(workingFile().string() + "-wal", saved / "db-wal");
    env.relaunch();
    fs::remove(workingFile());
    fs::copy_file(saved / "db-wal", workingFile().string() + "-wal");

    env.relaunch();
    EXPECT_EQ(CustomUtil::getAppVersion(), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_info"), 22);
    DBStatement check = DBHelper::getInstance().rawQuery("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.columnText(0), "ok");
}

// The same beside a damaged file: the log goes with the file that is kept aside.
TEST_F(DBHelperTest, DamagedFileKeepsItsLogAndTheFreshCopyIsNotMixedWithIt) {
    const fs::path saved = env.root() / "damaged-log";
    env.relaunch();
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value='stale' WHERE key='APP_VERSION'"));
    ASSERT_TRUE(DBHelper::getInstance().exeSQL("DELETE FROM phone_info"));
    fs::copy_file(workingFile().string() + "-wal", saved);
    env.relaunch();
    ASSERT_TRUE(os::file::writeAtomically(workingFile(), std::string(8192, '\x5a')));
    fs::copy_file(saved, workingFile().string() + "-wal");

    env.relaunch();
    ASSERT_TRUE(DBHelper::getInstance().replacement());
    EXPECT_EQ(CustomUtil::getAppVersion(), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_info"), 22);
    DBStatement check = DBHelper::getInstance().rawQuery("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.columnText(0), "ok");
    const auto keptLog = os::file::read(workingFile().string() + ".damaged-wal");
    EXPECT_TRUE(keptLog && keptLog == os::file::read(saved)) << "the log is kept as it was";
}

// Another program's lock is waited for on the clock (the thread never sleeps), then kept as the
// helper's trouble and logged; later statements fail at once, and what was stored before stays.
TEST_F(DBHelperTest, ALockThatStaysIsWaitedForOnceThenNamed) {
    auto& db = DBHelper::getInstance();
    ASSERT_TRUE(db.exeSQL("UPDATE app_config SET value='kept' WHERE key='APP_VERSION'"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(workingFile().c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> holder(raw, &sqlite3_close);
    ASSERT_EQ(
        sqlite3_exec(raw, "BEGIN EXCLUSIVE; DELETE FROM charge_history", nullptr, nullptr, nullptr),
        SQLITE_OK);
    auto& clock = os::Clock::shared();
    ASSERT_TRUE(clock.isVirtual());
    const double before = clock.now();
    EXPECT_FALSE(db.exeSQL("UPDATE app_config SET value='lost' WHERE key='APP_VERSION'"));
    EXPECT_NEAR(clock.now() - before, 5, 0.1);  // the 5 s a lock is waited for
    const auto trouble = db.trouble();
    ASSERT_TRUE(trouble);
    EXPECT_EQ(trouble->kind, DBHelper::Trouble::Kind::Locked);
    EXPECT_NE(trouble->reason.find(workingFile().string() + " is locked by another program"),
              std::string::npos)
        << trouble->reason;
    EXPECT_TRUE(logged("is locked by another program"));
    const double waited = clock.now();
    {
        DBTransaction step(db);
        EXPECT_FALSE(step.active());
    }
    EXPECT_EQ(clock.now(), waited) << "a lock that stayed is not waited for again";
    ASSERT_EQ(sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    holder.reset();
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_config WHERE value='kept'"), 1);
    EXPECT_EQ(db.trouble()->kind, DBHelper::Trouble::Kind::Locked) << "the run lost a write";
}

// A pipe at the journal's name would hold SQLite's open (or its first read) for ever: it is never
// opened, the database is not used, and the trouble names what stood there, as it names a link at
// the log's name (SQLite's own words for that are "Too many levels of symbolic links"). The file
// itself is left as it was.
TEST_F(DBHelperTest, APipeOrALinkAtTheJournalsNameIsNeverOpened) {
    expectLaunch([] { return DBHelper::getInstance().isOpen() ? 0 : 1; });
    DBHelper::getInstance().closeDatabase();
    const fs::path outside = env.root() / "outside";
    struct Case {
        const char* suffix;
        std::function<void(const fs::path&)> plant;
        const char* named;
    };
    const Case cases[] = {
        {"-journal", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "kestrelvale4.sqlite-journal is a pipe (FIFO)"},
        {"-wal", [&](const fs::path& p) { fs::create_symlink(outside, p); },
         "kestrelvale4.sqlite-wal is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const fs::path planted = workingFile().string() + c.suffix;
        c.plant(planted);
        const auto before = fs::file_size(workingFile());
        env.relaunch();
        auto& db = DBHelper::getInstance();
        EXPECT_FALSE(db.isOpen());
        const auto trouble = db.trouble();
        ASSERT_TRUE(trouble);
        EXPECT_EQ(trouble->kind, DBHelper::Trouble::Kind::System);
        EXPECT_NE(trouble->reason.find("cannot be used: " + std::string(c.named)),
                  std::string::npos)
            << trouble->reason;
        EXPECT_EQ(fs::file_size(workingFile()), before);
        EXPECT_FALSE(fs::exists(outside));
        db.closeDatabase();
        fs::remove(planted);
    }
    // With the names free again, the file opens as it was.
    expectLaunch([] { return DBHelper::getInstance().isOpen() ? 0 : 1; });
}

// A database the system cannot grow (here held to its size, as a full disk holds it) is trouble
// of the system's kind, in SQLite's words; nothing is waited for.
TEST_F(DBHelperTest, AFullDatabaseIsTroubleOfTheSystem) {
    auto& db = DBHelper::getInstance();
    DBStatement pages = db.rawQuery("PRAGMA page_count");
    ASSERT_TRUE(pages.next());
    ASSERT_TRUE(db.exeSQL("PRAGMA max_page_count=" + std::to_string(pages.columnInt(0))));
    pages.finalize();
    const double before = os::Clock::shared().now();
    EXPECT_FALSE(db.exeSQL("INSERT INTO app_config (key, value) VALUES ('big', ?)",
                           {std::string(1 << 20, 'x')}));
    EXPECT_EQ(os::Clock::shared().now(), before);
    const auto trouble = db.trouble();
    ASSERT_TRUE(trouble);
    EXPECT_EQ(trouble->kind, DBHelper::Trouble::Kind::System);
    EXPECT_NE(trouble->reason.find("cannot be used: database or disk is full"), std::string::npos)
        << trouble->reason;
}

}  // namespace

// The newest date a data folder's database holds, in seconds since 1970, whichever table holds it:
// the local dates read back in the device's zone (Tokyo, nine hours ahead), the settings' times
// as UTC text or as seconds. An older score stands beside each. Dates past a bound are apart.
TEST_F(DBHelperTest, TheNewestStoredDateIsFoundInEveryDatedTable) {
    os::Clock::shared().setTimeZone("Asia/Tokyo");
    constexpr std::int64_t kOlderScore = 1767193200;  // 2026-01-01 00:00 in Tokyo
    struct Case {
        const char* name;
        const char* sql;
        std::optional<std::int64_t> newest;
    };
    const Case cases[] = {
        {"an older score alone", "", kOlderScore},
        {"a score", "INSERT INTO checkup (id, date) VALUES (14, '2026-03-01 08:00:00')",
         1772319600},
        {"a charge",
         "INSERT INTO charge_history VALUES (NULL, '2026-03-01 09:30:00', 57, 'FULL', 0)",
         1772325000},
        {"a push", "INSERT INTO push_history VALUES (NULL, '2026-03-01 10:00:00', 'QUOTA', 1, 2)",
         1772326800},
        {"a day's network usage",
         "INSERT INTO network_usage VALUES (NULL, '2026-03-05', 'WIFI', 0, 0)", 1772636400},
        {"a day's charge usage", "INSERT INTO charge_usage VALUES (NULL, '2026-03-06', 3)",
         1772722800},
        {"the termination",
         "UPDATE app_config SET value='2026-03-07 12:00:00' "
         "WHERE key='APP_LAST_TERMINATION_TIMESTAMP'",
         1772884800},
        {"seconds",
         "UPDATE app_config SET value=1772971200 WHERE key='NETWORK_LAST_UPDATE_TIMESTAMP'",
         1772971200},
        {"no date at all",
         "DELETE FROM checkup; DELETE FROM app_config WHERE key GLOB '*_TIMESTAMP'", std::nullopt},
    };
    fs::create_directories(workingFile().parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(workingFile());
        fs::copy_file(*os::Sandbox::shared().resourcePath("kestrelvale4.sqlite"), workingFile());
        execute("INSERT INTO checkup (id, date) VALUES (12, '2026-01-01 00:00:00')");
        if (*c.sql) execute(c.sql);
        const auto stored = DBHelper::newestStoredDate(workingFile());
        EXPECT_EQ(stored.newest, c.newest);
        EXPECT_EQ(stored.pastLatest, std::nullopt);
    }
    // Dates past a bound are given apart, the newest of them; the newest date is the newest
    // within it. Text that is no date, and a number below zero, are never past it.
    fs::remove(workingFile());
    fs::copy_file(*os::Sandbox::shared().resourcePath("kestrelvale4.sqlite"), workingFile());
    execute("INSERT INTO checkup (id, date) VALUES (12, '2026-01-01 00:00:00')");
    execute(
        "INSERT INTO app_config (key, value) VALUES ('A_TIMESTAMP', 'not a date'), "
        "('B_TIMESTAMP', -5), ('C_TIMESTAMP', '9999-12-31 23:59:59')");
    const auto bounded = [&](double latest) {
        return DBHelper::newestStoredDate(workingFile(), latest);
    };
    EXPECT_EQ(bounded(2e9).newest, kOlderScore);
    EXPECT_EQ(bounded(2e9).pastLatest, 253402300799);
    execute(
        "INSERT INTO app_config (key, value) VALUES ('D_TIMESTAMP', 9223372036854775807), "
        "('E_TIMESTAMP', 1767193201)");
    EXPECT_EQ(bounded(2e9).newest, kOlderScore + 1);
    EXPECT_EQ(bounded(2e9).pastLatest, 9223372036854775807);
    EXPECT_EQ(bounded(kOlderScore).newest, kOlderScore);
    EXPECT_EQ(bounded(kOlderScore).pastLatest, 9223372036854775807);
    EXPECT_EQ(DBHelper::newestStoredDate(workingFile()).newest, 9223372036854775807);
    EXPECT_EQ(DBHelper::newestStoredDate(workingFile()).pastLatest, std::nullopt);
    // Without a file, or with one that is no database or a link, there is none.
    const auto none = [](const fs::path& file) {
        const auto stored = DBHelper::newestStoredDate(file, 0);
        return !stored.newest && !stored.pastLatest;
    };
    fs::remove(workingFile());
    EXPECT_TRUE(none(workingFile()));
    const fs::path notADatabase = env.root() / "not-a-database";
    std::ofstream(notADatabase) << "not a database";
    EXPECT_TRUE(none(notADatabase));
    fs::copy_file(*os::Sandbox::shared().resourcePath("kestrelvale4.sqlite"), env.root() / "real");
    fs::create_symlink(env.root() / "real", workingFile());
    EXPECT_TRUE(none(workingFile()));
    os::Clock::shared().setTimeZone("UTC");
}
