#include "framework/operators/MicrophoneHiss.h"

#include <algorithm>

namespace microphonehiss {

bool hisses(float level, float quietest) {
    return level - kQuietRoomDb >= kAboveQuietRoomDb || level - quietest >= kAboveQuietestDb;
}

std::set<CheckType> hissing(const std::map<CheckType, float>& rooms) {
    std::set<CheckType> out;
    if (rooms.empty()) return out;
    float quietest = rooms.begin()->second;
    for (const auto& [mic, level] : rooms) quietest = std::min(quietest, level);
    for (const auto& [mic, level] : rooms)
        if (hisses(level, quietest)) out.insert(mic);
    return out;
}

}  // namespace microphonehiss
