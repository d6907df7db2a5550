// The battery recorder's tables: a sample a row in charge_history, each local day's charging in
// charge_usage.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DBHelper.h"
#include "os/Format.h"

// The time is stored as local "YYYY-MM-DD HH:MM:SS" text. lastChargeLevel compares it as text, so
// its bounds must be local times written the same way.
void DBHelper::addChargeSample(int level, const std::string& status) {
    exeSQL(
        "INSERT INTO charge_history VALUES (NULL, datetime(CURRENT_TIMESTAMP,'localtime'), ?, "
        "?, '0')",
        {os::format("%d", level), status});
}

std::optional<int64_t> DBHelper::lastChargeLevel(const std::string& from,
                                                 const std::string& bound) {
    // Newest here means the highest id, not the latest time, so the order of the samples' ids
    // decides even if the clock was set back between them.
    DBStatement statement = rawQuery(
        "SELECT lv FROM charge_history WHERE time >= ? AND time < ? AND lv > 0 ORDER BY id DESC "
        "LIMIT 1",
        {from, bound});
    if (!statement.next()) return std::nullopt;
    return statement.columnInt(0);
}

void DBHelper::addChargeUsage(const std::string& today, int64_t points) {
    DBStatement existing = rawQuery("SELECT usage FROM charge_usage WHERE date = ?", {today});
    const bool found = existing.next();
    // A statement stopped on a row keeps its read open; finalising it ends that read before the
    // write below.
    existing.finalize();
    // The addition is done in SQL: a row at 12 given 5 points becomes 17, while a day without a
    // row starts at the points given.
    if (found)
        exeSQL("UPDATE charge_usage SET usage=usage+? WHERE date=?", {points, today});
    else
        exeSQL("INSERT INTO charge_usage VALUES (NULL, date('now', 'localtime'), ?)", {points});
}

int64_t DBHelper::chargeTotalUsage() {
    DBStatement statement = rawQuery("SELECT SUM(usage) FROM charge_usage");
    // SUM over an empty table still returns one row, holding NULL, so the null check is what gives
    // 0 there.
    if (!statement.next() || statement.columnIsNull(0)) return 0;
    return statement.columnInt(0);
}

std::vector<std::pair<std::string, int64_t>> DBHelper::chargeUsageOfMonth(int month, int year) {
    return dayValuesOfMonth(
        "SELECT strftime('%d', date), usage FROM charge_usage WHERE strftime('%Y%m', date) = ?",
        month, year);
}
