// The newest date the database holds, read before a launch opens it.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/DBHelper.h"

namespace {

// Each dated column, as seconds since 1970: the local dates ('localtime', written in the device's
// zone) taken back to UTC; the settings' times as they are (UTC text, or seconds since 1970).
// The newest at or before the bound (?1), and the newest after it.
constexpr const char* kNewestDate =
    R"(SELECT max(CASE WHEN t <= ?1 THEN t END), max(CASE WHEN t > ?1 THEN t END) FROM (
    SELECT CAST(strftime('%s', date, 'utc') AS INTEGER) AS t FROM checkup
    UNION ALL SELECT CAST(strftime('%s', time, 'utc') AS INTEGER) FROM charge_history
    UNION ALL SELECT CAST(strftime('%s', DATE, 'utc') AS INTEGER) FROM push_history
    UNION ALL SELECT CAST(strftime('%s', date, 'utc') AS INTEGER) FROM network_usage
    UNION ALL SELECT CAST(strftime('%s', date, 'utc') AS INTEGER) FROM charge_usage
    UNION ALL SELECT CASE WHEN CAST(value AS TEXT) GLOB '*[^0-9]*'
                          THEN CAST(strftime('%s', value) AS INTEGER)
                          ELSE CAST(value AS INTEGER) END
        FROM app_config WHERE key GLOB '*_TIMESTAMP'))";

}  // namespace

DBHelper::StoredDates DBHelper::newestStoredDate(const std::filesystem::path& file, double latest) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return {};
    sqlite3* raw = nullptr;
    // Read only, never waiting: a file another program holds, or one that is damaged, gives none
    // (the launch then says what is wrong with it).
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) return {};
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), kNewestDate, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> held(statement, &sqlite3_finalize);
    if (sqlite3_bind_double(statement, 1, latest) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW)
        return {};
    const auto date = [statement](int column) -> std::optional<std::int64_t> {
        if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return std::nullopt;
        return sqlite3_column_int64(statement, column);
    };
    return {date(0), date(1)};
}
