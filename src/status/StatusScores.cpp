/*
 * Turns stored settings values into integer scores by key.
 */
#include "status/StatusScores.h"

#include "core/CustomSetting.h"
#include "os/Value.h"

namespace status {

std::map<std::string, int> storedScores(const std::vector<std::string>& keys) {
    std::map<std::string, int> scores;
    // Seeding each key first keeps an entry for those the settings return nothing for.
    for (const auto& key : keys) scores[key] = -1;
    for (const auto& [key, value] : CustomSetting::phoneInfoValues(keys))
        scores[key] = static_cast<int>(os::intValueOf(value));
    return scores;
}

}  // namespace status
