// The traffic recorder's tables: the daily rows of network_usage and the quota alarms raised in
// push_history.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DBHelper.h"
#include "os/Format.h"

namespace {

// The first column of the statement's first row; `fallback` without a row or for a null value.
int64_t firstIntegerOf(DBStatement statement, int64_t fallback) {
    // Both tests are needed: a plain SELECT without a match gives no row, while SUM without a
    // match gives one row holding NULL.
    if (!statement.next() || statement.columnIsNull(0)) return fallback;
    return statement.columnInt(0);
}

}  // namespace

void DBHelper::addTodayNetworkUsageRows() {
    // A day that already has a row is left alone, so repeated calls neither duplicate the rows nor
    // reset what was counted.
    if (firstIntegerOf(
            rawQuery("SELECT COUNT() FROM network_usage WHERE date=date('now', 'localtime')", {}),
            0) != 0)
        return;
    exeSQL("INSERT INTO network_usage VALUES (NULL, date('now', 'localtime'), 'WIFI' ,0 , 0)");
    exeSQL("INSERT INTO network_usage VALUES (NULL, date('now', 'localtime'), 'CELLULAR' ,0 , 0)");
}

void DBHelper::addTodayNetworkUsage(int64_t wifiSent, int64_t wifiReceived, int64_t cellularSent,
                                    int64_t cellularReceived) {
    // These are updates only: without today's rows they change nothing and the amounts are not
    // counted, so addTodayNetworkUsageRows has to have run for the current day.
    exeSQL(
        "UPDATE network_usage SET upload=upload+?, download=download+? WHERE date=date('now', "
        "'localtime') AND type='WIFI'",
        {wifiSent, wifiReceived});
    exeSQL(
        "UPDATE network_usage SET upload=upload+?, download=download+? WHERE date=date('now', "
        "'localtime') AND type='CELLULAR'",
        {cellularSent, cellularReceived});
}

int64_t DBHelper::networkUsageBetween(const std::string& from, const std::string& to,
                                      const std::optional<std::string>& type) {
    // Dates compare as text, which follows the calendar because "YYYY-MM-DD" is zero-padded. With
    // from 2024-03-31 and to 2024-04-30, the sum covers 1 to 30 April.
    if (type)
        return firstIntegerOf(
            rawQuery("SELECT SUM(UPLOAD+DOWNLOAD) FROM network_usage WHERE type=? AND date > ? "
                     "AND date <= ?",
                     {*type, from, to}),
            0);
    return firstIntegerOf(
        rawQuery("SELECT SUM(UPLOAD+DOWNLOAD) FROM network_usage WHERE date > ? AND date <= ?",
                 {from, to}),
        0);
}

int64_t DBHelper::cellularUsageOn(const std::string& day) {
    return firstIntegerOf(
        rawQuery("SELECT upload+download FROM network_usage WHERE date=? AND type='CELLULAR'",
                 {day}),
        0);
}

std::vector<std::pair<std::string, int64_t>> DBHelper::cellularUsageOfMonth(int month, int year) {
    // The bound month is matched against the date's year and month: for March 2024, "202403"
    // selects 2024-03-07, which comes back as day "07".
    return dayValuesOfMonth(
        "SELECT strftime('%d', date), upload+download FROM network_usage WHERE type='CELLULAR' AND "
        "strftime('%Y%m', date) = ? ORDER BY date ASC",
        month, year);
}

bool DBHelper::hasNetworkAlarm(const std::string& level, const std::string& from,
                               const std::string& to) {
    // DATE holds a time as well, so it is cut to its first ten characters. Uncut, "2024-03-31
    // 09:15:00" sorts after "2024-03-31": alarms of the from day would be counted and those of the
    // to day missed.
    return firstIntegerOf(rawQuery("SELECT COUNT(*) FROM push_history WHERE type=? AND "
                                   "substr(DATE, 1, 10) > ? AND substr(DATE, 1, 10) <= ?",
                                   {level, from, to}),
                          0) > 0;
}

void DBHelper::forgetNetworkAlarms(const std::string& from, const std::string& to) {
    // The pattern covers the 80, 90 and 100 levels at once. The day bounds are the same as in
    // hasNetworkAlarm, so once the rows are deleted that check finds none of these levels for the
    // same period.
    exeSQL(
        "DELETE FROM push_history WHERE type LIKE 'NETUSAGE_MONTH_%' AND substr(DATE, 1, 10) "
        "> ? AND substr(DATE, 1, 10) <= ?",
        {from, to});
}

void DBHelper::addNetworkAlarm(const std::string& level, int64_t usage, int64_t quota) {
    // The level goes into the column that hasNetworkAlarm matches as type, and the local time
    // keeps its day comparable with local date bounds. The casts match "%lld" on platforms where
    // int64_t is not long long.
    exeSQL("INSERT INTO push_history VALUES (null, datetime('now', 'localtime'), ?, ?, ?)",
           {level, os::format("%lld", static_cast<long long>(usage)),
            os::format("%lld", static_cast<long long>(quota))});
}
