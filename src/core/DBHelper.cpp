#include "core/DBHelper.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/CustomSetting.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/FileDescriptor.h"
#include "os/Format.h"
#include "os/LogText.h"
#include "os/Sandbox.h"
#include "os/SqliteClock.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

// --- DBStatement ---

DBStatement::~DBStatement() {
    finalize();
}

DBStatement::DBStatement(DBStatement&& other) noexcept
    : statement_(other.statement_), owner_(other.owner_) {
    other.statement_ = nullptr;
}

DBStatement& DBStatement::operator=(DBStatement&& other) noexcept {
    if (this != &other) {
        finalize();
        statement_ = other.statement_;
        owner_ = other.owner_;
        other.statement_ = nullptr;
    }
    return *this;
}

int DBStatement::step() {
    if (!statement_) return SQLITE_DONE;
    const int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && owner_)
        owner_->noteFailure(rc, sqlite3_db_handle(statement_));
    return rc;
}

bool DBStatement::next() {
    return step() == SQLITE_ROW;
}

int64_t DBStatement::columnInt(int column) const {
    return statement_ ? sqlite3_column_int64(statement_, column) : 0;
}

std::optional<std::string> DBStatement::columnText(int column) const {
    if (!statement_) return std::nullopt;
    const auto* text = sqlite3_column_text(statement_, column);
    if (!text) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

bool DBStatement::columnIsNull(int column) const {
    return !statement_ || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

void DBStatement::finalize() {
    if (statement_) sqlite3_finalize(statement_);
    statement_ = nullptr;
}

// --- DBHelper ---

namespace {

// Copies `from` to a new file `to`, private to the owner, a block at a time: a write the system
// refuses gives its own reason ("File too large" under a file-size limit), where the library's
// copy calls any short write an I/O error.
std::error_code copyFile(const fs::path& from, const fs::path& to) {
    const auto failed = [] { return std::error_code(errno, std::generic_category()); };
    const os::FileDescriptor in = os::file::openRegular(from, O_RDONLY);
    if (!in) return failed();
    os::FileDescriptor out = os::file::openRegular(to, O_WRONLY | O_CREAT | O_TRUNC);
    // The user's scores and device facts: readable by the app only. SQLite gives its journal the
    // same mode.
    if (!out || ::fchmod(out.get(), 0600) != 0) return failed();
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;
        for (ssize_t at = 0; at < n;) {
            const ssize_t written =
                ::write(out.get(), buffer.data() + at, static_cast<size_t>(n - at));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return failed();
            at += written;
        }
    }
    if (!out.close()) return failed();
    return {};
}

std::string sqlLogPath() {
    return (os::Sandbox::shared().documents() / "SQLite.log").string();
}

bool bindAll(sqlite3_stmt* statement, const std::vector<SQLValue>& parameters) {
    if (static_cast<int>(parameters.size()) != sqlite3_bind_parameter_count(statement))
        return false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    return sqlite3_bind_null(statement, index);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    return sqlite3_bind_int64(statement, index, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    return sqlite3_bind_double(statement, index, v);
                } else {
                    return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()),
                                             SQLITE_TRANSIENT);
                }
            },
            parameters[i]);
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

// The first column of the first row as text; empty when there is none.
std::string queryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* value = sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(statement);
    return text;
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

void log(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// SQLite's answers that mean the file itself is damaged, not that it is busy or out of reach.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || rc == SQLITE_IOERR_SHORT_READ;
}

// The system's error number behind a failed call on `db`, 0 when none is known. SQLite keeps the
// process's errno of the moment it asks, which later calls may have cleared; each file keeps its
// own, and a write refused under a file-size limit is the log's (or journal's) as often as the
// database's.
int systemErrorOf(sqlite3* db) {
    if (const int error = sqlite3_system_errno(db)) return error;
    int error = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK && error)
        return error;
    sqlite3_file* journal = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK &&
        journal && journal->pMethods && journal->pMethods->xFileControl &&
        journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK)
        return error;
    return 0;
}

std::string errorText(sqlite3* db, int rc) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message && *message ? message : sqlite3_errstr(rc);
}

// What is wrong with an open database file, or nullopt when it is sound. A failure that does not
// say the file is damaged (busy, out of memory) is logged, handed to `helper`, and the file used as
// it is.
std::optional<std::string> damageOf(sqlite3* db, DBHelper* helper) {
    auto failed = [db, helper](int rc, const char* step) -> std::optional<std::string> {
        if (isDamage(rc)) return errorText(db, rc);
        log(os::format("Checking the database failed (%@): %@", step, errorText(db, rc)));
        if (helper) helper->noteFailure(rc, db);
        return std::nullopt;
    };
    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &raw, nullptr);
        DBStatement check(raw);
        if (rc != SQLITE_OK) return failed(rc, "quick check");
        rc = check.step();
        if (rc == SQLITE_ROW) {
            std::string result = check.columnText(0).value_or("");
            if (result != "ok") {
                // One line for the log and the report.
                constexpr std::string_view kPrefix = "*** in database main ***\n";
                if (result.starts_with(kPrefix)) result.erase(0, kPrefix.size());
                std::replace(result.begin(), result.end(), '\n', ' ');
                return "quick check: " + result;
            }
        } else if (rc != SQLITE_DONE) {
            return failed(rc, "quick check");
        }
    }
    std::set<std::string> tables;
    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1,
                                    &raw, nullptr);
        DBStatement list(raw);
        if (rc != SQLITE_OK) return failed(rc, "tables");
        while ((rc = list.step()) == SQLITE_ROW)
            if (auto name = list.columnText(0)) tables.insert(*name);
        if (rc != SQLITE_DONE) return failed(rc, "tables");
    }
    for (const auto& table : DBHelper::requiredTables())
        if (!tables.count(table)) return "table " + table + " is missing";
    return std::nullopt;
}

// Opens the working file and checks it, waiting for a lock with `busy`. Null with `damage` set
// when the file is damaged; null with `damage` empty when it could not be opened at all (logged,
// and handed to `helper`). A link at its name is not followed.
Connection openChecked(const std::string& path, std::string& damage, DBHelper* helper,
                       int (*busy)(void*, int)) {
    // SQLite opens the file, its journal and its log as they come, and waits for ever on a pipe at
    // one of those names: what stands at them is looked at first, and named. (A link at the
    // file's own name is refused by SQLite, which says so.)
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path file = path + suffix;
        const auto what = os::file::notRegular(file);
        if (!what || *what == "a folder" || (*what == "a link" && !*suffix)) continue;
        const std::string why = file.filename().string() + " is " + *what;
        log(os::format("Opening the database failed: %@", why));
        if (helper) helper->noteRefused(why);
        return nullptr;
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        if (isDamage(rc)) {
            damage = errorText(db.get(), rc);
        } else {
            log(os::format("Opening the database failed: %@", errorText(db.get(), rc)));
            if (helper) helper->noteFailure(rc, db.get());
        }
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    if (busy) sqlite3_busy_handler(db.get(), busy, helper);
    if (auto problem = damageOf(db.get(), helper)) {
        damage = *problem;
        return nullptr;
    }
    return db;
}

// A file path as an SQLite URI path.
std::string uriPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

struct TestScore {
    int64_t id = 0, score = 0, times = 0;
    std::optional<std::string> date;
};

struct DamagedScores {
    std::vector<TestScore> tests;
    std::vector<std::pair<std::string, std::string>> benchmarks;  // phone_info key and value
};

// Reads what can still be read of the scores in a damaged file: rows up to the first error.
DamagedScores readScores(const std::filesystem::path& damaged) {
    DamagedScores scores;
    sqlite3* raw = nullptr;
    // Immutable: reading never changes the kept file.
    const std::string uri = "file:" + uriPath(damaged.string()) + "?immutable=1";
    const int rc = sqlite3_open_v2(
        uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) return scores;
    // A file cut short is refused as a whole unless the schema is taken as it is; the pages that
    // are left can then still be read. Nothing is written through this read-only connection.
    sqlite3_exec(db.get(), "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    auto query = [&db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return DBStatement();
        }
        return DBStatement(statement);
    };
    DBStatement tests = query("SELECT id, score, date, times FROM checkup WHERE score >= 0");
    while (tests.next()) {
        sqlite3_stmt* row = tests.handle();
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER ||
            sqlite3_column_type(row, 1) != SQLITE_INTEGER)
            continue;
        TestScore score;
        score.id = tests.columnInt(0);
        score.score = tests.columnInt(1);
        if (sqlite3_column_type(row, 2) == SQLITE_TEXT) score.date = tests.columnText(2);
        if (sqlite3_column_type(row, 3) == SQLITE_INTEGER) score.times = tests.columnInt(3);
        scores.tests.push_back(std::move(score));
    }
    DBStatement benchmarks = query(
        "SELECT key, value FROM phone_info WHERE key LIKE '%\\_SCORE' ESCAPE '\\' AND value != ''");
    while (benchmarks.next()) {
        auto key = benchmarks.columnText(0);
        auto value = benchmarks.columnText(1);
        if (key && value) scores.benchmarks.emplace_back(*key, *value);
    }
    return scores;
}

// Writes the scores into the fresh copy; how many of each kind landed.
std::pair<int, int> writeScores(sqlite3* db, const DamagedScores& scores) {
    int tests = 0, benchmarks = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto run = [db](const char* sql, const std::vector<SQLValue>& values) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        DBStatement statement(raw);
        return bindAll(raw, values) && statement.step() == SQLITE_DONE && sqlite3_changes(db) > 0;
    };
    // The rebuild of the catalogue at launch fills in each row's group, name and order.
    for (const auto& score : scores.tests) {
        const SQLValue date = score.date ? SQLValue(*score.date) : SQLValue(nullptr);
        if (run("INSERT INTO checkup (id, score, date, times) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(id) DO UPDATE SET score=excluded.score, date=excluded.date, "
                "times=excluded.times",
                {score.id, score.score, date, score.times}))
            ++tests;
    }
    for (const auto& [key, value] : scores.benchmarks)
        if (run("UPDATE phone_info SET value=? WHERE key=?", {value, key})) ++benchmarks;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return {0, 0};
    }
    return {tests, benchmarks};
}

}  // namespace

const std::vector<std::string>& DBHelper::requiredTables() {
    static const std::vector<std::string> tables = {
        "checkup",        "app_config",   "phone_info",   "mach_spec",   "network_usage",
        "charge_history", "charge_usage", "push_history", "carrier_info"};
    return tables;
}

DBHelper& DBHelper::getInstance() {
    return os::shared<DBHelper>();
}

std::shared_ptr<DBHelper> DBHelper::create() {
    // Opened once, on the first use in an environment.
    auto helper = std::make_shared<DBHelper>();
    helper->openDatabase();
    return helper;
}

std::string DBHelper::getDatabaseFullPath() const {
    return (os::Sandbox::shared().documents() /
            os::format("%@%@", kDatabaseName, kDatabaseExtension))
        .string();
}

bool DBHelper::copyDatabaseIfNeeded() {
    const fs::path working = getDatabaseFullPath();
    std::error_code ec;
    if (fs::exists(working, ec)) return true;
    auto shipped =
        os::Sandbox::shared().resourcePath(os::format("%@%@", kDatabaseName, kDatabaseExtension));
    if (!shipped) {
        os::SystemLog::shared().write("The shipped database is missing from the bundle.");
        return false;
    }
    // Copied beside the working path and renamed into place, so no partial file is ever opened.
    const fs::path partial = working.string() + ".partial";
    os::file::createDirectories(working.parent_path());
    // A log or journal left by an earlier file would be replayed into the fresh copy.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        os::file::remove(working.string() + suffix);
    os::file::remove(partial);
    if (const std::error_code copied = copyFile(*shipped, partial)) {
        copyFailed(copied);
        os::file::remove(partial);
        return false;
    }
    if (!os::file::rename(partial, working)) {
        copyFailed(std::error_code(errno, std::generic_category()));
        os::file::remove(partial);
        return false;
    }
    return true;
}

void DBHelper::copyFailed(const std::error_code& why) {
    os::SystemLog::shared().write("Copying the database failed: " + why.message());
    // The open that follows finds no working file; its "No such file or directory" would hide
    // why there is none.
    Trouble trouble{Trouble::Kind::System,
                    os::format("the database %@ could not be made from the app's copy: %@",
                               getDatabaseFullPath(), why.message())};
    std::lock_guard lock(troubleMutex_);
    if (!trouble_) trouble_ = std::move(trouble);
}

void DBHelper::openDatabase() {
    std::lock_guard lock(mutex_);
    if (database_ || closed_) return;
    copyDatabaseIfNeeded();
    os::installSqliteClock();
    // Opened without the create flag: a missing working file is not replaced by an empty database,
    // so the next launch copies the shipped file again.
    std::string damage;
    Connection db = openChecked(getDatabaseFullPath(), damage, this, &DBHelper::waitForLock);
    database_ = db ? db.release() : damage.empty() ? nullptr : replaceDamagedDatabase(damage);
    if (database_) configureConnection(database_);
}

void DBHelper::configureConnection(sqlite3* db) {
    // Write-ahead log: a commit appends its pages to the log with one sync, where the rollback
    // journal took several. The mode is kept in the file; any SQLite since 3.7 opens it.
    if (!queryText(db, "PRAGMA journal_mode=WAL").starts_with("wal") && !trouble())
        log("The database stays in rollback-journal mode.");
    // Each commit is synced, so a score written survives a power cut, not only a crash.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_commit_hook(
        db,
        [](void* helper) {
            static_cast<DBHelper*>(helper)->commits_.fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        this);
}

sqlite3* DBHelper::replaceDamagedDatabase(const std::string& damage) {
    const fs::path working = getDatabaseFullPath();
    log(os::format("The database is damaged (%@); replacing it with the shipped copy.", damage));
    Replacement replacement{damage, "", 0, 0};
    // Kept for a person to look at, never deleted. (A hot journal beside it was already played
    // back or discarded by SQLite when the file was opened.)
    const auto kept = os::file::moveAside(working, "damaged");
    if (!kept) {
        log("The damaged database could not be moved aside; it is left in place and not used.");
        replacement_ = replacement;
        return nullptr;
    }
    // A log the check's close could not fold back stays with the kept file.
    std::error_code ec;
    if (fs::exists(working.string() + "-wal", ec))
        os::file::rename(working.string() + "-wal", kept->string() + "-wal");
    replacement.keptAs = kept->string();
    replacement_ = replacement;
    if (!copyDatabaseIfNeeded()) return nullptr;
    std::string again;
    Connection db = openChecked(working.string(), again, this, &DBHelper::waitForLock);
    if (!db) {
        log(os::format("The shipped database cannot be used either (%@).",
                       again.empty() ? "not opened" : again));
        // Only a copy of the bundle's file: removed so the next launch tries again.
        if (!again.empty()) os::file::remove(working);
        return nullptr;
    }
    const auto [tests, benchmarks] = writeScores(db.get(), readScores(*kept));
    replacement_->testScores = tests;
    replacement_->benchmarkScores = benchmarks;
    log(os::format(
        "The damaged database was kept as %@; %d test score(s) and %d benchmark result(s) were "
        "carried over.",
        kept->filename().string(), tests, benchmarks));
    return db.release();
}

std::optional<DBHelper::Replacement> DBHelper::replacement() const {
    std::lock_guard lock(mutex_);
    return replacement_;
}

int DBHelper::waitForLock(void* helper, int attempt) {
    auto* self = static_cast<DBHelper*>(helper);
    if (self->lockStays_.load()) return 0;
    auto& clock = os::Clock::shared();
    const double now = clock.now();
    if (attempt == 0) self->lockWaitStarted_ = now;
    if (now - self->lockWaitStarted_ >= kLockWaitSeconds) {
        self->lockStays_ = true;
        return 0;
    }
    constexpr double kStepSeconds = 0.05;
    if (clock.isVirtual()) {
        // Time passes for the run as it would while a phone waited; the host does not sleep.
        clock.advance(kStepSeconds);
        std::this_thread::yield();
    } else {
        sqlite3_sleep(static_cast<int>(kStepSeconds * 1000));
    }
    return 1;
}

void DBHelper::noteFailure(int rc, sqlite3* db) {
    const int primary = rc & 0xff;
    Trouble trouble;
    if (primary == SQLITE_BUSY) {
        trouble.kind = Trouble::Kind::Locked;
        trouble.reason =
            os::format("the database %@ is locked by another program and stayed locked for %d s",
                       getDatabaseFullPath(), static_cast<int>(kLockWaitSeconds));
    } else if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
               primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_NOLFS) {
        trouble.kind = Trouble::Kind::System;
        const int error = db ? systemErrorOf(db) : 0;
        trouble.reason =
            os::format("the database %@ cannot be used: %@", getDatabaseFullPath(),
                       error ? std::error_code(error, std::generic_category()).message()
                             : std::string(sqlite3_errstr(rc)));
    } else {
        return;
    }
    {
        std::lock_guard lock(troubleMutex_);
        if (trouble_) return;
        trouble_ = trouble;
    }
    log(os::format("Database: %@; what this run scores is not stored.", trouble.reason));
}

void DBHelper::noteRefused(const std::string& why) {
    Trouble trouble{Trouble::Kind::System,
                    os::format("the database %@ cannot be used: %@", getDatabaseFullPath(), why)};
    {
        std::lock_guard lock(troubleMutex_);
        if (trouble_) return;
        trouble_ = trouble;
    }
    log(os::format("Database: %@; what this run scores is not stored.", trouble.reason));
}

std::optional<DBHelper::Trouble> DBHelper::trouble() const {
    std::lock_guard lock(troubleMutex_);
    return trouble_;
}

DBHelper::~DBHelper() {
    closeDatabase();
}

void DBHelper::closeDatabase() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (database_) {
        // Statements still held by callers keep the connection alive until they are finalised.
        sqlite3_close_v2(database_);
        database_ = nullptr;
    }
}

sqlite3* DBHelper::database() const {
    std::lock_guard lock(mutex_);
    return database_;
}

bool DBHelper::isOpen() const {
    return database() != nullptr;
}

DBStatement DBHelper::prepare(const std::string& sql, const std::vector<SQLValue>* parameters,
                              const char* echoFormat) {
    if (sql.empty()) return {};
    auto& settings = CustomSetting::sharedInstance();
    if (settings.isAdministrator() && settings.isMonitoringDatabase())
        CustomSetting::showInfoOnMonitorWithType_format(3, echoFormat, sql);
    std::lock_guard lock(mutex_);
    if (!database_) return {};
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(database_, sql.c_str(), -1, &raw, nullptr);
        rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        noteFailure(rc, database_);
        return {};
    }
    DBStatement statement(raw, this);
    if (parameters && !bindAll(raw, *parameters)) return {};
    return statement;
}

DBStatement DBHelper::rawQuery(const std::string& sql) {
    return prepare(sql, nullptr, "Raw query: %@");
}

DBStatement DBHelper::rawQuery(const std::string& sql, const std::vector<SQLValue>& parameters) {
    return prepare(sql, &parameters, "Raw query: %@");
}

std::vector<std::pair<std::string, int64_t>> DBHelper::dayValuesOfMonth(const std::string& sql,
                                                                        int month, int year) {
    std::vector<std::pair<std::string, int64_t>> days;
    DBStatement statement = rawQuery(sql, {os::format("%04d%02d", year, month)});
    while (statement.next())
        if (const auto day = statement.columnText(0))
            days.emplace_back(*day, statement.columnInt(1));
    return days;
}

bool DBHelper::exeSQL(const std::string& sql) {
    DBStatement statement = prepare(sql, nullptr, "Execute SQL: %@");
    if (!statement) return false;
    const int rc = statement.step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool DBHelper::exeSQL(const std::string& sql, const std::vector<SQLValue>& parameters) {
    DBStatement statement = prepare(sql, &parameters, "Execute SQL: %@");
    if (!statement) return false;
    const int rc = statement.step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

int64_t DBHelper::changes() const {
    std::lock_guard lock(mutex_);
    return database_ ? sqlite3_changes64(database_) : 0;
}

bool DBHelper::executeQuietly(const char* sql) {
    std::lock_guard lock(mutex_);
    if (!database_) return false;
    const int rc = sqlite3_exec(database_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) noteFailure(sqlite3_extended_errcode(database_), database_);
    return rc == SQLITE_OK;
}

bool DBHelper::inTransaction() const {
    std::lock_guard lock(mutex_);
    return database_ && !sqlite3_get_autocommit(database_);
}

// --- DBTransaction ---

DBTransaction::DBTransaction() : DBTransaction(DBHelper::getInstance()) {}

DBTransaction::DBTransaction(DBHelper& db) : db_(db), nested_(db.inTransaction()) {
    // IMMEDIATE takes the write lock now, so the step cannot fail half way for want of it.
    active_ = db_.executeQuietly(nested_ ? "SAVEPOINT kv_step" : "BEGIN IMMEDIATE");
}

DBTransaction::~DBTransaction() {
    if (active_) rollback();
}

bool DBTransaction::commit() {
    if (!active_) return false;
    if (nested_ ? db_.executeQuietly("RELEASE kv_step") : db_.executeQuietly("COMMIT")) {
        active_ = false;
        return true;
    }
    rollback();
    return false;
}

void DBTransaction::rollback() {
    active_ = false;
    if (nested_) {
        db_.executeQuietly("ROLLBACK TO kv_step");
        db_.executeQuietly("RELEASE kv_step");
    } else if (db_.inTransaction()) {
        // SQLite may have rolled back already (a full disk, an I/O error).
        db_.executeQuietly("ROLLBACK");
    }
}

void DBHelper::writeSQLToLog(const std::string& sql) {
    const auto c = os::Calendar::components(os::Clock::shared().now());
    os::file::append(sqlLogPath(),
                     os::format("#%d/%02d/%02d %02d:%02d:%02d - %@\n", c.year, c.month, c.day,
                                c.hour, c.minute, c.second, os::redactSecrets(sql)));
}

void DBHelper::printSQLLog() {
    // The newest statements.
    constexpr size_t kSQLLogLimit = 1024 * 1024;
    if (auto text = os::file::read(sqlLogPath(), kSQLLogLimit, os::file::Oversize::KeepEnd))
        os::SystemLog::shared().write("SQL Log:\n" + *text);
}

void DBHelper::cleanSQLLog() {
    const std::string path = sqlLogPath();
    if (os::file::exists(path)) os::file::remove(path);
}
