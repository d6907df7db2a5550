/*
 * Saves benchmark results locally in the phone_info table and posts them to the server as a list
 * of kpi and value pairs under the device's UUID.
 */
#include "hwtests/benchmarks/BenchmarkRecord.h"

#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "os/Value.h"
#include "server/CustomAPI.h"

void BenchmarkRecord::store(const std::string& key, const std::string& value) {
    // UPDATE changes existing rows only, so a key without a row stores nothing.
    DBHelper::getInstance().exeSQL("UPDATE phone_info SET value=? WHERE key=?", {value, key});
}

void BenchmarkRecord::store(const std::string& key, int64_t value) {
    DBHelper::getInstance().exeSQL("UPDATE phone_info SET value=? WHERE key=?", {value, key});
}

void BenchmarkRecord::post(const std::vector<std::pair<std::string, std::string>>& perfs) {
    os::Value list = os::Value::array();
    for (const auto& [kpi, value] : perfs) list.push_back({{"kpi", kpi}, {"value", value}});
    CustomAPI::postCheckupPerf_toMethod_target(
        {{"uuid", CustomUtil::getOpenUUID()}, {"perfs", std::move(list)}});
}
