/*
 * Answers lookups by number from fixed tables and the bundle's "servers" settings: server type to
 * address, API index to path, reply code to text, and extra-info key to id. In the plain tables
 * the position of an entry is its number, so entries can be added at the end but not inserted,
 * removed or reordered. The URL functions choose a host from the settings, then add a port or a
 * path. Numbers outside a table give a fallback value, not an error. The only shared state is the
 * pair of key lists, which initializeParameters() fills under their mutex and the getters copy
 * out.
 */
#include "server/makerServerUtil.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "os/Bundle.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Value.h"

// The two key lists, built once under the class lock.
struct makerServerUtil::KeyLists {
    // Guards both lists. Callers get copies, so no reference to a list is used outside the lock.
    std::mutex mutex;
    // An optional without a value means not built yet; once filled, a list is not built again.
    std::optional<std::vector<std::string>> extraInfo;
    std::optional<std::vector<std::string>> deviceInfo;
};

std::shared_ptr<makerServerUtil::KeyLists> makerServerUtil::makeKeyLists() {
    return std::make_shared<KeyLists>();
}

namespace {

// The deployment's hosts, with the command line's overrides; read at each call so that a changed
// bundle takes effect.
os::Value servers() {
    return os::Bundle::main().configuration("servers");
}

// Looks up in two steps, section and then key: text(settings, "serverHosts", "12") reads the entry
// "12" inside "serverHosts". Numbered servers are therefore keyed by their decimal text.
std::string text(const os::Value& settings, const char* section, const std::string& key) {
    return os::stringValue(os::valueForKey(os::valueForKey(settings, section), key));
}

// The position is the server type. The names of 0 to 14 come again at 17 to 31 and those of 15 and
// 16 at 33 and 34, with "Anti-Fraud" between at 32, so a name does not identify a type. Keep the
// declared size equal to the number of entries: a larger one compiles but leaves null pointers at
// the end.
constexpr std::array<const char*, 35> kServerNames = {
    "General",      "Demo",         "Developer",  "UAT",        "Velloran",  "Bak2",
    "In House",     "In House UAT", "In House 2", "In House 3", "Taiwan",    "QMR",
    "China",        "United State", "Europe",     "Brisko",     "Brisko HK", "General",
    "Demo",         "Developer",    "UAT",        "Velloran",   "Bak2",      "In House",
    "In House UAT", "In House 2",   "In House 3", "Taiwan",     "QMR",       "China",
    "United State", "Europe",       "Anti-Fraud", "Brisko",     "Brisko HK",
};

struct APIEntry {
    const char* path;
    const char* description;
};

// The position is the API index. 10 and 11 hold the same path on purpose of numbering: dropping
// one would shift every index from 12 on.
constexpr std::array<APIEntry, 22> kDefaultAPIs = {{
    {"api/app/login", "Login"},
    {"api/app/getDevice", "Check UUID"},
    {"api/app/exam/start", "Start testing"},
    {"api/app/exam/resume", "Resume testing"},
    {"api/app/exam/end", "Finish testing"},
    {"api/app/exam/update", "Update test result"},
    {"api/app/exam/log/upload", "Uploading exam log"},
    {"api/app/exam/comment", "Add test comment"},
    {"api/app/exam/fmi", "Check FMI state"},
    {"api/app/exam/stolen", "Check stolen state"},
    {"api/app/crash", "Sending crash log"},
    {"api/app/crash", "Sending crash log"},
    {"api/app/fakeserial/validate", "Checking hardware ID"},
    {"api/device/custom/show", "Checking custom information"},
    {"api/app/pricing/condition/show", "Getting appearance check info"},
    {"api/app/pricing/condition/update", "Sending appearance info"},
    {"api/app/pricing/show", "Getting appraisal price"},
    {"api/app/exam/photo/result", "Checking appearance result."},
    {"api/velloran/exam/rank", "(Not Velloran) Sending appearance rank."},
    {"api/velloran/exam/rank/custom", "(Not Velloran) Sending appearance inspection."},
    {"api/app/regDevice", "Downloading profile."},
    {"api/app/regDevice/ocr", "Testing"},
}};

// One partner's replacement for the default API of the same index; targetType and index together
// are the key.
struct TargetAPIEntry {
    uint64_t targetType;
    uint64_t index;
    APIEntry entry;
};

// Only the differences from kDefaultAPIs are listed, and each pair of targetType and index occurs
// once, so the order of the rows does not matter to the search.
constexpr std::array<TargetAPIEntry, 14> kTargetAPIs = {{
    {2, 20, {"api/tarnex/regDevice", "Downloading profile."}},
    {4, 0, {"api/velloran/login", "(Velloran) Login"}},
    {4, 2, {"api/velloran/exam/start", "(Velloran) Start testing"}},
    {4, 8, {"api/velloran/exam/fmi", "(Velloran) Check FMI state"}},
    {4, 15, {"api/velloran/pricing/condition/update", "(Velloran) Sending appearance info"}},
    {4, 16, {"api/velloran/pricing/show", "(Velloran) Getting appraisal price"}},
    {4, 18, {"api/velloran/exam/rank", "(Velloran) Sending appearance rank."}},
    {4, 19, {"api/velloran/exam/rank/custom", "(Velloran) Sending appearance inspection."}},
    {4, 20, {"api/velloran/regDevice", "(Velloran) Downloading profile."}},
    {6, 0, {"api/tallyfin/login", "(Tallyfin) Login"}},
    {6, 2, {"api/tallyfin/start", "(Tallyfin) Start testing"}},
    {6, 4, {"api/tallyfin/end", "(Tallyfin) Finish testing"}},
    {8, 4, {"api/brisko/exam/end", "(Brisko) Finish testing."}},
    {8, 5, {"api/brisko/exam/update", "(Brisko) Update test result"}},
}};

// General services: the host's key in the deployment settings, the path and the description.
struct GeneralEntry {
    // A key in the "generalHosts" section, not a host name. The value found there is joined to the
    // path with nothing between, so it has to bring its scheme and its closing slash.
    const char* host;
    const char* path;
    const char* description;
};

constexpr std::array<GeneralEntry, 8> kGeneralAPIs = {{
    {"headquarters", "api/record/new", "Get authorization."},
    {"logger", "api/upload_log", "Logger."},
    {"headquarters", "api/ipa/expiration", "Expiration date."},
    {"orvex", "app/login", "Orvex login."},
    {"orvex", "inspect/start", "Orvex inspect start."},
    {"orvex", "inspect/end", "Orvex inspect end."},
    {"orvex", "clean/start", "Orvex clean start."},
    {"orvex", "clean/end", "Orvex clean end."},
}};

// Rows 0 to 2 stand for the same services as rows 0 to 2 of kGeneralAPIs, and the two tables have
// to stay aligned. Higher indexes have no row here and use the general table even with a China
// flag.
constexpr std::array<GeneralEntry, 3> kChinaGeneralAPIs = {{
    {"chinaHeadquarters", "api/record/new", "Get authorization."},
    {"chinaLogger", "api/upload_log", "Logger."},
    {"chinaHeadquarters", "api/ipa/expiration", "Expiration date."},
}};

// Ordered from code -25 up to 0, so the position is the code plus 25. A new, lower code needs an
// entry at the front and a change of both the offset and the range check in
// debugInfoWithServerReply.
constexpr std::array<const char*, 26> kReplyTexts = {
    "The balance of the branch is not sufficient.",  // -25
    "APP can't be used.",
    "IMEI or Serial of device doesn't match.",
    "API key not existed.",
    "Your balance is not sufficient.",
    "The entrance code has expired.",  // -20
    "The number of recover data of test have reached the celling.",
    "Can't pricing",
    "The test is not finished.",
    "Model unsupported.",
    "Branch doesn't exist.",  // -15
    "Branch duplicated",
    "Operator doesn't exist.",
    "Operator duplicated",
    "Company doesn't exist.",
    "Illegal user.",  // -10
    "Account doesn't exist.",
    "Examination data invalid",
    "Test report doesn't exist.",
    "The checkup rule has not been set up.",
    "Invalid IP address.",  // -5
    "Error.",
    "The requested operation is invalid.",
    "Login failed.",
    "The parameter is incorrect.",
    "API succeeded.",  // 0
};

constexpr std::array<const char*, 6> kAppTypes = {"Preparation", "Tag",   "Cleaner",
                                                  "Scanner",     "Ready", "AntiFraud"};

// The position plus one is the id that getIDOfExtraInfoWithKey returns, from 1 to 85. Inserting or
// moving a key would change the ids of those after it, so new keys belong at the end.
constexpr std::array<const char*, 85> kExtraInfoKeys = {
    "ExtraInfoPhoneName",
    "ExtraInfoOSVersion",
    "ExtraInfoAppBundleID",
    "ExtraInfoAppVersion",
    "ExtraInfoTimeZone",
    "ExtraInfoTime",
    "ExtraInfoCarrierName",
    "ExtraInfoCarrierISO",
    "ExtraInfoCarrierMCC",
    "ExtraInfoCarrierMNC",
    "ExtraInfoCarrierAccessTechnology",
    "ExtraInfoCarrierVoIP",
    "ExtraInfoCarrierSignal",
    "ExtraInfoWWANIP",
    "ExtraInfoWiFiIP",
    "ExtraInfoGPSLatitude",
    "ExtraInfoGPSLongitude",
    "ExtraInfoGPSAddress",
    "ExtraInfoCPUScore",
    "ExtraInfoMemorySpeed",
    "ExtraInfoDiskWriteSpeed",
    "ExtraInfoDiskReadSpeed",
    "ExtraInfoFreeSpace",
    "ExtraInfoTotalSpace",
    "ExtraInfoJB",
    "ExtraInfoRoot",
    "ExtraInfoRefurbished",
    "ExtraInfoiCloud",
    "ExtraInfoGoogleID",
    "ExtraInfoTouchID",
    "ExtraInfoBatteryCycleCount",
    "ExtraInfoBatteryDesignedCapacity",
    "ExtraInfoBatteryRawCapacity",
    "ExtraInfoBatteryRawMaxCapacity",
    "ExtraInfoBatteryTemperature",
    "ExtraInfoBatteryVoltage",
    "ExtraInfoBatteryAmperage",
    "ExtraInfoBatteryModel",
    "ExtraInfoBatteryHealth",
    "ExtraInfoBaseBand",
    "ExtraInfoVendorVersion",
    "ExtraInfoLastBoot",
    "ExtraInfoBootTime",
    "ExtraInfoBatteryTechnology",
    "ExtraInfoWifiSignal",
    "ExtraInfoPasswordConfigured",
    "ExtraInfoWifiSSID",
    "ExtraInfoAccelerometerTemperature",
    "ExtraInfoGyroTemperature",
    "ExtraInfoCompassTemperature",
    "ExtraInfoPressureTemperature",
    "ExtraInfoPageSize",
    "ExtraInfoBatteryLevel",
    "ExtraInfoPhoneNumber",
    "ExtraInfoSSDModel",
    "ExtraInfoTouchIDStatus",
    "ExtraInfoAppleID",
    "ExtraInfoDevelopStatus",
    "ExtraInfoEnableiCloudBackup",
    "ExtraInfoManufacturingDate",
    "ExtraInfoOrigin",
    "ExtraInfoFindMyiPhone",
    "ExtraInfoActivation",
    "ExtraInfoComputerName",
    "ExtraInfoComputerOSVersion",
    "ExtraInfoComputerAppBundleID",
    "ExtraInfoComputerAppVersion",
    "ExtraInfoComputerExecutingTime",
    "ExtraInfoComputerModel",
    "ExtraInfoComputerMacAddress",
    "ExtraInfoComputerCPUID",
    "ExtraInfoComputerDiskSerial",
    "ExtraInfoComputerUUID",
    "ExtraInfoDeviceManager",
    "ExtraInfoSamsungLock",
    "ExtraInfoUSBDebuggingMode",
    "ExtraInfoBatteryNominalChargeCapacity",
    "ExtraInfoSalesCode",
    "ExtraInfoMacCPUModel",
    "ExtraInfoMacCPUFrequency",
    "ExtraInfoMacGPUModel",
    "ExtraInfoMacGPUMemory",
    "ExtraInfoMacDisplayManufactureDate",
    "ExtraInfoMacBatteryManufacturer",
    "ExtraInfoMacBatteryManufactureDate",
};

constexpr std::array<const char*, 49> kDeviceInfoKeys = {
    "SERIAL",
    "IMEI",
    "IMEI2",
    "UDID",
    "ECID",
    "ICCID",
    "ETHERNET_ADDRESS",
    "WIFI_ADDRESS",
    "BLUETOOTH_ADDRESS",
    "PRODUCT_TYPE",
    "HW_MODEL",
    "MANUFACTURER",
    "CAPACITY",
    "COLOR",
    "REGION",
    "MODEL_NUMBER",
    "RESOLUTION",
    "CPU_MODEL",
    "CPU_ARCH",
    "CORE_QUANTITY",
    "CPU_CACHE_L1I",
    "CPU_CACHE_L1D",
    "CPU_CACHE_L2",
    "MEMORY_CAPACITY",
    "REGULATORY_MODEL_NUMBER",
    "BATTERY_ID",
    "RAW_PANEL_ID",
    "SSD_ID",
    "IMSI",
    "MEID",
    "MLB_ID",
    "WIRELESS_BOARD_ID",
    "BACK_CAMERA_ID",
    "FRONT_CAMERA_ID",
    "BACK_TELECAMERA_ID",
    "BACK_UWIDECAMERA_ID",
    "MESA_ID",
    "IR_CAMERA_ID",
    "IR_PROJECTOR_ID",
    "YONKERS",
    "HAPTICS_ID",
    "RAW_PANEL_SERIAL",
    "ALS_ID",
    "COVERGLASS_ID",
    "LUNA_ID",
    "HYDRA_ACCESSORY_ID",
    "HYDRA_DEVICE_ID",
    "HYDRA_MODULE_ID",
    "JASPER_SNUM",
};

makerServerUtil::KeyLists& keyLists() {
    return os::shared<makerServerUtil::KeyLists>();
}

// The second range is the first one shifted by 17, as in kServerNames. Both serverURL and
// localServerIPs depend on this test, so they have to agree on the same types.
bool isInHouse(int64_t type) {
    return (type >= 6 && type <= 9) || (type >= 23 && type <= 26);
}

}  // namespace

// Builds the base address in one of three ways: in-house types from the local address list over
// http, a few types from a host name over https, and the others by reading a complete address from
// the settings.
std::string makerServerUtil::serverURL(int64_t type) {
    const os::Value settings = servers();
    if (isInHouse(type)) {
        const auto ips = localServerIPs(type);
        size_t element = 0;
        if (type == 8 || type == 25) element = 1;
        if (type == 9 || type == 26) element = 2;
        // The list comes from the settings and may be shorter than the type needs; the check keeps
        // the index inside it.
        const std::string address = element < ips.size() ? ips[element] : std::string();
        return httpURLWithServer_port_url(address, serverPort(type), "");
    }
    switch (type) {
        case 12:
        case 15:
        case 16:
        case 29:
        case 33:
        case 34:
            return httpsURLWithServer_port_url(text(settings, "serverHosts", std::to_string(type)),
                                               serverPort(type), "");
        default:
            break;
    }
    // Types outside 1 to 34 share the entry "0": both -3 and 40 read the same address as type 0.
    if (type < 1 || type > 34) type = 0;
    return text(settings, "serverAddresses", std::to_string(type));
}

// An empty result tells the URL builders to leave out the colon as well. Types 23 and 24 use the
// same in-house address, so the port is all that separates their URLs.
std::string makerServerUtil::serverPort(int64_t type) {
    switch (type) {
        case 12:
        case 15:
        case 21:
        case 29:
        case 33:
            return "8443";
        case 23:
        case 25:
        case 26:
            return "8080";
        case 24:
            return "9080";
        default:
            return "";
    }
}

// Reads the addresses in the order of the settings, which matters because serverURL picks them by
// position. If the entry is not an array, the list is empty.
std::vector<std::string> makerServerUtil::localServerIPs(int64_t type) {
    const os::Value settings = servers();
    const os::Value& ips = os::valueForKey(settings, "localServerIPs");
    std::vector<std::string> list;
    if (ips.is_array()) {
        for (const auto& ip : ips) list.push_back(os::stringValue(ip));
    }
    // Only in-house types see more than two addresses; serverURL needs the third for types 9 and
    // 26.
    if (!isInHouse(type) && list.size() > 2) list.resize(2);
    return list;
}

std::string makerServerUtil::serverDescriptionForServerURLType(int64_t type) {
    // The type is signed, so the lower bound is tested too before it becomes an index. Unlike
    // serverURL, an unknown type is not treated as type 0 but gives an empty name.
    return (type >= 0 && type < static_cast<int64_t>(kServerNames.size())) ? kServerNames[type]
                                                                           : "";
}

std::string makerServerUtil::httpsURLWithServer_port_url(const std::string& server,
                                                         const std::string& port,
                                                         const std::string& url) {
    return port.empty() ? os::format("https://%@/%@", server, url)
                        : os::format("https://%@:%@/%@", server, port, url);
}

std::string makerServerUtil::httpURLWithServer_port_url(const std::string& server,
                                                        const std::string& port,
                                                        const std::string& url) {
    return port.empty() ? os::format("http://%@/%@", server, url)
                        : os::format("http://%@:%@/%@", server, port, url);
}

std::string makerServerUtil::serverAPIURL_targetType_flag_debugInfo(uint64_t index,
                                                                    uint64_t targetType, uint64_t,
                                                                    std::string* debugInfo) {
    std::string path, description;
    // The partner's own entry comes first, the default second. Target type 6 with index 4 gives
    // "api/tallyfin/end", but with index 5 it has no row and falls through to
    // "api/app/exam/update".
    for (const auto& entry : kTargetAPIs) {
        if (entry.targetType == targetType && entry.index == index) {
            path = entry.entry.path;
            description = entry.entry.description;
            break;
        }
    }
    // An empty path means that no partner row matched. The bound keeps an index of 22 or more from
    // reading past the table.
    if (path.empty() && index < kDefaultAPIs.size()) {
        path = kDefaultAPIs[index].path;
        description = kDefaultAPIs[index].description;
    }
    // Written even when nothing matched, so the caller's string is then emptied and keeps no older
    // text.
    if (debugInfo) *debugInfo = description;
    return path;
}

// Tries the sources in turn: the test logger, the China table, then the general table, where test
// and development builds may get another host.
std::string makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(uint64_t index,
                                                                           uint64_t targetType,
                                                                           uint64_t flag,
                                                                           std::string* debugInfo) {
    const os::Value settings = servers();
    auto host = [&](const char* key) { return text(settings, "generalHosts", key); };
    std::string url, description;
    const bool test = flag & kServerFlagTest;
    const bool development = flag & kServerFlagDevelopment;
    // Test and development share one logger host. This applies to target type 0 only; other target
    // types go on to the tables.
    if (index == 1 && targetType == 0 && (test || development)) {
        url = host("loggerTest") + "api/upload_log";
        description = "Logger.";
    }
    // Assigns without looking at url, so a China flag replaces the test logger chosen above: flag
    // 0x104 with index 1 and target type 0 ends at "chinaLogger".
    if ((flag & (kServerFlagChina | kServerFlagChinaAlt)) && index < kChinaGeneralAPIs.size()) {
        const auto& entry = kChinaGeneralAPIs[index];
        url = host(entry.host) + entry.path;
        description = entry.description;
    }
    // A matched row leaves url non-empty even if its host is missing, because the path is there. A
    // China row without a host therefore does not fall back to the general host.
    if (url.empty() && index < kGeneralAPIs.size()) {
        const auto& entry = kGeneralAPIs[index];
        url = host(entry.host) + entry.path;
        description = entry.description;
        const std::string orvex = host("orvex");
        // The test for an empty host is needed because find("") succeeds at position 0, which
        // would put the replacement host in front of every general URL. Only URLs that contain the
        // "orvex" host are changed, and with both flags set the test host wins.
        if (!orvex.empty() && url.find(orvex) != std::string::npos && (test || development)) {
            url.replace(url.find(orvex), orvex.size(),
                        host(test ? "orvexTest" : "orvexDevelopment"));
        }
    }
    // A host the deployment does not name gives no service rather than a relative address.
    if (url.rfind("http", 0) != 0) {
        // Both are emptied together, so that debugInfo does not describe a service that has no
        // URL.
        url.clear();
        description.clear();
    }
    if (debugInfo) *debugInfo = description;
    return url;
}

std::string makerServerUtil::debugInfoWithServerReply(int64_t code) {
    // The range check comes before the cast, since a code below -25 would turn into a huge index.
    // Code -21 reads position 4, "Your balance is not sufficient."
    return (code >= -25 && code <= 0) ? kReplyTexts[static_cast<size_t>(code + 25)] : "Unknown.";
}

std::string makerServerUtil::appTypeString(uint64_t type) {
    // Type 1 and every type from 6 up give the same text, so "Tag" alone does not show that the
    // type was known.
    return type < kAppTypes.size() ? kAppTypes[type] : "Tag";
}

// May be called any number of times and from several threads: each list is built only if it is
// still absent, and the test and the build happen under one lock.
void makerServerUtil::initializeParameters() {
    KeyLists& lists = keyLists();
    std::lock_guard lock(lists.mutex);
    if (!lists.extraInfo) lists.extraInfo.emplace(kExtraInfoKeys.begin(), kExtraInfoKeys.end());
    if (!lists.deviceInfo) lists.deviceInfo.emplace(kDeviceInfoKeys.begin(), kDeviceInfoKeys.end());
}

// initializeParameters() has to finish before the lock is taken here, because it locks the same
// mutex and std::mutex must not be locked twice by one thread. It also guarantees that the
// optional has a value. The copy for the caller is made before the lock is released.
std::vector<std::string> makerServerUtil::extraInfoKeyArray() {
    initializeParameters();
    KeyLists& lists = keyLists();
    std::lock_guard lock(lists.mutex);
    return *lists.extraInfo;
}

// Follows the same order as extraInfoKeyArray: build first, then lock and copy.
std::vector<std::string> makerServerUtil::deviceInfoKeyArray() {
    initializeParameters();
    KeyLists& lists = keyLists();
    std::lock_guard lock(lists.mutex);
    return *lists.deviceInfo;
}

// Searches a fresh copy of the list from the front, comparing whole keys with case. The added one
// keeps 0 free for "not found": "ExtraInfoPhoneName" is 1 and "ExtraInfoMacBatteryManufactureDate"
// is 85. Each call copies all the keys, so a caller that looks up many may prefer to fetch the
// list once.
int64_t makerServerUtil::getIDOfExtraInfoWithKey(const std::string& key) {
    const auto keys = extraInfoKeyArray();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return static_cast<int64_t>(i) + 1;
    }
    return 0;
}
