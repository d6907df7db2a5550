// The database at launch: first launch and version change, the device's facts in phone_info, and
// the device and performance records posted at launch; the readers of phone_info and mach_spec.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/MachSpec.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "os/Bundle.h"

namespace {

// The stored APP_VERSION; nullopt without its row.
std::optional<std::string> storedVersion() {
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT value FROM app_config WHERE key='APP_VERSION'");
    if (!statement.next()) return std::nullopt;
    // A null version becomes empty text, which stays distinct from nullopt for a missing row;
    // isAppOpenedForTheFirstTime treats the two alike.
    return statement.columnText(0).value_or("");
}

std::string bundleVersion() {
    return os::Bundle::main().shortVersion().value_or("");
}

// Updates an existing row. If APP_VERSION has no row, nothing is stored and the next launch still
// counts as the first.
void storeVersion() {
    DBHelper::getInstance().exeSQL("UPDATE app_config SET value=? WHERE key='APP_VERSION'",
                                   {bundleVersion()});
}

}  // namespace

bool CustomSetting::isAppOpenedForTheFirstTime() {
    auto version = storedVersion();
    // An empty version counts as a first launch too, so the row may exist beforehand as long as
    // its value is blank.
    return !version || version->empty();
}

bool CustomSetting::isDatabaseUpdated() {
    auto version = storedVersion();
    // Compares for difference, not for order: with 2.1 stored, a bundle of 2.0 counts as updated
    // as well. An empty stored version also differs from 2.0, so a caller that must tell a first
    // launch from an update has to ask isAppOpenedForTheFirstTime first.
    return version && *version != bundleVersion();
}

void CustomSetting::initializeDatabase() {
    showInfoOnMonitorWithType_info(4, "Initialize database.");
    auto& db = DBHelper::getInstance();
    // The reset dates, the zeroed totals and the version are committed together, so a stored
    // version implies that the rest was done.
    DBTransaction transaction(db);
    db.exeSQL(
        "UPDATE app_config SET value=CURRENT_TIMESTAMP WHERE key IN "
        "('NETWORK_WIFI_RESET_DATE', 'NETWORK_CELLULAR_RESET_DATE')");
    // Zeros are needed for the later sums: addNetworkTotals adds inside SQL, where null plus a
    // number stays null.
    db.exeSQL(
        "UPDATE app_config SET value=0 WHERE key IN ('NETWORK_WIFI_UPLOAD_USAGE', "
        "'NETWORK_WIFI_DOWNLOAD_USAGE', 'NETWORK_CELLULAR_UPLOAD_USAGE', "
        "'NETWORK_CELLULAR_DOWNLOAD_USAGE')");
    storeVersion();
    transaction.commit();
}

void CustomSetting::updateDatabase() {
    showInfoOnMonitorWithType_info(4, "Update database.");
    auto version = storedVersion();
    // Repeats the test of isDatabaseUpdated, so a call with an unchanged version or without a
    // version row changes nothing.
    if (!version || *version == bundleVersion()) return;
    DBTransaction transaction;
    updateMachSpec();
    DBHelper::getInstance().exeSQL("UPDATE app_config SET value=0 WHERE key IN ('APP_ISRATED')");
    // The version is what stops this work from being repeated at the next launch, so it is stored
    // in the same transaction as the changes it stands for.
    storeVersion();
    transaction.commit();
}

void CustomSetting::updateMachSpec() {
    catalogue::refillMachSpec();
}

void CustomSetting::getDeviceInfoToDatabase() {
    auto& device = hw::Device::current();
    const uint64_t diskSize = CustomUtil::getSpaceRawSize();
    const uint64_t diskFree = CustomUtil::getSpaceRawFreeSize();
    const std::string name = device.name();
    // A row without a value is skipped below and keeps its old content, while an empty string
    // would overwrite it. The shifts by 20 divide by 1,048,576 and drop the remainder:
    // 64,000,000,000 becomes 61035.
    const std::vector<std::pair<const char*, std::optional<std::string>>> rows = {
        {"NAME", name.empty() ? std::string("-") : name},
        {"UUID", CustomUtil::getOpenUUID()},
        // A board name that cannot be read leaves the row as it was.
        {"MODEL", CustomUtil::getModelName()},
        {"MACHINE", CustomUtil::getMachRawName()},
        {"NCPU", os::format("%lld", static_cast<long long>(CustomUtil::getNumOfCPU()))},
        {"DISK_SIZE", os::format("%llu", static_cast<unsigned long long>(diskSize >> 20))},
        {"DISK_FREE", os::format("%llu", static_cast<unsigned long long>(diskFree >> 20))},
        {"MEM_SIZE", os::format("%llu", static_cast<unsigned long long>(
                                            device.system().physicalMemory() >> 20))},
    };
    auto& db = DBHelper::getInstance();
    DBTransaction transaction(db);
    // These are updates, so a key that has no row in phone_info stays absent. One transaction
    // keeps the facts of a launch together.
    for (const auto& [key, value] : rows)
        if (value)
            db.exeSQL("UPDATE phone_info SET value=? WHERE key=?", {*value, std::string(key)});
    transaction.commit();
}

void CustomSetting::setPhoneInfo(const std::string& key, const std::string& value) {
    // Storing an empty value in effect hides the key: phoneInfoValues and advancedDeviceInfo both
    // filter out empty values.
    DBHelper::getInstance().exeSQL("UPDATE phone_info SET value=? WHERE key=?", {value, key});
}

void CustomSetting::setPhoneInfo(const std::string& key, int64_t value) {
    DBHelper::getInstance().exeSQL("UPDATE phone_info SET value=? WHERE key=?", {value, key});
}

// Returns the keys that have a value. One with no row, or with a null or empty value, is absent
// from the map, so callers must look it up and not assume it is there.
std::map<std::string, std::string> CustomSetting::phoneInfoValues(
    const std::vector<std::string>& keys) {
    std::map<std::string, std::string> values;
    // No keys means no placeholders, so the query is skipped.
    if (keys.empty()) return values;
    // One placeholder a key: the keys are bound, never spelled into the statement.
    std::string marks;
    std::vector<SQLValue> bound;
    for (const auto& key : keys) {
        // Three keys give "?, ?, ?"; the marks and the bound values must stay equal in number.
        marks += marks.empty() ? "?" : ", ?";
        bound.emplace_back(key);
    }
    DBStatement rows = DBHelper::getInstance().rawQuery(
        "SELECT key, value FROM phone_info WHERE key IN (" + marks + ") AND value!=''", bound);
    while (rows.next()) {
        const auto key = rows.columnText(0);
        const auto value = rows.columnText(1);
        if (key && value) values[*key] = *value;
    }
    return values;
}

// An unknown machine gives an empty list. The query sets no order, so callers should not rely on
// the sequence of rows; null columns become empty text.
std::vector<std::pair<std::string, std::string>> CustomSetting::machSpecRows(
    const std::string& mach) {
    std::vector<std::pair<std::string, std::string>> rows;
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT key, value FROM mach_spec WHERE mach=?", {mach});
    while (statement.next())
        rows.emplace_back(statement.columnText(0).value_or(""),
                          statement.columnText(1).value_or(""));
    return rows;
}

os::Value CustomSetting::advancedDeviceInfo() {
    // The map holds the defaults and also selects what is read: rows with other keys are ignored
    // below. Descriptive fields default to a dash, which is sent as it is, while scores default to
    // empty text, which leaves them out of the record.
    std::map<std::string, std::string> values = {{"MACHINE", "-"},         {"MODEL", "-"},
                                                 {"CASE_COLOR", "-"},      {"DISK_SIZE", "-"},
                                                 {"SIM_NAME", "-"},        {"CPU_MULTI_SCORE", ""},
                                                 {"CPU_SINGLE_SCORE", ""}, {"MEM_SCORE", ""},
                                                 {"DISK_WRITE_SCORE", ""}, {"DISK_READ_SCORE", ""}};
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT key, value FROM phone_info WHERE VALUE != ''");
    while (statement.next()) {
        auto key = statement.columnText(0);
        auto value = statement.columnText(1);
        if (!key || !value) continue;
        if (auto it = values.find(*key); it != values.end()) it->second = *value;
    }
    const std::string uuid = CustomUtil::getOpenUUID();
    os::Value device = os::Value::object();
    device["uuid"] = uuid;
    device["mach"] = values["MACHINE"];
    device["model"] = values["MODEL"];
    device["size"] = values["DISK_SIZE"];
    device["color"] = values["CASE_COLOR"];
    device["imei"] = "-";
    device["os"] = "iOS";
    device["osver"] = hw::Device::current().systemVersion();
    device["core"] = os::format("%lld", static_cast<long long>(CustomUtil::getNumOfCPU()));
    device["carrier"] = values["SIM_NAME"];
    device["extra"] = CustomUtil::getExtraInfo();

    os::Value perfs = os::Value::array();
    // Each pair joins the name used in the posted record to the phone_info key that holds the
    // score.
    const std::pair<const char*, const char*> kpis[] = {{"CPU_MULTI", "CPU_MULTI_SCORE"},
                                                        {"CPU_SINGLE", "CPU_SINGLE_SCORE"},
                                                        {"Memory", "MEM_SCORE"},
                                                        {"HDD_READ", "DISK_READ_SCORE"},
                                                        {"HDD_WRITE", "DISK_WRITE_SCORE"}};
    for (const auto& [kpi, key] : kpis) {
        const std::string& value = values[key];
        // A score that was not measured is left out rather than sent as blank.
        if (value.empty()) continue;
        os::Value item = os::Value::object();
        item["kpi"] = kpi;
        item["value"] = value;
        perfs.push_back(std::move(item));
    }
    os::Value performance = os::Value::object();
    // The same uuid stands in both records and ties the scores to the device.
    performance["uuid"] = uuid;
    performance["perfs"] = std::move(perfs);
    // The device record comes first and the performance record second; the latter is present even
    // when its list of scores is empty.
    return os::Value::array({std::move(device), std::move(performance)});
}
