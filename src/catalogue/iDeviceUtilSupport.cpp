// Which hardware and firmware features each model has: fixed rules per family and kind.
#include <algorithm>
#include <span>

#include "catalogue/CatalogueData.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/iDeviceUtil.h"

namespace {

using catalogue::kListD1, catalogue::kListD6, catalogue::kListD8, catalogue::kListD9,
    catalogue::kListD10, catalogue::kListD11, catalogue::kListD16, catalogue::kListD18,
    catalogue::kListD19, catalogue::kListD23, catalogue::kListD35, catalogue::kListD40,
    catalogue::kListD42, catalogue::kListD43, catalogue::kListD44;
using catalogue::kListP1, catalogue::kListP2, catalogue::kListP4, catalogue::kListP14,
    catalogue::kListP15, catalogue::kListP16, catalogue::kListP17, catalogue::kListP18,
    catalogue::kListP30, catalogue::kListP32, catalogue::kListP35, catalogue::kListP38,
    catalogue::kListP39, catalogue::kListP43;

// Both limits are inclusive, and since the two types are unsigned, a single upper comparison
// rejects every out-of-range value. Raising kLastHardwareKind needs a matching entry in
// kHardwareNames, which is indexed directly by kind, and a case in each family switch that should
// answer true.
constexpr DeviceHardware kLastHardwareKind = 45;
constexpr DeviceFirmware kLastFirmwareFeature = 10;

// The match is exact and case-sensitive, so a list entry counts only when it is spelled just as
// the looked-up market name, number pair or regulatory number is.
bool contains(std::span<const std::string_view> list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The identifier's family and numbers, when it has all three.
struct Model {
    std::string family;
    int64_t major = 0;
    int64_t minor = 0;
    // Key for the per-model lists, used where the major number alone cannot separate the models.
    std::string marketName;
};

std::optional<Model> modelOf(std::string_view machName) {
    const auto parts = iDeviceUtil::getMachRawNameArray(machName);
    // Identifiers outside the three families, and empty ones, give fewer than three elements.
    // Stopping here keeps the indexing below in range, and the callers turn the nullopt into
    // false.
    if (parts.size() != 3) return std::nullopt;
    Model m;
    m.family = parts[0].get<std::string>();
    m.major = parts[1].get<int64_t>();
    m.minor = parts[2].get<int64_t>();
    m.marketName = catalogue::marketNameOf(machName);
    return m;
}

// The rules read as one table, a kind per line.
// clang-format off
bool iPhoneHas(DeviceHardware kind, const Model& m, std::optional<std::string_view> regulatory) {
    const auto& name = m.marketName;
    const auto major = m.major;
    // A missing regulatory number matches no list, which pulls the two SIM rules in opposite
    // directions: with major 11 and no number, kind 1 is true and kind 2 is false.
    auto regulatoryIn = [&](std::span<const std::string_view> list) { return regulatory && contains(list, *regulatory); };
    switch (kind) {
    case 0: return true;
    case 1: return major >= 11 && !regulatoryIn(kListP1);
    case 2: return regulatoryIn(kListP2);
    // The major number is too coarse here: iPhone8,1 passes, while iPhone8,4 shares its major and
    // has to be excluded by its minor.
    case 3: return major >= 7 && !(major == 8 && m.minor == 4);
    case 4: return contains(kListP4, name);
    case 5: return true;
    case 6: return major > 4;
    case 7: return major > 4;
    case 8: return major == 3 || major == 4;
    case 9: return false;
    case 10: return false;
    // Majors 8 and 9 form a shared boundary: iPhone8,x has the jack and the mechanical button but
    // not the dual speaker or NFC, and iPhone9,x is the reverse.
    case 11: return major < 9;
    case 12: return true;
    case 13: return major > 2;
    case 14: return contains(kListP14, name);
    case 15: return contains(kListP15, name);
    case 16: return contains(kListP16, name);
    case 17: return contains(kListP17, name);
    case 18: return contains(kListP18, name);
    case 19: return major > 2;
    case 20: return true;
    case 21: return true;
    case 22: return true;
    case 23: return major > 8;
    case 24: return major > 3;
    case 25: return true;
    case 26: return true;
    case 27: return major > 2;
    case 28: return major > 1;
    case 29: return major > 4;
    // One list decides this kind and the next with opposite signs, so each iPhone has exactly one
    // of mute switch and action button. Adding a name to kListP30 switches both.
    case 30: return !contains(kListP30, name);
    case 31: return contains(kListP30, name);
    case 32: return contains(kListP32, name);
    case 33: return true;
    case 34: return major > 9;
    // kListP35 also drives kinds 36 and 40, so a name added to it gains Face ID and a rounded
    // display and loses the home button in one step.
    case 35: return contains(kListP35, name);
    case 36: return !contains(kListP35, name);
    case 37: return major > 8;
    case 38: return contains(kListP38, name);
    case 39: return contains(kListP39, name);
    case 40: return contains(kListP35, name);
    case 41: return major < 9;
    case 42: return major > 9;
    case 43: return contains(kListP43, name);
    case 44: return major > 12;
    case 45: return true;
    default: return false;
    }
}

bool iPadHas(DeviceHardware kind, const Model& m, std::string_view machName) {
    const auto& name = m.marketName;
    const auto major = m.major;
    // Goes back through the public entry with kind 0, which is why machName is passed in. The
    // recursion stops after one level because case 0 doesn't use this lambda; keep it that way.
    auto cellular = [&] { return iDeviceUtil::isHardware_supported(DeviceHardwareKind::Cellular, machName); };
    switch (kind) {
    case 0: {
        const auto numbers = std::to_string(major) + "," + std::to_string(m.minor);
        // The list names the exceptions, as bare pairs such as "7,5" without the family. An iPad
        // absent from it counts as cellular, so a new Wi-Fi model must be added there, or kinds 1
        // and 44 may also come out true.
        return !contains(catalogue::kWiFiOnlyIPadNumbers, numbers);
    }
    case 1: return cellular() && contains(kListD1, name);
    case 2: return false;
    case 3: return major > 4;
    case 4: return false;
    case 5: return false;
    case 6: return contains(kListD6, name);
    case 7: return major > 3;
    case 8: return !contains(kListD8, name);
    case 9: return contains(kListD9, name);
    case 10: return contains(kListD10, name);
    // kListD11 also decides kinds 36 and 41, so listing a name removes the audio jack and both
    // home button kinds together. Face ID is separate here and comes from kListD35.
    case 11: return !contains(kListD11, name);
    case 12: return major > 1;
    case 13: return major > 1;
    case 14: return false;
    case 15: return false;
    case 16: return contains(kListD16, name);
    case 17: return false;
    case 18: return contains(kListD18, name);
    case 19: return contains(kListD19, name);
    case 20: return false;
    case 21: return false;
    case 22: return true;
    case 23: return contains(kListD23, name);
    // The boundary falls inside major 2: iPad2,4 is false, iPad2,5 and iPad3,1 are true.
    case 24: return major > 2 || (major == 2 && m.minor > 4);
    case 25: return false;
    case 26: return true;
    case 27: return major > 1;
    case 28: return major > 1;
    case 29: return true;
    case 30: return major < 5;
    case 31: case 32: case 33: case 34: return false;
    case 35: return contains(kListD35, name);
    case 36: return !contains(kListD11, name);
    case 37: case 38: case 39: return false;
    case 40: return contains(kListD40, name);
    case 41: return !contains(kListD11, name);
    case 42: return contains(kListD42, name);
    case 43: return contains(kListD43, name);
    case 44: return cellular() && contains(kListD44, name);
    case 45: return true;
    default: return false;
    }
}

// Decides by major number alone. Kinds without a case, such as cellular, fall to the default and
// are false for every iPod.
bool iPodHas(DeviceHardware kind, const Model& m) {
    const auto major = m.major;
    switch (kind) {
    case 7: return major > 3;
    case 8: return true;
    case 11: return true;
    case 12: return major > 3;
    case 13: return major > 3;
    case 19: return major > 3;
    case 22: return major > 1;
    case 24: return major > 1;
    case 26: return major > 3;
    case 27: return major > 3;
    case 29: return major > 4;
    case 36: return true;
    case 41: return true;
    case 45: return major == 4;
    default: return false;
    }
}

// clang-format on

}  // namespace

std::string iDeviceUtil::deviceHardwareDescription(DeviceHardware kind) {
    // An out-of-range kind gets the text of kind 0, so the caller can't tell the two apart from
    // the result.
    if (kind > kLastHardwareKind) return std::string(catalogue::kHardwareNames[0]);
    return std::string(catalogue::kHardwareNames[kind]);
}

bool iDeviceUtil::isHardware_supported(DeviceHardware kind, std::string_view machName) {
    return isHardware_supported_regulatoryModelNumber(kind, machName, std::nullopt);
}

// Splits the identifier once and hands it to the rules of its family. Only the iPhone rules read
// the regulatory number; for the other families it has no effect.
bool iDeviceUtil::isHardware_supported_regulatoryModelNumber(
    DeviceHardware kind, std::string_view machName,
    std::optional<std::string_view> regulatoryModelNumber) {
    if (kind > kLastHardwareKind) return false;
    const auto model = modelOf(machName);
    if (!model) return false;
    if (model->family == "iPhone") return iPhoneHas(kind, *model, regulatoryModelNumber);
    if (model->family == "iPad") return iPadHas(kind, *model, machName);
    if (model->family == "iPod") return iPodHas(kind, *model);
    return false;
}

// With no version given, version-dependent features are judged by the system this code runs on,
// even when machName names another device.
bool iDeviceUtil::isFirmware_supported(DeviceFirmware feature, std::string_view machName) {
    return isFirmware_supported_iOSVersion(feature, machName, std::nullopt);
}

bool iDeviceUtil::isFirmware_supported_iOSVersion(DeviceFirmware feature, std::string_view machName,
                                                  std::optional<std::string_view> iOSVersion) {
    if (feature > kLastFirmwareFeature) return false;
    const auto model = modelOf(machName);
    if (!model) return false;
    const auto major = model->major;
    const auto minor = model->minor;
    const auto& name = model->marketName;
    auto atLeast = [&](std::string_view v) { return checkiOSVersion_satisfy(iOSVersion, v); };
    // Exact negation of atLeast, so below("12") holds for 11.4 and fails from 12 on.
    auto below = [&](std::string_view v) { return !atLeast(v); };

    // clang-format off
    if (model->family == "iPhone") {
        switch (feature) {
        case 0: return true;
        case 1: return below("12");
        case 2: return below("13");
        case 3: return name != "iPhoneSE";
        case 4: return major > 8;
        case 5: case 6: return major > 9;
        // Both conditions must hold: iPhone10,1 qualifies on 12 but not on 11.4, and iPhone9,1 on
        // no version.
        case 7: return major >= 10 && atLeast("12");
        case 8: case 9: return isHardware_supported(DeviceHardwareKind::FaceID, machName);
        case 10: return major < 13;
        default: return false;
        }
    }
    if (model->family == "iPad") {
        switch (feature) {
        case 0: return major > 3;
        case 1: return below("12");
        case 2: return below("13");
        case 3: return false;
        case 4:
            // Major 7 is split by minor: iPad7,1 to 7,4 need version 11, iPad7,11 and 7,12 need
            // 13. Other minors, such as 7,5, match no line and reach the final major test, which
            // is false for them.
            if (major == 7 && minor >= 1 && minor <= 4) return atLeast("11");
            if (major == 7 && (minor == 11 || minor == 12)) return atLeast("13");
            if (major == 8 || major == 11) return atLeast("13");
            if (major == 12) return true;
            // Separates models within major 13 whatever the version: iPad13,2 is false, iPad13,4
            // is true.
            if (major == 13) return minor > 2;
            return major > 13;
        case 5: case 6: case 7: return false;
        case 8: case 9:
            // Face ID is necessary but not sufficient. The model must also match one of the exact
            // market names below, each with its own minimum version; any other Face ID iPad gets
            // false.
            if (!isHardware_supported(DeviceHardwareKind::FaceID, machName)) return false;
            if (name == "iPad Pro (11.0)") return atLeast("13");
            if (name == "iPad Pro (12.9, 3rd)") return atLeast("14");
            if (name == "iPad Pro (12.9, 4th)" || name == "iPad Pro (11.0, 2nd)") return atLeast("13");
            return false;
        case 10: return true;
        default: return false;
        }
    }
    if (model->family == "iPod") {
        switch (feature) {
        case 1: return below("12");
        case 10: return true;
        default: return false;
        }
    }
    // clang-format on
    return false;
}
