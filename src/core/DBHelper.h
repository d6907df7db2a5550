#pragma once
// The one connection to the app's SQLite database: a working copy in Documents made from the
// shipped file. Raw statements for program constants; bound-parameter forms for every outside
// value. A damaged working file (SQLite's own errors, a failed quick check, a table the app needs
// missing) is kept aside and replaced by the shipped copy, with the scores that can still be read.
// The file is in write-ahead-log mode (beside it: "-wal" and "-shm" while open). A lock another
// program holds on it is waited for a while (on the clock); a lock that stays, a full disk or a
// file the system will not read or write is kept as the helper's trouble and logged once. The
// helper also owns the tables of the traffic and battery recorders and the carrier list: their
// statements are here, and other modules call the functions named for what they do.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A value bound to a "?" placeholder.
using SQLValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

class DBHelper;

// A prepared statement; finalised when it goes out of scope. An empty statement (a failed prepare)
// steps as "no rows". One made by a helper tells it of a step the system failed.
class DBStatement {
  public:
    DBStatement() = default;
    explicit DBStatement(sqlite3_stmt* statement, DBHelper* owner = nullptr)
        : statement_(statement), owner_(owner) {}
    ~DBStatement();
    DBStatement(DBStatement&& other) noexcept;
    DBStatement& operator=(DBStatement&& other) noexcept;
    DBStatement(const DBStatement&) = delete;
    DBStatement& operator=(const DBStatement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* handle() const { return statement_; }

    // SQLite's result code of one step (SQLITE_DONE for an empty statement).
    int step();
    // Steps once; true when a row came.
    bool next();
    int64_t columnInt(int column) const;
    // Text of a column; nullopt for NULL.
    std::optional<std::string> columnText(int column) const;
    bool columnIsNull(int column) const;
    void finalize();

  private:
    sqlite3_stmt* statement_ = nullptr;
    DBHelper* owner_ = nullptr;
};

class DBHelper {
  public:
    static DBHelper& getInstance();
    // A helper with its database open, as one environment makes it.
    static std::shared_ptr<DBHelper> create();
    DBHelper() = default;  // use create()
    ~DBHelper();
    DBHelper(const DBHelper&) = delete;
    DBHelper& operator=(const DBHelper&) = delete;

    // The database file's name and extension, joined by "%@%@".
    static constexpr const char* kDatabaseName = "kestrelvale4";
    static constexpr const char* kDatabaseExtension = ".sqlite";

    // The tables the app reads and writes; a working file without one of them is damaged.
    static const std::vector<std::string>& requiredTables();

    // How a damaged working file was replaced at open.
    struct Replacement {
        std::string damage;       // what was wrong with it
        std::string keptAs;       // where the damaged file was kept ("" when it could not be moved)
        int testScores = 0;       // test scores (checkup) carried over
        int benchmarkScores = 0;  // benchmark results (phone_info) carried over
    };

    // Copies the shipped file when there is no working file, then opens and checks it; a damaged
    // file is replaced as above. Nothing once open.
    void openDatabase();
    // Set when this launch found the working file damaged.
    std::optional<Replacement> replacement() const;

    // How long a statement waits for a lock another program holds, in clock seconds (a virtual
    // clock is moved on instead of the thread sleeping). Once a wait has run out, statements no
    // longer wait: the lock is taken to stay.
    static constexpr double kLockWaitSeconds = 5;
    // Why the database could not be read or written, the first time it happened: a lock that
    // stayed, or the system's refusal (a full disk, a file it cannot read or write).
    struct Trouble {
        enum class Kind { Locked, System };
        Kind kind = Kind::System;
        std::string reason;  // SQLite's and the system's words
    };
    std::optional<Trouble> trouble() const;
    // A result code of `db` that is neither a row nor its end, as the helper hears of it.
    void noteFailure(int rc, sqlite3* db);
    // A file of the database that is not opened at all (`why`: what stands at its name), as the
    // helper hears of it: trouble of the system's kind.
    void noteRefused(const std::string& why);
    // Closes the connection for good: the helper is not used or opened again in this launch.
    void closeDatabase();
    // Copies the shipped file to the working path when no working file exists; whether a working
    // file is there afterwards.
    bool copyDatabaseIfNeeded();
    std::string getDatabaseFullPath() const;
    // The newest dates stored in the database `file` (its scores, charge and usage records,
    // launch and termination), in seconds since 1970: the newest at or before `latest`, and the
    // newest after it; none when it holds none or cannot be read. Local dates are read in the
    // process's time zone, the device's.
    struct StoredDates {
        std::optional<std::int64_t> newest;
        std::optional<std::int64_t> pastLatest;
    };
    static StoredDates newestStoredDate(const std::filesystem::path& file,
                                        double latest = std::numeric_limits<double>::infinity());
    sqlite3* database() const;
    bool isOpen() const;

    // A prepared statement for the caller to step, or an empty one for empty text, a failed
    // prepare or a closed connection.
    DBStatement rawQuery(const std::string& sql);
    // The same with values bound to the statement's "?" placeholders in order.
    DBStatement rawQuery(const std::string& sql, const std::vector<SQLValue>& parameters);
    // Runs one statement; YES only when it prepared and stepped without error.
    bool exeSQL(const std::string& sql);
    bool exeSQL(const std::string& sql, const std::vector<SQLValue>& parameters);
    // Rows changed by the last statement on this connection.
    int64_t changes() const;
    // Write transactions committed on this connection since it opened (each is one sync of the
    // log); what the launch's grouping of writes keeps small.
    uint64_t commitCount() const { return commits_.load(std::memory_order_relaxed); }

    // --- The recorders' tables and the carrier list, read and written only here ---
    // network_usage: today's two rows (Wi-Fi, cellular), made when missing, and KB added to them.
    void addTodayNetworkUsageRows();
    void addTodayNetworkUsage(int64_t wifiSent, int64_t wifiReceived, int64_t cellularSent,
                              int64_t cellularReceived);
    // Upload plus download (KB) of the days from < date <= to ("YYYY-MM-DD"), of one type
    // ("WIFI", "CELLULAR") or of both; 0 when none.
    int64_t networkUsageBetween(const std::string& from, const std::string& to,
                                const std::optional<std::string>& type);
    // The cellular upload plus download of one day; 0 without its row.
    int64_t cellularUsageOn(const std::string& day);
    // (day of the month "01" ... "31", KB) of each cellular row of a month, in date order.
    std::vector<std::pair<std::string, int64_t>> cellularUsageOfMonth(int month, int year);
    // push_history: the quota alarms raised (level "NETUSAGE_MONTH_80", "_90" or "_100"), by day
    // from < day <= to; one is recorded now with the usage and quota (KB) it was raised at.
    bool hasNetworkAlarm(const std::string& level, const std::string& from, const std::string& to);
    void forgetNetworkAlarms(const std::string& from, const std::string& to);
    void addNetworkAlarm(const std::string& level, int64_t usage, int64_t quota);
    // charge_history: one battery sample now (level in per cent, state text); the newest positive
    // level of the times from <= time < bound.
    void addChargeSample(int level, const std::string& status);
    std::optional<int64_t> lastChargeLevel(const std::string& from, const std::string& bound);
    // charge_usage: percentage points added to the row of `today` ("YYYY-MM-DD"), made when
    // missing; the sum over all days (0 when none); (day "01" ... "31", points) of a month.
    void addChargeUsage(const std::string& today, int64_t points);
    int64_t chargeTotalUsage();
    std::vector<std::pair<std::string, int64_t>> chargeUsageOfMonth(int month, int year);
    // carrier_info: the network name of a carrier; nullopt without a row (or a null name).
    std::optional<std::string> carrierNetworkName(const std::string& mcc, const std::string& mnc);

    // "SQLite.log" in Documents.
    void writeSQLToLog(const std::string& sql);
    void printSQLLog();
    void cleanSQLLog();

  private:
    friend class DBTransaction;
    // (day of the month, value) of each row `sql` gives, its one "?" bound to the month "YYYYMM".
    std::vector<std::pair<std::string, int64_t>> dayValuesOfMonth(const std::string& sql, int month,
                                                                  int year);
    DBStatement prepare(const std::string& sql, const std::vector<SQLValue>* parameters,
                        const char* echoFormat);
    // Logs why the working copy could not be made, and keeps it as the trouble.
    void copyFailed(const std::error_code& why);
    // A statement of the program's own (transaction control), not echoed to the monitor.
    bool executeQuietly(const char* sql);
    bool inTransaction() const;
    // Keeps the damaged working file aside, copies the shipped file and carries the scores over;
    // the new connection, or null when no usable copy could be made.
    sqlite3* replaceDamagedDatabase(const std::string& damage);
    // Write-ahead log, full sync, the commit count.
    void configureConnection(sqlite3* db);

    // SQLite's busy handler: waits on the clock until kLockWaitSeconds have passed.
    static int waitForLock(void* helper, int attempt);

    mutable std::mutex mutex_;  // guards the handle's life cycle
    sqlite3* database_ = nullptr;
    mutable std::mutex troubleMutex_;
    std::optional<Trouble> trouble_;
    std::atomic<double> lockWaitStarted_{0};
    std::atomic<bool> lockStays_{false};
    bool closed_ = false;
    std::optional<Replacement> replacement_;
    std::atomic<uint64_t> commits_{0};
};

// Groups the writes of one step into one transaction: begun when made, committed by commit(),
// rolled back when it ends uncommitted. Inside another transaction it is a savepoint of that one,
// so a step may call functions that group their own writes. When SQLite refuses to begin, the
// step's statements commit one by one as they would without it. Main thread only: the connection
// is shared, so another thread's statements would join the transaction.
class DBTransaction {
  public:
    explicit DBTransaction(DBHelper& db);
    DBTransaction();  // on the shared helper
    ~DBTransaction();
    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    // Whether the transaction (or savepoint) began.
    bool active() const { return active_; }
    // Makes the step's writes permanent (or part of the outer transaction); false when SQLite
    // refused, in which case they are rolled back.
    bool commit();

  private:
    void rollback();

    DBHelper& db_;
    bool nested_ = false;
    bool active_ = false;
};
