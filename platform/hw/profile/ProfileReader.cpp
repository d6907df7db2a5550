/*
 * Holds the two list readers that several sections share: one turns timed JSON changes into Change
 * records, the other turns component names into a set.
 */
#include "hw/profile/ProfileReader.h"

namespace hw {

void readProfileTimeline(const ProfileReader& r, const std::string& key,
                         std::initializer_list<std::string_view> members, std::vector<Change>& out,
                         const std::function<void(const ProfileReader&)>& check) {
    r.objects(key, [&](const ProfileReader& item, size_t) {
        Change change;
        change.at = item.number("at", 0, kProfileMaxDouble);
        // The caller's members lack "at", so it is added here before the unknown-key test.
        std::vector<std::string_view> allowed(members);
        allowed.push_back("at");
        for (const auto& [k, v] : item.value().items()) {
            bool ok = false;
            for (auto a : allowed) ok = ok || a == k;
            if (!ok) throw ProfileError(item.field(k), "unknown field");
        }
        check(item);
        // The members stay as JSON without their time: {"at": 60, "level": 0.5} becomes at 60 and
        // values {"level": 0.5}. The erase works on a copy, so the profile keeps its "at".
        change.values = item.value();
        change.values.erase("at");
        out.push_back(std::move(change));
    });
}

std::set<Component> profileComponentSet(const ProfileReader& r, const std::string& key,
                                        bool required) {
    std::set<Component> out;
    auto names = r.strings(key, required);
    for (size_t i = 0; i < names.size(); ++i) {
        auto c = componentFromName(names[i]);
        if (!c)
            throw ProfileError(r.field(key) + "[" + std::to_string(i) + "]",
                               "unknown component '" + names[i] + "'");
        // Being a set, the result drops repeated names silently.
        out.insert(*c);
    }
    return out;
}

}  // namespace hw
