#include "core/DBHelper.h"

#include <sqlite3.h>

#include <filesystem>

#include "core/CustomSetting.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/SqliteClock.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

// --- DBStatement ---

DBStatement::~DBStatement() {
    finalize();
}

DBStatement::DBStatement(DBStatement&& other) noexcept : statement_(other.statement_) {
    other.statement_ = nullptr;
}

DBStatement& DBStatement::operator=(DBStatement&& other) noexcept {
    if (this != &other) {
        finalize();
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

int DBStatement::step() {
    return statement_ ? sqlite3_step(statement_) : SQLITE_DONE;
}

bool DBStatement::next() {
    return step() == SQLITE_ROW;
}

int64_t DBStatement::columnInt(int column) const {
    return statement_ ? sqlite3_column_int64(statement_, column) : 0;
}

double DBStatement::columnDouble(int column) const {
    return statement_ ? sqlite3_column_double(statement_, column) : 0;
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

}  // namespace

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
    fs::create_directories(working.parent_path(), ec);
    // A log or journal left by an earlier file would be replayed into the fresh copy.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::remove(working.string() + suffix, ec);
    fs::remove(partial, ec);
    if (!fs::copy_file(*shipped, partial, fs::copy_options::overwrite_existing, ec)) {
        os::SystemLog::shared().write("Copying the database failed: " + ec.message());
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, working, ec);
    if (ec) {
        os::SystemLog::shared().write("Copying the database failed: " + ec.message());
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

void DBHelper::openDatabase() {
    std::lock_guard lock(mutex_);
    if (database_ || closed_) return;
    copyDatabaseIfNeeded();
    os::installSqliteClock();
    // Opened without the create flag: a missing working file is not replaced by an empty database,
    // so the next launch copies the shipped file again.
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(getDatabaseFullPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        os::SystemLog::shared().write(
            os::format("Opening the database failed: %@", sqlite3_errstr(rc)));
        sqlite3_close(db);
        return;
    }
    // Write-ahead log: a commit appends its pages to the log with one sync, where the rollback
    // journal took several. The mode is kept in the file; any SQLite since 3.7 opens it.
    if (!queryText(db, "PRAGMA journal_mode=WAL").starts_with("wal"))
        os::SystemLog::shared().write("The database stays in rollback-journal mode.");
    // Each commit is synced, so a score written survives a power cut, not only a crash.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_commit_hook(
        db,
        [](void* helper) {
            static_cast<DBHelper*>(helper)->commits_.fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        this);
    database_ = db;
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
    if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    DBStatement statement(raw);
    if (parameters && !bindAll(raw, *parameters)) return {};
    return statement;
}

DBStatement DBHelper::rawQuery(const std::string& sql) {
    return prepare(sql, nullptr, "Raw query: %@");
}

DBStatement DBHelper::rawQuery(const std::string& sql, const std::vector<SQLValue>& parameters) {
    return prepare(sql, &parameters, "Raw query: %@");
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
    return database_ && sqlite3_exec(database_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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
    os::file::append(sqlLogPath(), os::format("#%d/%02d/%02d %02d:%02d:%02d - %@\n", c.year,
                                              c.month, c.day, c.hour, c.minute, c.second, sql));
}

void DBHelper::printSQLLog() {
    if (auto text = os::file::read(sqlLogPath()))
        os::SystemLog::shared().write("SQL Log:\n" + *text);
}

void DBHelper::cleanSQLLog() {
    const std::string path = sqlLogPath();
    if (os::file::exists(path)) os::file::remove(path);
}
