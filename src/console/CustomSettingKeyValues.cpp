/*
 * Reads and writes properties of the shared CustomSetting by name, with os::Value as the common
 * carrier. Macros turn each property into an entry of one table: its name as the key, a getter and
 * a setter that converts the value to the property's type. valueForKey() and setValue_forKey()
 * find the entry and run it against CustomSetting::sharedInstance(), so no value is cached here
 * and a read asks the settings object at that moment. An unknown name is answered with an empty
 * optional or false.
 */
#include "console/CustomSettingKeyValues.h"

#include <functional>
#include <map>

#include "core/CustomSetting.h"

namespace {

// Both functions are handed the settings object at each call instead of holding on to it. get
// returns an empty optional when the property has no value; set returns false when it refuses the
// value's type, and the property is then left as it was.
struct Property {
    std::function<std::optional<os::Value>(CustomSetting&)> get;
    // Null for a read-only property.
    std::function<bool(CustomSetting&, const os::Value&)> set;
};

// Numbers and booleans take numbers, booleans and numeric text; strings take strings.
bool isNumberLike(const os::Value& v) {
    return v.is_number() || v.is_boolean() || v.is_string();
}

// The name is used twice, as the getter to call and, through #name, as the key, so renaming a
// getter also renames its key. Strings go through a number first: "0" gives false and "2" gives
// true. Other accepted kinds go to os::boolValue().
#define KV_BOOL(name, setter)                                                                 \
    {                                                                                         \
#name, {                                                                              \
            [](CustomSetting& s) -> std::optional<os::Value> { return os::Value(s.name()); }, \
                [](CustomSetting& s, const os::Value& v) {                                    \
                    if (!isNumberLike(v)) return false;                                       \
                    s.setter(v.is_string() ? os::doubleValue(v) != 0 : os::boolValue(v));     \
                    return true;                                                              \
                }                                                                             \
        }                                                                                     \
    }
// Takes strings only; a number such as 5 is refused and not turned into text.
#define KV_STRING(name, setter)                                                               \
    {                                                                                         \
#name, {                                                                              \
            [](CustomSetting& s) -> std::optional<os::Value> { return os::Value(s.name()); }, \
                [](CustomSetting& s, const os::Value& v) {                                    \
                    if (!v.is_string()) return false;                                         \
                    s.setter(v.get<std::string>());                                           \
                    return true;                                                              \
                }                                                                             \
        }                                                                                     \
    }
// For getters that return an optional. An unset property reads as an empty optional, not as an
// empty string. The setter takes strings only, so null is refused and a property cannot be unset
// this way.
#define KV_OPTIONAL_STRING(name, setter)                       \
    {                                                          \
#name, {                                               \
            [](CustomSetting& s) -> std::optional<os::Value> { \
                auto value = s.name();                         \
                if (!value) return std::nullopt;               \
                return os::Value(*value);                      \
            },                                                 \
                [](CustomSetting& s, const os::Value& v) {     \
                    if (!v.is_string()) return false;          \
                    s.setter(v.get<std::string>());            \
                    return true;                               \
                }                                              \
        }                                                      \
    }
// Type is the setter's parameter type, reached by a cast from double. For int64_t the cast drops
// the fraction, so 2.7 is stored as 2. An enum such as ExamMode is set from its number, with no
// check here that the number is one of its members.
#define KV_NUMBER(name, setter, Type)                                                         \
    {                                                                                         \
#name, {                                                                              \
            [](CustomSetting& s) -> std::optional<os::Value> { return os::Value(s.name()); }, \
                [](CustomSetting& s, const os::Value& v) {                                    \
                    if (!isNumberLike(v)) return false;                                       \
                    s.setter(static_cast<Type>(os::doubleValue(v)));                          \
                    return true;                                                              \
                }                                                                             \
        }                                                                                     \
    }
// For properties that are os::Value themselves. A null value reads as no value. The setter has no
// type test: it passes on what it is given, null included, and returns true.
#define KV_VALUE(name, setter)                                 \
    {                                                          \
#name, {                                               \
            [](CustomSetting& s) -> std::optional<os::Value> { \
                os::Value value = s.name();                    \
                if (value.is_null()) return std::nullopt;      \
                return value;                                  \
            },                                                 \
                [](CustomSetting& s, const os::Value& v) {     \
                    s.setter(v);                               \
                    return true;                               \
                }                                              \
        }                                                      \
    }

// The table is built on the first call and shared by later ones; a local static is initialised
// once even if threads race for it. To add a property, add a line with the macro that fits its
// getter's return type. Names must be unique, because a map keeps just one entry per key.
const std::map<std::string, Property>& properties() {
    static const std::map<std::string, Property> table = {
        KV_BOOL(isAdministrator, setIsAdministrator),
        KV_BOOL(isExamItemAssignedDirectly, setIsExamItemAssignedDirectly),
        KV_BOOL(isMonitoringServer, setIsMonitoringServer),
        KV_BOOL(isMonitoringDatabase, setIsMonitoringDatabase),
        KV_BOOL(ignoreProfessionalTestLimit, setIgnoreProfessionalTestLimit),
        KV_BOOL(hasRepairFunction, setHasRepairFunction),
        KV_BOOL(hasInsuranceFunction, setHasInsuranceFunction),
        KV_BOOL(needToCheckTestMenuItems, setNeedToCheckTestMenuItems),
        KV_BOOL(hasReportAD, setHasReportAD),
        KV_BOOL(hasActivity, setHasActivity),
        KV_BOOL(isShowActivityView, setIsShowActivityView),
        KV_BOOL(gotoActivity, setGotoActivity),
        KV_BOOL(isMember, setIsMember),
        KV_BOOL(needToRefreshCheckList, setNeedToRefreshCheckList),
        KV_STRING(defaultLanguage, setDefaultLanguage),
        KV_STRING(tarnexURL, setTarnexURL),
        KV_STRING(tarnexHomeURLPath, setTarnexHomeURLPath),
        KV_STRING(apiServerURL, setApiServerURL),
        KV_STRING(activityURLPath, setActivityURLPath),
        KV_STRING(atmServerURL, setAtmServerURL),
        KV_OPTIONAL_STRING(afURL, setAfURL),
        KV_OPTIONAL_STRING(repairPhoneNumber, setRepairPhoneNumber),
        KV_OPTIONAL_STRING(appBundleID, setAppBundleID),
        KV_OPTIONAL_STRING(appVersion, setAppVersion),
        KV_OPTIONAL_STRING(osVersion, setOsVersion),
        KV_NUMBER(heightOfTabBar, setHeightOfTabBar, double),
        KV_NUMBER(heightOfStatusBar, setHeightOfStatusBar, double),
        KV_NUMBER(heightOfNavigationBar, setHeightOfNavigationBar, double),
        KV_NUMBER(examMode, setExamMode, ExamMode),
        KV_NUMBER(lastExamMode, setLastExamMode, ExamMode),
        KV_NUMBER(lastSelected, setLastSelected, int64_t),
        KV_VALUE(repairConfig, setRepairConfig),
        KV_VALUE(activityConfig, setActivityConfig),
        KV_VALUE(insuranceConfig, setInsuranceConfig),
        KV_VALUE(reportADConfig, setReportADConfig),
        KV_VALUE(currentLocation, setCurrentLocation),
        // The kiosk token is a secret: the command line neither reads nor writes it.
    };
    return table;
}

#undef KV_BOOL
#undef KV_STRING
#undef KV_OPTIONAL_STRING
#undef KV_NUMBER
#undef KV_VALUE

}  // namespace

// An empty result means either that the name is not in the table or that the property has no value
// now, as with an unset afURL. Names must match exactly, including case.
std::optional<os::Value> CustomSettingKeyValues::valueForKey(const std::string& key) {
    const auto& table = properties();
    auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    return it->second.get(CustomSetting::sharedInstance());
}

// The value comes first and the key second. True means that the setter was called with a value of
// an accepted type. Nothing here limits which entries may be written: isMember can be set through
// this function, although the command line refuses it.
bool CustomSettingKeyValues::setValue_forKey(const os::Value& value, const std::string& key) {
    const auto& table = properties();
    auto it = table.find(key);
    // The order of the tests matters: the entry may be looked at only once it is known to exist.
    // Calling an empty std::function would throw, so a null setter is answered with false.
    if (it == table.end() || !it->second.set) return false;
    return it->second.set(CustomSetting::sharedInstance(), value);
}

// The names come out in the map's sorted order, not in the order of the table's lines, so
// activityConfig is first. Properties without a value at present are listed too.
std::vector<std::string> CustomSettingKeyValues::keys() {
    std::vector<std::string> out;
    for (const auto& [name, property] : properties()) out.push_back(name);
    return out;
}
