/*
 * Reads loudness entries out of a nested value and compares a measured decibel with them. The
 * shape is checked before each step down, so malformed data ends in an empty result rather than an
 * error. The keys that keysForTones gives serve as the frequency key of entry, and what entry
 * finds is what withinStandard takes; isStandard searches a whole value for at least one leaf that
 * entry would accept.
 */
#include "framework/operators/SoundProStandard.h"

#include <cmath>
#include <limits>

std::vector<std::string> SoundProStandard::keysForTones(const os::Value& standard,
                                                        const std::vector<int>& tones) {
    std::vector<std::string> keys;
    // Each tone adds exactly one key, so the result lines up with the tones by index, and two
    // tones may share a key.
    for (int tone : tones) {
        const std::string own = std::to_string(tone);
        if (standard.is_object() && standard.contains(own)) {
            keys.push_back(own);
            continue;
        }
        std::string nearest = "0";
        double best = std::numeric_limits<double>::infinity();
        if (standard.is_object()) {
            for (const auto& [key, value] : standard.items()) {
                // Computed in double: a key's integer value may be anywhere in 64 bits.
                const double distance =
                    std::fabs(static_cast<double>(os::intValueOf(key)) - static_cast<double>(tone));
                // With keys 500 and 1000, tone 700 is 200 from the first and 300 from the second,
                // so it takes 500.
                if (distance < best) {
                    best = distance;
                    nearest = key;
                }
            }
        }
        keys.push_back(nearest);
    }
    return keys;
}

std::optional<SoundProStandard::Entry> SoundProStandard::entry(
    const os::Value& standard, const std::string& frequencyKey, const std::string& microphone,
    const std::string& soundSource, const std::string& channel, const std::string& volume) {
    // The pointer moves down one level per key without copying the tree. Each node must be proved
    // an object before find is called on it.
    const os::Value* node = &standard;
    for (const std::string* key : {&frequencyKey, &microphone, &soundSource, &channel, &volume}) {
        if (!node->is_object()) return std::nullopt;
        auto it = node->find(*key);
        if (it == node->end()) return std::nullopt;
        node = &*it;
    }
    if (!node->is_object()) return std::nullopt;
    auto mean = node->find("MEAN");
    auto sd = node->find("SD");
    if (mean == node->end() || sd == node->end() || !mean->is_number() || !sd->is_number())
        return std::nullopt;
    const Entry found{mean->get<float>(), sd->get<float>()};
    // A value past single precision would make a band that everything or nothing passes.
    if (!std::isfinite(found.mean) || !std::isfinite(found.sd)) return std::nullopt;
    return found;
}

namespace {

// Levels between the top and an entry: frequency, microphone, sound source, channel, volume.
constexpr int kLevels = 5;

// The level counts the keys passed so far: the top is 0 and an entry sits at 5. MEAN and SD at a
// shallower depth are therefore not taken for an entry, and the search goes no deeper than 5.
bool holdsEntry(const os::Value& node, int level) {
    if (!node.is_object()) return false;
    if (level == kLevels) {
        auto mean = node.find("MEAN");
        auto sd = node.find("SD");
        return mean != node.end() && sd != node.end() && mean->is_number() && sd->is_number() &&
               std::isfinite(mean->get<float>()) && std::isfinite(sd->get<float>());
    }
    // One good entry is enough; other branches may still be malformed, which is why entry checks
    // its own path again.
    for (const auto& [key, child] : node.items())
        if (holdsEntry(child, level + 1)) return true;
    return false;
}

}  // namespace

bool SoundProStandard::isStandard(const os::Value& value) {
    return holdsEntry(value, 0);
}

bool SoundProStandard::withinStandard(int mainDecibel, const Entry& entry) {
    const auto d = static_cast<float>(mainDecibel);
    // MEAN 70 with SD 3 accepts 67 to 73. A negative SD accepts nothing.
    return !(entry.mean + entry.sd < d || entry.mean - entry.sd > d);
}
