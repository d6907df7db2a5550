/*
 * Compares each microphone's level with the lowest one in the map, and in hissing also with a
 * fixed limit, so hissingAboveTheOthers always gives a subset of what hissing gives.
 */
#include "framework/operators/MicrophoneHiss.h"

#include <algorithm>

namespace microphonehiss {

bool hisses(float level, float quietest) {
    // With the constants 12 and 24 the first half holds from 36 up, even for a lone microphone,
    // whose distance to the quietest is 0.
    return level - kQuietRoomDb >= kAboveQuietRoomDb || level - quietest >= kAboveQuietestDb;
}

namespace {

float quietestOf(const std::map<CheckType, float>& rooms) {
    // Starting from the first entry rather than 0 keeps the minimum right for positive levels: 20
    // and 30 give 20.
    float quietest = rooms.empty() ? 0 : rooms.begin()->second;
    for (const auto& [mic, level] : rooms) quietest = std::min(quietest, level);
    return quietest;
}

}  // namespace

std::set<CheckType> hissing(const std::map<CheckType, float>& rooms) {
    std::set<CheckType> out;
    const float quietest = quietestOf(rooms);
    for (const auto& [mic, level] : rooms)
        if (hisses(level, quietest)) out.insert(mic);
    return out;
}

std::set<CheckType> hissingAboveTheOthers(const std::map<CheckType, float>& rooms) {
    std::set<CheckType> out;
    const float quietest = quietestOf(rooms);
    for (const auto& [mic, level] : rooms)
        if (level - quietest >= kAboveQuietestDb) out.insert(mic);
    return out;
}

}  // namespace microphonehiss
