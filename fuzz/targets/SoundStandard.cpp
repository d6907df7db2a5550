// The strict audio test's loudness standard, which the server's configuration may replace: the
// key each tone uses and the entry of every play the standard names, as the strict operator
// reads them.
#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "framework/operators/SoundProStandard.h"
#include "os/Value.h"

namespace kvfuzz {

namespace {

// Reads path[0] to path[4] with no bounds check, so a caller must pass at least five keys; both
// callers here pass exactly five. A play the standard doesn't hold passes untested.
void checkEntry(const os::Value& standard, const std::vector<std::string>& path) {
    const auto entry =
        SoundProStandard::entry(standard, path[0], path[1], path[2], path[3], path[4]);
    if (!entry) return;
    check(std::isfinite(entry->mean) && std::isfinite(entry->sd), "an entry's numbers are finite");
    // The size limit keeps lround's result within an int, and a negative deviation is left out.
    // The mean is rounded on both sides so that the two agree: 61.4 is tested as 61 against a band
    // centred on 61, not on 61.4.
    if (entry->sd >= 0 && std::fabs(entry->mean) < 1e6f)
        check(SoundProStandard::withinStandard(
                  static_cast<int>(std::lround(entry->mean)),
                  SoundProStandard::Entry{std::round(entry->mean), entry->sd}),
              "the mean lies within its own band");
}

// Every path of five keys the standard holds.
void walk(const os::Value& standard, const os::Value& node, std::vector<std::string>& path) {
    // The fifth key ends the descent whatever lies below it, so the recursion stays shallow
    // however deeply the input nests. A branch that runs out of objects sooner is dropped
    // unchecked.
    if (path.size() == 5) {
        checkEntry(standard, path);
        return;
    }
    if (!node.is_object()) return;
    for (const auto& [key, child] : node.items()) {
        // One vector serves the whole recursion. Each push is undone after its child returns, so
        // path always holds the keys from the root to the current node.
        path.push_back(key);
        walk(standard, child, path);
        path.pop_back();
    }
}

}  // namespace

int soundStandard(const uint8_t* data, size_t size) {
    const os::Value standard = os::parseJSON(textOf(data, size));
    if (standard.is_discarded()) return 0;
    const std::vector<int> tones = {300, 2000, 8000, 12000};
    const auto keys = SoundProStandard::keysForTones(standard, tones);
    check(keys.size() == tones.size(), "one key per tone");
    for (size_t i = 0; i < keys.size(); ++i) {
        // An empty object counts as having no keys, as does an array or a number; every tone must
        // then get "0".
        const bool hasKeys = standard.is_object() && !standard.empty();
        check(hasKeys ? standard.contains(keys[i]) : keys[i] == "0",
              "a tone's key is one of the standard's, or 0 without any");
        if (standard.is_object() && standard.contains(std::to_string(tones[i])))
            check(keys[i] == std::to_string(tones[i]), "a tone the standard has uses its own key");
        // These plays are asked for whether or not the standard names them, which also exercises
        // lookups that miss.
        for (const char* volume : {"0.2", "0.5", "1.0"})
            checkEntry(standard, {keys[i], "bottommic", "speaker", "Dual", volume});
    }
    std::vector<std::string> path;
    // Starts at the root with an empty path and so also reaches entries under keys that none of
    // the four tones picked.
    walk(standard, standard, path);
    return 0;
}

}  // namespace kvfuzz
