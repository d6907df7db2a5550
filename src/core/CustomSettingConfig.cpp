// The key rows of app_config that the app updates after the launch: launch, termination and
// background-fetch times, the rating answer, the last push message shown, the cellular plan and
// the traffic recorder's totals and last reading.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "os/Format.h"
#include "os/Value.h"

namespace {

// Where the traffic recorder keeps each interface's counters of its last reading, beside the sums.
constexpr const char* kInterfaceRecordKey = "NETWORK_INTERFACE_LAST_VALUES";

// The order is Wi-Fi upload, Wi-Fi download, cellular upload, cellular download. The index into
// this array is also the index into the counters of a reading, so reordering one without the other
// would swap the stored values.
constexpr std::array<const char*, 4> kLastCounterKeys = {
    "NETWORK_WIFI_UPLOAD_LAST_VALUE", "NETWORK_WIFI_DOWNLOAD_LAST_VALUE",
    "NETWORK_CELLULAR_UPLOAD_LAST_VALUE", "NETWORK_CELLULAR_DOWNLOAD_LAST_VALUE"};
// Same order as the last counters; addNetworkTotals pairs these keys with its argument by index.
constexpr std::array<const char*, 4> kTotalKeys = {
    "NETWORK_WIFI_UPLOAD_USAGE", "NETWORK_WIFI_DOWNLOAD_USAGE", "NETWORK_CELLULAR_UPLOAD_USAGE",
    "NETWORK_CELLULAR_DOWNLOAD_USAGE"};

// The integer value of a key row; `fallback` without the row or for a null value.
int64_t configIntegerOf(const std::string& key, int64_t fallback) {
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT value FROM app_config WHERE key=?", {key});
    // An empty text is not null, so such a row is converted by the next line and does not take the
    // fallback.
    if (!statement.next() || statement.columnIsNull(0)) return fallback;
    return statement.columnInt(0);
}

// Changes an existing row and adds none: for a key without a row the statement succeeds and stores
// nothing. That is why storeNetworkReading first looks whether its interface row exists.
void setConfigValueOf(const std::string& key, const SQLValue& value) {
    DBHelper::getInstance().exeSQL("UPDATE app_config SET value=? WHERE key=?", {value, key});
}

}  // namespace

// --- Times ---

void CustomSetting::storeLaunchTime() {
    // SQLite writes CURRENT_TIMESTAMP as UTC text of the form YYYY-MM-DD HH:MM:SS, so this row and
    // the termination row are not numbers of seconds.
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=CURRENT_TIMESTAMP WHERE key='APP_LAST_LAUNCH_TIMESTAMP'");
}

void CustomSetting::storeTerminationTime() {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=CURRENT_TIMESTAMP WHERE key='APP_LAST_TERMINATION_TIMESTAMP'");
}

void CustomSetting::storeBackgroundFetchTime(double secondsSince1970) {
    // Unlike the launch and termination rows, this one holds seconds since 1970, rounded to a
    // whole number: 1700000000.6 is stored as 1700000001.
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET VALUE=? WHERE KEY='APP_LAST_BACKFETCH_TIMESTAMP'",
        {os::format("%.0f", secondsSince1970)});
}

// --- Rating and push messages ---

void CustomSetting::storeRatingState(int64_t state) {
    // SQLite ignores the case of table and column names, so this is the same app_config table; the
    // key inside the quotes must match exactly. updateDatabase sets this row back to 0 when the
    // version changes.
    DBHelper::getInstance().exeSQL("UPDATE APP_CONFIG SET VALUE=? WHERE KEY='APP_ISRATED'",
                                   {state});
}

// Has three outcomes: nullopt when the row was missing, a null value when the row holds null, and
// otherwise the stored text. A missing row is created with 0 on the way, so nullopt is given once
// and the next call finds the row.
std::optional<os::Value> CustomSetting::pushMessageID() {
    auto& db = DBHelper::getInstance();
    DBStatement statement =
        db.rawQuery("SELECT value FROM app_config WHERE key='APP_PUSH_MESSAGE_ID'");
    if (statement.next()) {
        // As text: SQLite would turn a damaged value into the nearest 64-bit number.
        const auto text = statement.columnText(0);
        return text ? os::Value(*text) : os::Value();
    }
    // The read is ended before the insert writes to the same table.
    statement.finalize();
    // Without a column list the insert depends on app_config having exactly three columns, with
    // the key second and the value third.
    db.exeSQL("INSERT INTO app_config VALUES (NULL, 'APP_PUSH_MESSAGE_ID', 0)");
    return std::nullopt;
}

// An update alone, so the row must exist already; where it does not, a call of pushMessageID has
// to come first to create it.
void CustomSetting::storePushMessageID(int64_t id) {
    // The stored text stays the id as decimal text; the id itself is bound.
    DBHelper::getInstance().exeSQL("UPDATE app_config SET value=? WHERE key='APP_PUSH_MESSAGE_ID'",
                                   {os::format("%lld", static_cast<long long>(id))});
}

// --- The cellular plan ---

bool CustomSetting::isCellularSetupReminderShown() {
    // The condition drops empty values, and null ones too, because a comparison with null is not
    // true in SQL. Both then count as not shown, like a missing row.
    DBStatement shown = DBHelper::getInstance().rawQuery(
        "SELECT value FROM app_config WHERE key='NETWORK_CELLULAR_SETUP_REMIDER_ISSHOWED' AND "
        "value!=''");
    return shown.next() && os::intValueOf(shown.columnText(0).value_or("0")) != 0;
}

void CustomSetting::setCellularSetupReminderShown() {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=1 WHERE key='NETWORK_CELLULAR_SETUP_REMIDER_ISSHOWED'");
}

int64_t CustomSetting::cellularMonthQuota() {
    return configIntegerOf("NETWORK_CELLULAR_MONTH_QUOTA", 0);
}

void CustomSetting::setCellularMonthQuota(int64_t megabytes) {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_MONTH_QUOTA'", {megabytes});
}

int64_t CustomSetting::cellularMonthPayday() {
    // The fallback is 1, not 0 as for the quota, because days of a month start at 1.
    return configIntegerOf("NETWORK_CELLULAR_MONTH_PAYDAY", 1);
}

void CustomSetting::setCellularMonthPayday(int64_t day) {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_MONTH_PAYDAY'", {day});
}

bool CustomSetting::isCellularMonthAlertOn() {
    // Anything above 0 means on; a missing row, null, 0 or a negative number means off.
    return configIntegerOf("NETWORK_CELLULAR_MONTH_ALERT", 0) > 0;
}

void CustomSetting::setCellularMonthAlert(bool on) {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_MONTH_ALERT'",
        {int64_t{on ? 1 : 0}});
}

// --- The traffic recorder ---

CustomSetting::NetworkReading CustomSetting::lastNetworkReading() {
    NetworkReading reading;
    // Counters without a stored value read as 0, so a first reading starts from zeros.
    for (size_t i = 0; i < kLastCounterKeys.size(); ++i)
        reading.counters[i] = static_cast<uint64_t>(configIntegerOf(kLastCounterKeys[i], 0));
    reading.time = configIntegerOf("NETWORK_LAST_UPDATE_TIMESTAMP", 0);
    DBStatement statement = DBHelper::getInstance().rawQuery(
        "SELECT value FROM app_config WHERE key=?", {std::string(kInterfaceRecordKey)});
    // Before the first stored reading this row may not exist; the interfaces then keep the default
    // of the struct.
    if (statement.next()) reading.interfaces = statement.columnText(0).value_or("");
    return reading;
}

void CustomSetting::storeNetworkReading(const std::array<uint64_t, 4>& counters, double time,
                                        const std::string& interfaces) {
    auto& db = DBHelper::getInstance();
    // Rounded to whole seconds, since lastNetworkReading takes the time back as an integer.
    db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_LAST_UPDATE_TIMESTAMP'",
              {os::format("%.0f", time)});
    for (size_t i = 0; i < kLastCounterKeys.size(); ++i)
        setConfigValueOf(kLastCounterKeys[i],
                         os::format("%llu", static_cast<unsigned long long>(counters[i])));
    // A row of this version's own: made on the first reading.
    DBStatement existing = db.rawQuery("SELECT COUNT(*) FROM app_config WHERE key=?",
                                       {std::string(kInterfaceRecordKey)});
    // COUNT gives one row even when nothing matches, so it is the number that decides, not the
    // presence of a row.
    const bool exists = existing.next() && !existing.columnIsNull(0) && existing.columnInt(0) > 0;
    existing.finalize();
    // An update would silently do nothing without the row, hence the insert the first time.
    if (exists)
        setConfigValueOf(kInterfaceRecordKey, interfaces);
    else
        db.exeSQL("INSERT INTO app_config (key, value) VALUES (?, ?)",
                  {std::string(kInterfaceRecordKey), interfaces});
}

void CustomSetting::addNetworkTotals(const std::array<int64_t, 4>& kilobytes) {
    // The amounts are increments, and SQLite does the addition: 1200 stored plus 300 gives 1500. A
    // null total stays null whatever is added, so the rows must hold a number first, as
    // initializeDatabase and resetCellularTotals ensure by writing 0.
    for (size_t i = 0; i < kTotalKeys.size(); ++i)
        DBHelper::getInstance().exeSQL("UPDATE app_config SET value=value+? WHERE key=?",
                                       {kilobytes[i], std::string(kTotalKeys[i])});
}

std::array<uint64_t, 2> CustomSetting::cellularTotals() {
    // Index 0 is upload and 1 is download; a missing row leaves its place at 0.
    std::array<uint64_t, 2> totals{};
    DBStatement statement = DBHelper::getInstance().rawQuery(
        "SELECT key, value FROM app_config WHERE key IN ('NETWORK_CELLULAR_UPLOAD_USAGE', "
        "'NETWORK_CELLULAR_DOWNLOAD_USAGE')");
    while (statement.next()) {
        const std::string key = statement.columnText(0).value_or("");
        // Negative values are raised to 0 before the cast, as -1 would otherwise become
        // 18446744073709551615.
        const auto value = static_cast<uint64_t>(std::max<int64_t>(0, statement.columnInt(1)));
        // The query sets no order, so each row is assigned by its key and not by its position.
        if (key == "NETWORK_CELLULAR_UPLOAD_USAGE") totals[0] = value;
        if (key == "NETWORK_CELLULAR_DOWNLOAD_USAGE") totals[1] = value;
    }
    return totals;
}

void CustomSetting::resetCellularTotals() {
    // Wi-Fi totals and the last counters keep their values, so the reading that lastNetworkReading
    // returns is not affected.
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value=0 WHERE key IN ('NETWORK_CELLULAR_UPLOAD_USAGE', "
        "'NETWORK_CELLULAR_DOWNLOAD_USAGE')");
}
