/*
 * Hands benchmark results on: single scores to CustomSetting as phone info, and kpi/value pairs to
 * CustomAPI beside the open UUID, as a list with one object per pair, so order and repeated kpis
 * are kept.
 */
#include "framework/benchmarks/BenchmarkRecord.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Value.h"
#include "server/CustomAPI.h"

void BenchmarkRecord::store(const std::string& key, const std::string& value) {
    CustomSetting::setPhoneInfo(key, value);
}

void BenchmarkRecord::store(const std::string& key, int64_t value) {
    CustomSetting::setPhoneInfo(key, value);
}

void BenchmarkRecord::post(const std::vector<std::pair<std::string, std::string>>& perfs) {
    os::Value list = os::Value::array();
    for (const auto& [kpi, value] : perfs) list.push_back({{"kpi", kpi}, {"value", value}});
    CustomAPI::postCheckupPerf_toMethod_target(
        {{"uuid", CustomUtil::getOpenUUID()}, {"perfs", std::move(list)}});
}
