// The catalogue's tables and the look-ups over them.
#include "catalogue/iDeviceUtil.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "catalogue/CatalogueData.h"
#include "catalogue/CatalogueTables.h"
#include "os/Calendar.h"
#include "os/Random.h"

namespace catalogue {
namespace {

// Kept as a named object because marketNameOf returns a reference; a temporary in its place would
// dangle as soon as the call ended.
const std::string kUnknown = "Unknown";

std::vector<std::string> strings(std::span<const std::string_view> views) {
    return {views.begin(), views.end()};
}

// Step order matters: identifiersByName is derived from the finished identifierMap, rows with
// sameAs copy dictionaries filled in the pass before, and colourLists is read off the completed
// deviceColours.
Tables build() {
    Tables t;
    t.marketColours = strings(kMarketColours);
    for (const auto& row : kModelRows) t.marketNames.emplace_back(row.marketName);
    t.machNames = strings(kModelIdentifiers);
    t.hardwareKinds.assign(kHardwareDisplayList.begin(), kHardwareDisplayList.end());

    for (const auto& row : kModelRows) {
        // emplace keeps the entry already there, so an identifier listed in two rows stays with
        // the earlier one.
        for (auto id : row.identifiers) t.identifierMap.emplace(id, row.marketName);
    }
    // Added after the rows, so these can only fill gaps and cannot override a row's market name.
    for (const auto& extra : kFurtherIdentifiers)
        t.identifierMap.emplace(extra.identifier, extra.marketName);

    // Identifier lists follow the order of the identifier list, not of the rows.
    for (const auto& mach : t.machNames) {
        // An identifier with no market name is skipped here. One that is in identifierMap but not
        // in machNames still resolves to a name, yet it is absent from the reverse list.
        auto it = t.identifierMap.find(mach);
        if (it != t.identifierMap.end()) t.identifiersByName[it->second].push_back(mach);
    }

    for (const auto& row : kModelRows) {
        const std::string name(row.marketName);
        t.batteryCapacity.emplace(name, row.batteryCapacity);
        t.batteryTime.emplace(name, row.batteryTime);
        t.screens.emplace(name, row.screen);
        // Without the flag no entry is stored, and the absence has meaning: getNotchSizeForMach
        // then uses its own default, while getTopCenterBlankSizeForMach returns an empty size.
        if (row.hasTopCenterBlank)
            t.topCenterBlanks.emplace(name, gfx::Size{row.blankWidth, row.blankHeight});
        RamEntry ram;
        // The general figure goes in first under key 0, then sizes with a figure of their own get
        // separate keys. getRAMSizeWithMarketName_diskspace relies on key 0 as its fallback.
        ram.byStorage[0] = row.ramGB;
        for (const auto& bySize : row.ramBySize) ram.byStorage[bySize.storageGB] = bySize.ramGB;
        t.ram.emplace(name, std::move(ram));
        // A count of zero or less means no entry, which the look-up reports as 0.
        if (row.cpuCores > 0) t.cpuCores.emplace(name, row.cpuCores);
        t.releaseDates.emplace(name, std::array<int, 2>{row.releaseYear, row.releaseMonth});
    }

    for (const auto& row : kColourRows) {
        if (!row.sameAs.empty()) continue;
        // operator[] creates the dictionary even when the row has no codes, so the model still
        // counts as known to getDeviceColor_machName. Two rows with the same name merge, and the
        // first colour given for a code stays.
        auto& dictionary = t.deviceColours[std::string(row.marketName)];
        for (const auto& code : row.codes) dictionary.emplace(code.code, code.colour);
    }
    for (const auto& row : kColourRows) {
        if (row.sameAs.empty()) continue;
        // The result of find is dereferenced unchecked, so sameAs must name a model that already
        // has a dictionary: one from the first pass, or an alias handled earlier in this loop.
        t.deviceColours[std::string(row.marketName)] = t.deviceColours.find(row.sameAs)->second;
    }
    for (const auto& [name, dictionary] : t.deviceColours) {
        // Several codes may stand for one colour, so each colour is added once, in the
        // dictionary's iteration order. An empty dictionary leaves an empty list, which
        // allMarketColorForMarketName treats like a missing one.
        auto& list = t.colourLists[name];
        for (const auto& [code, colour] : dictionary) {
            if (std::find(list.begin(), list.end(), colour) == list.end()) list.push_back(colour);
        }
    }

    // This entry must exist: ioregistryKeysForInfoType_rawMachName fetches it with at(), which
    // throws if the key is absent.
    t.audioComponents.emplace("ALL", strings(kAllAudioComponents));
    for (const auto& group : kAudioGroups) {
        for (auto name : group.marketNames)
            t.audioComponents.emplace(name, strings(group.components));
    }
    return t;
}

// Returns a pointer into the map, or null, so callers can tell a missing entry from a stored zero.
// The transparent std::less<> of NameMap lets a string_view be looked up without building a
// std::string. The pointer is good for as long as the map keeps the entry.
template <typename Map>
const typename Map::mapped_type* find(const Map& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// substr cuts the count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Family, major and minor of an identifier; `parts` is how many the split gave.
struct Split {
    std::string family;
    int64_t major = 0;
    int64_t minor = 0;
    // 0 for empty text, 1 for a family alone, 2 when the comma is missing, 3 for a full
    // identifier. Check it before using major or minor, since their 0 may just mean "not read".
    int parts = 0;
};

// "iPhone10,3" gives family "iPhone", major 10, minor 3 and 3 parts; "iPad7" gives "iPad", 7 and 2
// parts. Text with any other prefix becomes the family as a whole, with 1 part.
Split split(std::string_view mach) {
    Split s;
    if (mach.empty()) return s;
    std::string_view rest;
    if (startsWith(mach, "iPhone")) {
        s.family = "iPhone";
        rest = mach.substr(6);
    } else if (startsWith(mach, "iPad") || startsWith(mach, "iPod")) {
        s.family = std::string(mach.substr(0, 4));
        rest = mach.substr(4);
    } else {
        s.family = std::string(mach);
        s.parts = 1;
        return s;
    }
    s.parts = 1;
    if (rest.empty()) return s;
    const auto comma = rest.find(',');
    // With no comma, comma is npos and substr takes the whole rest, so the major number is still
    // read before the early return.
    s.major = os::intValueOf(rest.substr(0, comma));
    s.parts = 2;
    if (comma == std::string_view::npos)
        return s;  // no minor number: outside what the split accepts
    s.minor = os::intValueOf(rest.substr(comma + 1));
    s.parts = 3;
    return s;
}

// Compares digit runs by value and everything else by character.
int compareNumeric(std::string_view a, std::string_view b) {
    // Digit runs make "9.3" sort before "10.0", where a plain text comparison would put '9' after
    // '1'.
    size_t i = 0, j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Leading zeros are dropped, but one digit is kept so that "00" equals "0".
            auto da = a.substr(i, ei - i), db = b.substr(j, ej - j);
            while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
            while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order the same as text and as numbers. Nothing is converted, so a run of any length
            // cannot overflow.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            // Equal values skip both full runs, zeros included, so "01" and "1" match even though
            // their lengths differ.
            i = ei, j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i, ++j;
    }
    // When one text is a prefix of the other, the longer ranks higher: "10" comes before "10.0".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Upper-cases the first letter of every word and lower-cases the rest.
std::string capitalized(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The null iterator makes ICU supply its own word breaks. The root locale keeps the result
    // independent of the device's language, which matters for letters such as the Turkish i.
    unicode.toTitle(nullptr, icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

bool isHexDigits(std::string_view text) {
    // The empty test is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

}  // namespace

const Tables& tables() {
    // A function-local static is built once, under the compiler's lock; readers then see it whole.
    static const Tables built = build();
    return built;
}

// An identifier the catalogue lacks becomes the key "Unknown" in look-ups chained through here, so
// they find nothing unless a table has an entry of that name.
const std::string& marketNameOf(std::string_view machName) {
    const auto* name = find(tables().identifierMap, machName);
    return name ? *name : kUnknown;
}

}  // namespace catalogue

using catalogue::find;
using catalogue::tables;

// --- Tables ---

void iDeviceUtil::initializeParameters() {
    (void)tables();
}

os::Value iDeviceUtil::valueWithCGSize(gfx::Size size) {
    return os::Value{{"width", size.width}, {"height", size.height}};
}

// --- Look-ups ---

std::string iDeviceUtil::rawMachNameToMarketName(std::string_view machName) {
    return catalogue::marketNameOf(machName);
}

// One market name can cover several identifiers; an unlisted name gives an empty vector.
std::vector<std::string> iDeviceUtil::marketNameToRawMachNames(std::string_view marketName) {
    const auto* ids = find(tables().identifiersByName, marketName);
    return ids ? *ids : std::vector<std::string>{};
}

std::vector<std::string> iDeviceUtil::allMarketName() {
    return tables().marketNames;
}

std::optional<std::array<double, 5>> iDeviceUtil::getScreenInformationWithMarketName(
    std::string_view marketName) {
    const auto* screen = find(tables().screens, marketName);
    if (!screen) return std::nullopt;
    return *screen;
}

gfx::Size iDeviceUtil::getTopCenterBlankSizeForMach(std::string_view machName) {
    // The hardware check comes before the size table, so a model with neither feature gets an
    // empty size whatever its row says.
    if (!isHardware_supported(DeviceHardwareKind::Notch, machName) &&
        !isHardware_supported(DeviceHardwareKind::DynamicIsland, machName)) {
        return {};
    }
    const auto* size = find(tables().topCenterBlanks, catalogue::marketNameOf(machName));
    return size ? *size : gfx::Size{};
}

gfx::Size iDeviceUtil::getNotchSizeForMach(std::string_view machName) {
    if (!isHardware_supported(DeviceHardwareKind::Notch, machName)) return {};
    const auto* size = find(tables().topCenterBlanks, catalogue::marketNameOf(machName));
    // A notched model with no stored size gets 209 by 30 instead of an empty size.
    return size ? *size : gfx::Size{209, 30};
}

// The array is only as long as the split got: "iPhone10,3" gives three elements, "iPad7" two, and
// empty text none.
os::Value iDeviceUtil::getMachRawNameArray(std::string_view machName) {
    const auto s = catalogue::split(machName);
    os::Value out = os::Value::array();
    if (s.parts >= 1) out.push_back(s.family);
    if (s.parts >= 2) out.push_back(s.major);
    if (s.parts >= 3) out.push_back(s.minor);
    return out;
}

std::vector<std::string> iDeviceUtil::allMarketColor() {
    return tables().marketColours;
}

std::vector<std::string> iDeviceUtil::allMachName() {
    return tables().machNames;
}

std::vector<DeviceHardware> iDeviceUtil::allDeviceHardware() {
    return tables().hardwareKinds;
}

std::map<std::string, iDeviceUtil::ColourDictionary, std::less<>> iDeviceUtil::testMethod() {
    return tables().deviceColours;
}

std::vector<std::string> iDeviceUtil::allMarketColorForMarketName(std::string_view marketName) {
    const auto* list = find(tables().colourLists, marketName);
    // Unknown models and models without colour codes both fall back to the full colour list, so
    // callers still get something to choose from.
    if (list && !list->empty()) return *list;
    return tables().marketColours;
}

int32_t iDeviceUtil::getBatteryDesignCapacityWithRawMachName(std::string_view machName) {
    const auto* capacity = find(tables().batteryCapacity, catalogue::marketNameOf(machName));
    // 0 also stands for "not in the catalogue".
    return capacity ? *capacity : 0;
}

float iDeviceUtil::getBatteryConsumptionTime(std::string_view machName) {
    const auto* time = find(tables().batteryTime, catalogue::marketNameOf(machName));
    return time ? static_cast<float>(*time) : 0.0f;
}

float iDeviceUtil::getRAMSizeWithMarketName_diskspace(std::string_view marketName,
                                                      int32_t diskSpaceGB) {
    const auto* ram = find(tables().ram, marketName);
    if (!ram) return 0;
    // An exact storage size wins, then key 0. With {0: 4, 1024: 6}, asking for 1024 gives 6 and
    // asking for 256 gives 4.
    auto it = ram->byStorage.find(diskSpaceGB);
    if (it == ram->byStorage.end()) it = ram->byStorage.find(0);
    return it == ram->byStorage.end() ? 0.0f : static_cast<float>(it->second);
}

float iDeviceUtil::getNumberOfCPUCoresWithMarketName(std::string_view marketName) {
    const auto* cores = find(tables().cpuCores, marketName);
    return cores ? static_cast<float>(*cores) : 0.0f;
}

std::vector<int> iDeviceUtil::getReleaseDateWithMarketName(std::string_view marketName) {
    const auto* date = find(tables().releaseDates, marketName);
    if (!date) return {};
    // Year, then month. The result has either two elements or none, which is what the storage case
    // of ioregistryKeysForInfoType_rawMachName tests for.
    return {(*date)[0], (*date)[1]};
}

std::string iDeviceUtil::getAppropriatePanelIDKeyForMach_deviceInfo(std::string_view machName,
                                                                    const os::Value& deviceInfo) {
    if (catalogue::startsWith(machName, "iPhone")) {
        const auto& id = os::valueForKey(deviceInfo, "RAW_PANEL_ID");
        // An iPhone uses the panel ID only if it is present and not empty; the null test comes
        // first so that only a real value is turned into text.
        return !id.is_null() && !os::stringValue(id).empty() ? "RAW_PANEL_ID" : "RAW_PANEL_SERIAL";
    }
    if (catalogue::startsWith(machName, "iPad")) return "RAW_PANEL_SERIAL";
    return "RAW_PANEL_ID";
}

// Reads the half-year from the fourth character and the week within it from the fifth. "H" then
// "C" means the first half of 2012, week 10: 1 January plus 63 days is 4 March, which the weekday
// step then adjusts. Too short a serial or an unlisted character gives nullopt.
std::optional<double> iDeviceUtil::getManufactureDateFromSerial(std::string_view serial) {
    if (serial.size() < 5) return std::nullopt;
    // The position in this string plus one is the week: '1' is 1, 'C' is 10 and 'Y' is 27.
    // Reordering it would shift the dates.
    static constexpr std::string_view kWeekCodes = "123456789CDFGHJKLMNPQRTVWXY";
    const auto weekIndex = kWeekCodes.find(serial[4]);
    if (weekIndex == std::string_view::npos) return std::nullopt;
    const int week = static_cast<int>(weekIndex) + 1;

    static constexpr std::string_view kFirstHalf = "CFHKMPRTWY";
    static constexpr std::string_view kSecondHalf = "DGJLNQSVXZ";
    // Shared by both letter strings, so the three must stay aligned: 'K' and 'L' both sit at index
    // 3 and give 2013, from January and from July.
    static constexpr int kYears[] = {2020, 2021, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019};
    os::DateComponents start;
    start.day = 1;
    if (auto i = kFirstHalf.find(serial[3]); i != std::string_view::npos) {
        start.year = kYears[i];
        start.month = 1;
    } else if (auto j = kSecondHalf.find(serial[3]); j != std::string_view::npos) {
        start.year = kYears[j];
        start.month = 7;
    } else {
        return std::nullopt;
    }

    double date = os::Calendar::addingDays(os::Calendar::dateFromComponents(start), (week - 1) * 7);
    const int weekday = os::Calendar::components(date).weekday;
    // Moves the date to weekday number 2 of its week, which is Monday if Sunday counts as 1. Week
    // 1 is left on the first of the half-year, since stepping back could land before it; only
    // weekday 1 moves, one day forward.
    if (week > 1 || weekday == 1) date = os::Calendar::addingDays(date, 2 - weekday);
    return date;
}

std::vector<std::string>
iDeviceUtil::getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
    std::string_view machName, std::optional<std::string_view> iOSVersion) {
    const auto s = catalogue::split(machName);
    // A missing version compares as equal, so it is not below "10.0".
    const bool below10 = iOSVersion && catalogue::compareNumeric(*iOSVersion, "10.0") < 0;
    const bool iPhone = s.parts == 3 && s.family == "iPhone";
    // "iPhone4,1" gets DeviceColor first on any version. "iPhone5,2" does so from "10.0" up or
    // with no version given, but not on "9.3". "iPhone5,3", later models and incomplete
    // identifiers put DeviceEnclosureColor first.
    if (iPhone && (s.major < 5 || (s.major == 5 && s.minor <= 2 && !below10))) {
        return {"DeviceColor", "DeviceEnclosureColor"};
    }
    return {"DeviceEnclosureColor", "DeviceColor"};
}

std::optional<std::string> iDeviceUtil::getDeviceColor_machName(std::string_view colour,
                                                                std::string_view marketName) {
    // Codes, either "#" values or integers, go through the tables; other text is taken as a colour
    // name and only has its case adjusted.
    if (catalogue::startsWith(colour, "#") || isInteger(colour)) {
        std::optional<std::string> result;
        const auto* dictionary = find(tables().deviceColours, marketName);
        if (dictionary) {
            if (const auto* name = find(*dictionary, colour)) result = *name;
        } else {
            result = "Unknown";
        }
        // The general lists are tried when the model is unknown, lacks the code, or maps it to
        // "Unknown". If they fail too, a known model without the code yields nullopt, while the
        // other two cases yield "Unknown".
        if ((dictionary && !result) || result == "Unknown") {
            struct CodeList {
                std::string_view colour;
                std::initializer_list<std::string_view> codes;
            };
            static const CodeList kCodeLists[] = {
                {"Gold", {"#e1ccb5", "#d6c8b9", "#d4c5b3", "#e1ccb7"}},
                {"Gray", {"#b4b5b9", "#b9b7ba", "#aeb1b8", "#99989b"}},
                {"Black", {}},
                {"Silver", {"#d7d9d8", "#dadcdb", "#dcdede"}},
                {"Rose Gold", {"#e4c1b9", "#e5bdb5"}},
                {"Blue", {"#46abe0"}},
                {"Green", {"#a1e877"}},
                {"White", {"#f5f4f7"}},
                {"Yellow", {"#faf189"}},
                {"Pink", {"#fe767a", "#e75090"}},
                {"Red", {"#c6353f"}},
            };
            for (const auto& list : kCodeLists) {
                // Matches the exact text, so the codes compare in lower case only.
                if (std::find(list.codes.begin(), list.codes.end(), colour) != list.codes.end()) {
                    result = std::string(list.colour);
                    break;
                }
            }
        }
        return result;
    }
    if (colour.empty()) return "Unknown";
    return catalogue::capitalized(colour);
}

std::string iDeviceUtil::getDeviceFrontColor(std::string_view colour) {
    if (isInteger(colour)) {
        const auto value = os::intValueOf(colour);
        return value == 1 ? "Black" : value == 2 ? "White" : "Unknown";
    }
    if (catalogue::startsWith(colour, "#")) {
        const auto rest = colour.substr(1);
        // These shortcuts agree with the brightness rule below: c8caca sums to 604/256, about
        // 2.36, and 3b3b3c to 178/256, about 0.70.
        if (rest == "c8caca" || rest == "e4e7e8" || rest == "e1e4e3") return "White";
        if (rest == "3b3b3c") return "Black";
        // strtoull would accept leading blanks, a sign or "0x" and stop quietly at a bad
        // character, so the digits are checked first.
        if (!catalogue::isHexDigits(rest)) return "Unknown";
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // be mistaken for a new one.
        errno = 0;
        unsigned long long value = std::strtoull(std::string(rest).c_str(), nullptr, 16);
        if (errno == ERANGE || value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;  // saturates like a 32-bit scan
        const double red = static_cast<double>((value >> 16) & 0xFF) / 256;
        const double green = static_cast<double>((value >> 8) & 0xFF) / 256;
        const double blue = static_cast<double>(value & 0xFF) / 256;
        // The threshold equals a channel sum of 384: 808080 reaches exactly 1.5 and is White,
        // 7f8080 gives 383/256 and is Black. Only the low 24 bits count, so the top byte of an
        // eight-digit value has no effect.
        return red + green + blue >= 1.5 ? "White" : "Black";
    }
    if (colour.empty()) return "Unknown";
    return catalogue::capitalized(colour);
}

std::vector<std::string> iDeviceUtil::ioregistryKeysForInfoType_rawMachName(
    int64_t infoType, std::string_view machName) {
    const auto s = catalogue::split(machName);
    // An incomplete identifier counts as 0,0 and so matches none of the numbered ranges below.
    const int64_t major = s.parts == 3 ? s.major : 0;
    const int64_t minor = s.parts == 3 ? s.minor : 0;
    switch (infoType) {
        case 0: {
            if (machName.empty()) return {};
            std::vector<std::string> names;
            if (catalogue::startsWith(machName, "iPhone")) {
                if (major == 3)
                    names.push_back("AppleH3CamIn");
                else if (major == 4 || major == 5)
                    names.push_back("AppleH4CamIn");
                else if (major >= 6 && major <= 8)
                    names.push_back("AppleH6CamIn");
                else if (major > 8)
                    names.push_back("AppleH9CamIn");
            }
            // Reached with no name by other families and by iPhones whose major number is below 3;
            // they get all nine candidates.
            if (names.empty()) {
                for (int i = 1; i <= 9; ++i)
                    names.push_back("AppleH" + std::to_string(i) + "CamIn");
            }
            names.push_back("isp");
            return names;
        }
        case 1:
            return {"AppleARMPMUCharger", "AppleSmartBattery", "charger"};
        case 2:
            return {"lcd"};
        case 3: {
            std::vector<std::string> names = {"AppleANS3NVMeController",
                                              "AppleANS2CGNVMeController",
                                              "AppleANS2NVMeController",
                                              "AppleEmbeddedNVMeController",
                                              "ASPStorage",
                                              "IOFlashStoragePartition"};
            // The name that fits the device, if one is found. It only changes the order, as the
            // other names stay in the list behind it.
            std::string own;
            if (!machName.empty() && catalogue::startsWith(machName, "iPhone")) {
                if (major > 12)
                    own = names[0];
                else if (major == 11 || major == 12)
                    own = names[1];
                else if (major == 10)
                    own = names[2];
                else if (major == 8 || major == 9)
                    own = names[3];
                else
                    own = (major > 4 && minor > 2) ? names[4] : names[5];
            } else if (!machName.empty() && catalogue::startsWith(machName, "iPad")) {
                // iPads are sorted by release date, not by identifier number. An iPad without a
                // date leaves own empty and the default order in place.
                const auto date = getReleaseDateWithMarketName(catalogue::marketNameOf(machName));
                if (date.size() == 2) {
                    const int year = date[0], month = date[1];
                    // Strictly later than the given month, so June 2018 fails after(2018, 6) and
                    // July passes. The tests run from newest to oldest because a recent date
                    // satisfies the older ones too.
                    auto after = [&](int y, int m) { return year > y || (year == y && month > m); };
                    if (after(2020, 6))
                        own = names[0];
                    else if (after(2018, 6))
                        own = names[1];
                    else if (after(2015, 10))
                        own = names[3];
                    else if (year > 2012)
                        own = names[4];
                    else
                        own = names[5];
                }
            }
            if (!own.empty()) {
                // own is a copy of one of the names, so find cannot miss, and erasing the original
                // does not disturb the value inserted next. The list keeps its six distinct names.
                names.erase(std::find(names.begin(), names.end(), own));
                names.insert(names.begin(), own);
            }
            return names;
        }
        case 4:
            return {"AppleMesaSEPDriver", "mesa"};
        case 5: {
            const auto& audio = tables().audioComponents;
            const auto* list = find(audio, catalogue::marketNameOf(machName));
            return list ? *list : audio.at("ALL");
        }
        default:
            return {};
    }
}

std::vector<std::string> iDeviceUtil::testArrayForMarketName() {
    // allMarketName returns a copy, so the extra names and the reordering leave the shared tables
    // untouched.
    auto names = allMarketName();
    for (const char* extra :
         {"iOS Simulator", "Unknown", "test market name 1", "test market name 2"}) {
        names.emplace_back(extra);
    }
    return randomOrderWithMutableArray(names);
}

std::vector<std::string> iDeviceUtil::testArrayForMachName() {
    auto names = allMachName();
    names.emplace_back("test mach name 1");
    names.emplace_back("test mach name 2");
    return randomOrderWithMutableArray(names);
}

std::vector<DeviceHardware> iDeviceUtil::testArrayForDeviceHardware() {
    auto kinds = allDeviceHardware();
    return randomOrderWithMutableArray(kinds);
}

// --- Utilities ---

bool iDeviceUtil::isInteger(std::string_view text) {
    // One integer, optionally signed, with nothing but white space around it.
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // Rejects empty text and a sign alone. Size is not checked, so a run of digits too long for
    // any integer type still passes.
    if (i == digits) return false;
    while (i < text.size() && isSpace(text[i])) ++i;
    // Anything left over fails the test: " -12 " passes, "1 2" and "1.5" do not.
    return i == text.size();
}

// True when version is at least required, compared number by number from the left: "10.3"
// satisfies "9.3.5" at the first number, and "10.0.1" satisfies "10.0".
bool iDeviceUtil::checkVersion_satisfy(std::string_view version, std::string_view required) {
    if (version.empty() || required.empty()) return false;
    auto components = [](std::string_view text) {
        std::vector<std::string_view> parts;
        size_t start = 0;
        while (true) {
            const auto dot = text.find('.', start);
            // Empty pieces are kept, so "10." yields "10" and "", and the integer check then
            // rejects the whole version.
            parts.push_back(text.substr(
                start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        return parts;
    };
    const auto have = components(version);
    const auto need = components(required);
    // Both texts are checked in full before comparing, so "11.x" fails even where its first number
    // would have settled the answer.
    for (auto part : have) {
        if (!isInteger(part)) return false;
    }
    for (auto part : need) {
        if (!isInteger(part)) return false;
    }
    for (size_t i = 0; i < need.size(); ++i) {
        // A version that runs out of numbers while still equal does not satisfy: "10" fails
        // against "10.0".
        if (i >= have.size()) return false;
        const auto a = os::intValueOf(have[i]);
        const auto b = os::intValueOf(need[i]);
        if (a > b) return true;
        if (a < b) return false;
    }
    return true;
}

bool iDeviceUtil::checkiOSVersion_satisfy(std::optional<std::string_view> iOSVersion,
                                          std::string_view required) {
    // Only a missing version falls back to the running system; an empty one is passed on and gives
    // false.
    if (iOSVersion) return checkVersion_satisfy(*iOSVersion, required);
    return checkVersion_satisfy(catalogue::runningSystemVersion(), required);
}

uint32_t iDeviceUtil::randomNumber() {
    return os::Random::shared().next32();
}
