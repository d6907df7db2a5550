#include "status/StatusScores.h"

#include "core/DBHelper.h"
#include "os/Value.h"

namespace status {

std::map<std::string, int> storedScores(const std::vector<std::string>& keys) {
    std::map<std::string, int> scores;
    std::string marks;
    std::vector<SQLValue> values;
    for (const auto& key : keys) {
        scores[key] = -1;
        marks += marks.empty() ? "?" : ", ?";
        values.emplace_back(key);
    }
    DBStatement rows = DBHelper::getInstance().rawQuery(
        "SELECT key, value FROM phone_info WHERE key IN (" + marks + ") AND value!=''", values);
    while (rows.next()) {
        const std::string key = rows.columnText(0).value_or("");
        if (scores.contains(key))
            scores[key] = static_cast<int>(os::intValueOf(rows.columnText(1).value_or("")));
    }
    rows.finalize();
    return scores;
}

}  // namespace status
