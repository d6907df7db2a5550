/*
 * Checks that SQL date functions follow the controllable os::Clock and its time zone rather than
 * the host's. The fixture installs the clock in SQLite before a test opens a database, an order
 * that matters because a connection takes its VFS when it is opened. Tests then set or advance the
 * shared clock and read the result back as text through one-shot queries, both in memory and from
 * a file that is closed and reopened.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/SqliteClock.h"

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Returns an empty Db on failure. The handle is wrapped before rc is checked because sqlite3_open
// can hand back a handle even when it fails, and that one must be closed too.
Db open(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.c_str(), &raw);
    Db db(raw);
    return rc == SQLITE_OK ? std::move(db) : Db();
}

// Runs the query for the first column of its first row. A prepare error, no row and an SQL NULL
// all give nullopt, so a comparison with an expected string fails in each case. The text belongs
// to the statement, so it is copied before stmt finalizes it.
std::optional<std::string> scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
    Stmt stmt(raw);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
    const auto* text = sqlite3_column_text(stmt.get(), 0);
    return text ? std::optional<std::string>(reinterpret_cast<const char*>(text)) : std::nullopt;
}

class SqliteClockTest : public kvtest::EnvironmentTest {
  protected:
    void SetUp() override { ASSERT_TRUE(os::installSqliteClock()); }
};

TEST_F(SqliteClockTest, NowAndLocaltimeFollowTheVirtualClockAndDeviceZone) {
    struct Case {
        const char* zone;
        double now;
        const char* utc;
        const char* local;
    };
    // Each pair of neighbours one second apart straddles a change: 1772953199 is 06:59:59 UTC,
    // 01:59:59 at five hours behind, and the next second is 03:00:00 at four. The November row is
    // the second 01:00 of that night, already back on standard time.
    const Case cases[] = {
        // New York across the spring change (02:00 EST becomes 03:00 EDT).
        {"America/New_York", 1772953199.0, "2026-03-08 06:59:59", "2026-03-08 01:59:59"},
        {"America/New_York", 1772953200.0, "2026-03-08 07:00:00", "2026-03-08 03:00:00"},
        {"America/New_York", 1772945999.0, "2026-03-08 04:59:59", "2026-03-07 23:59:59"},
        {"America/New_York", 1793512800.0, "2026-11-01 06:00:00", "2026-11-01 01:00:00"},
        // Tokyo across its local midnight, no daylight saving.
        {"Asia/Tokyo", 1772463599.0, "2026-03-02 14:59:59", "2026-03-02 23:59:59"},
        {"Asia/Tokyo", 1772463600.0, "2026-03-02 15:00:00", "2026-03-03 00:00:00"},
        {"Asia/Tokyo", 1772953200.0, "2026-03-08 07:00:00", "2026-03-08 16:00:00"},
    };
    Db db = open(":memory:");
    ASSERT_TRUE(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        os::Clock::shared().setTimeZone(c.zone);
        os::Clock::shared().setNow(c.now);
        EXPECT_EQ(scalar(db.get(), "SELECT datetime('now')"), c.utc);
        EXPECT_EQ(scalar(db.get(), "SELECT CURRENT_TIMESTAMP"), c.utc);
        EXPECT_EQ(scalar(db.get(), "SELECT datetime('now','localtime')"), c.local);
        EXPECT_EQ(scalar(db.get(), "SELECT date('now','localtime')"),
                  std::string(c.local).substr(0, 10));
    }
}

TEST_F(SqliteClockTest, IsTheDefaultVfsAndFilesStillWork) {
    EXPECT_TRUE(os::installSqliteClock());  // idempotent
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([] { EXPECT_TRUE(os::installSqliteClock()); });
    for (auto& t : threads) t.join();
    // Asserted first, since the next line dereferences the pointer.
    ASSERT_NE(sqlite3_vfs_find(nullptr), nullptr);
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "kv-clock");

    const auto path = (env.home() / "Documents" / "clock.db").string();
    {
        Db db = open(path);
        ASSERT_TRUE(db);
        ASSERT_EQ(sqlite3_exec(
                      db.get(),
                      "CREATE TABLE t (id INTEGER PRIMARY KEY, at TEXT DEFAULT CURRENT_TIMESTAMP);"
                      "INSERT INTO t (id) VALUES (1);",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // The default was stored at insertion, so moving on 86400 seconds leaves it at 09:00 on 2
    // March while 'now' becomes 09:00 on 3 March, a difference of 1 day.
    os::Clock::shared().advance(86400);
    Db db = open(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(scalar(db.get(), "SELECT at FROM t WHERE id = 1"), "2026-03-02 09:00:00");
    EXPECT_EQ(scalar(db.get(), "SELECT CAST(julianday('now') - julianday(at) AS INTEGER) FROM t"),
              "1");
}

}  // namespace
