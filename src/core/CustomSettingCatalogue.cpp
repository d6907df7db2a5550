// The catalogue of offered checks, its professional subset and the four certificate groups.
#include <map>

#include "core/CustomSetting.h"

namespace {

// Defines which checks the app offers and where each one belongs. One list gives the full offer, a
// second its last fifteen entries as the professional subset, and a table built once on first use
// maps each type to its group and place. The 59 offered types each stand in exactly one group, so
// a type added to the list also needs a place in a group, or its position lookup finds nothing.
const std::vector<CheckType>& catalogue() {
    static const std::vector<CheckType> list = {
        5,  12,  14, 11, 17,  4,   31,  36, 37,  25, 32, 18,  3,  6,  22, 20,  24,   47,   19, 1,
        9,  7,   8,  10, 27,  29,  33,  30, 15,  16, 68, 106, 35, 70, 2,  0,   2015, 2016, 38, 97,
        50, 114, 49, 13, 549, 519, 535, 89, 502, 55, 56, 59,  60, 57, 58, 518, 54,   520,  522};
    return list;
}

const std::map<CheckType, std::array<int64_t, 2>>& groupTable() {
    static const auto table = [] {
        static const std::vector<std::vector<CheckType>> groups = {
            {1,  3,  4,   31, 36,   37,   25, 32,  55, 56, 59, 60, 57, 58,  6, 38, 70,
             16, 68, 106, 15, 2015, 2016, 18, 518, 27, 29, 33, 30, 2,  502, 0, 89},
            {7, 8, 9, 10, 47, 35, 535, 97, 50, 114},
            {5, 11, 12, 13, 14, 17, 54},
            {19, 519, 20, 520, 22, 522, 24, 49, 549},
        };
        std::map<CheckType, std::array<int64_t, 2>> map;
        int64_t group = -1;
        for (const auto& list : groups) {
            ++group;
            // Both numbers count from 0: type 535 stands seventh in the second list and gets {1,
            // 6}.
            for (size_t i = 0; i < list.size(); ++i)
                map[list[i]] = {group, static_cast<int64_t>(i)};
        }
        return map;
    }();
    return table;
}

}  // namespace

std::vector<CheckType> CustomSetting::allAvailableTests() {
    // A directly assigned exam item replaces the whole offer with these four types.
    if (sharedInstance().isExamItemAssignedDirectly()) return {2, 0, 520, 522};
    return catalogue();
}

std::vector<CheckType> CustomSetting::allProfessionalTests() {
    static const std::vector<CheckType> list = {549, 519, 535, 89,  502, 55,  56, 59,
                                                60,  57,  58,  518, 54,  520, 522};
    return list;
}

std::array<int64_t, 2> CustomSetting::getTestPositionInGroup(CheckType type) {
    const auto& table = groupTable();
    auto it = table.find(type);
    // A type outside the groups gives {-1, -1}, since {0, 0} is a real position.
    return it == table.end() ? std::array<int64_t, 2>{-1, -1} : it->second;
}
