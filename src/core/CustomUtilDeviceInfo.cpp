// Device facts of CustomUtil read through the simulated device: control values, processor names,
// storage and its display texts, the extra-information text, radios and the modified-system probe.
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "hw/FileProbe.h"
#include "hw/ScreenInfo.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hw/UrlOpener.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "services/DeviceIdentifier.h"

// Answers questions about the simulated device by reading control values, file-system figures,
// network interfaces and audio routes, and turns them into names, display texts and log lines.
// Numeric control values pass through int32ByName or getHWInfoLongLongById_subLevel, where a
// failed read becomes 0; texts pass through textById, where it becomes nullopt. getExtraInfo
// gathers these with storage, screen and database fields into one text. The state kept between
// calls is this storage total, an atomic so that threads can read and update it without a lock.
struct CustomUtil::VolumeMemory {
    std::atomic<uint64_t> total{0};
};

// VolumeMemory is only declared in the header, so the object has to be made here, where its
// members are known.
std::shared_ptr<CustomUtil::VolumeMemory> CustomUtil::makeVolumeMemory() {
    return std::make_shared<VolumeMemory>();
}

namespace {

// A 4-byte control value by name; 0 when it cannot be read.
int32_t int32ByName(const char* name) {
    // The value starts at 0 and the call is told of exactly 4 bytes of room. A failed read also
    // returns 0, so callers cannot tell it from a real 0.
    int32_t value = 0;
    size_t length = sizeof value;
    if (hw::sysctlbyname(name, &value, &length, nullptr, 0) != 0) return 0;
    return value;
}

// Text of at most `capacity` bytes (NUL included) of a numeric control name.
std::optional<std::string> textById(int32_t controlClass, int32_t name, size_t capacity) {
    const int mib[2] = {controlClass, name};
    std::vector<char> buffer(capacity, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t length = buffer.size();
    if (hw::sysctl(mib, 2, buffer.data(), &length, nullptr, 0) != 0) return std::nullopt;
    // The text ends at the first NUL, or at the reported length if there is none, so a value that
    // fills the buffer is not read past its end. A reported length of 6 for five letters and a NUL
    // gives a text of 5.
    return std::string(buffer.data(), strnlen(buffer.data(), std::min(length, buffer.size())));
}

void logStorageError(std::string_view domain, long code) {
    os::SystemLog::shared().write(
        os::format("Error Obtaining System Memory Info: Domain = %@, Code = %ld", domain, code));
}

constexpr std::string_view kStorageErrorDomain = "FileSystemAttributes";
constexpr long kStorageErrorCode = 1;  // the attributes could not be read

// The last total that the volume query gave, kept between calls so that a later query that
// fails still reports the disk's size rather than 0.
std::atomic<uint64_t>& rememberedTotal() {
    // A reference, not a copy: getSpaceRawSize assigns through it and so updates the value that
    // later calls see.
    return os::shared<CustomUtil::VolumeMemory>().total;
}

}  // namespace

std::optional<std::string> CustomUtil::getModelName() {
    // Unlike getHWInfoStringById_subLevel, which turns the same failure into an empty text without
    // a log line, this one logs it and lets the caller see nullopt.
    auto text = textById(hw::kCtlHw, hw::kHwModel, 100);
    if (!text) {
        os::SystemLog::shared().write("Get hw info error");
        return std::nullopt;
    }
    return text;
}

int64_t CustomUtil::getNumOfCPU() {
    // A failed read arrives as 0, so a caller that divides by the count has to allow for that.
    return static_cast<int64_t>(getHWInfoLongLongById_subLevel(hw::kCtlHw, hw::kHwNcpu));
}

uint64_t CustomUtil::getHWInfoLongLongById_subLevel(int32_t controlClass, int32_t name) {
    // Read at the value's own width: a 4-byte read of a 64-bit value (the memory size) fails.
    const int mib[2] = {controlClass, name};
    // The first call passes no buffer and only asks how wide the value is; the second one reads it
    // into a variable of that width.
    size_t length = 0;
    if (hw::sysctl(mib, 2, nullptr, &length, nullptr, 0) != 0) return 0;
    if (length == sizeof(uint64_t)) {
        uint64_t value = 0;
        if (hw::sysctl(mib, 2, &value, &length, nullptr, 0) != 0) return 0;
        return value;
    }
    uint32_t value = 0;
    // After the probe, length holds the value's own size. It is set back to the 4 bytes that are
    // really there, so the call is not told of more room than the variable has.
    length = sizeof value;
    if (hw::sysctl(mib, 2, &value, &length, nullptr, 0) != 0) return 0;
    // Widening from unsigned keeps large values positive: 0xFFFFFFFF becomes 4294967295 and does
    // not turn into a run of leading one bits.
    return value;
}

std::string CustomUtil::getHWInfoStringById_subLevel(int32_t controlClass, int32_t name) {
    return textById(controlClass, name, 100).value_or("");
}

std::string CustomUtil::getMachine(int32_t cpuType) {
    // A 64-bit type is its 32-bit number plus 16777216 (0x1000000): ARM is 12, so ARM64 is 12 +
    // 16777216 = 16777228. getCPUModel picks the subtype table by the prefix of the name returned
    // here.
    switch (cpuType) {
        case 7:
            return "X86";
        case 12:
            return "ARM";
        case 18:
            return "PPC";
        case 16777223:
            return "X86_64";
        case 16777228:
            return "ARM64";
        case 16777234:
            return "PPC64";
        default:
            return "???";
    }
}

std::string CustomUtil::getARMCpu(int32_t subtype) {
    static const char* const names[] = {"ARM_ALL", "???",     "???",       "???",        "???",
                                        "ARM_V4T", "ARM_V6",  "ARM_V5TEJ", "ARM_XSCALE", "ARM_V7",
                                        "ARM_V7F", "ARM_V7S", "ARM_V7K",   "ARM_V8"};
    const auto index = static_cast<uint32_t>(subtype);
    return index < std::size(names) ? names[index] : "???";
}

std::string CustomUtil::getARM64Cpu(int32_t subtype) {
    static const char* const names[] = {"ARM64_ALL", "ARM64_V8", "ARM64E"};
    const auto index = static_cast<uint32_t>(subtype);
    return index < std::size(names) ? names[index] : "???";
}

std::string CustomUtil::getCPUModel() {
    const int32_t type = int32ByName("hw.cputype");
    const int32_t subtype = int32ByName("hw.cpusubtype");
    const std::string machine = getMachine(type);
    std::string sub;
    // "ARM64" also begins with "ARM", so the longer prefix must be tested first; otherwise 64-bit
    // subtypes would be looked up in the 32-bit table. Other machines show the bare number, such
    // as "X86_64(8)".
    if (machine.starts_with("ARM64"))
        sub = getARM64Cpu(subtype);
    else if (machine.starts_with("ARM"))
        sub = getARMCpu(subtype);
    else
        sub = os::format("%d", subtype);
    return os::format("%@(%@)", machine, sub);
}

std::string CustomUtil::getCPUCache() {
    // The lambda shares its name with the namespace. That works because a name in front of "::" is
    // looked up only among namespaces and types, so hw::kHwL2CacheSize still means the constant.
    auto hw = [](int name) {
        return static_cast<long long>(getHWInfoLongLongById_subLevel(hw::kCtlHw, name));
    };
    return os::format("L1I:%lld|L1D:%lld|L2:%lld|L3:%lld", hw(hw::kHwL1ICacheSize),
                      hw(hw::kHwL1DCacheSize), hw(hw::kHwL2CacheSize), hw(hw::kHwL3CacheSize));
}

void CustomUtil::printCPUInformation() {
    auto& log = os::SystemLog::shared();
    // A name the system does not know is logged as 0, because int32ByName reports failure that
    // way.
    for (const char* name : {"hw.cputype", "hw.cpusubtype", "hw.cpu64bit_capable", "hw.physicalcpu",
                             "hw.logicalcpu", "machdep.cpu.family", "machdep.cpu.model"})
        log.write(os::format("%@: %d", name, int32ByName(name)));
    for (const char* name : {"kern.uuid", "kern.osrelease"}) {
        char buffer[100] = {};
        // One byte is held back so that the last one stays NUL; the std::string made from the
        // buffer then finds an end even if the value fills all the room.
        size_t length = sizeof buffer - 1;
        const bool ok = hw::sysctlbyname(name, buffer, &length, nullptr, 0) == 0;
        log.write(os::format("%@: %@", name, ok ? std::string(buffer) : std::string()));
    }
    log.write(
        os::format("HW_MACHINE: %@", getHWInfoStringById_subLevel(hw::kCtlHw, hw::kHwMachine)));
    log.write(os::format("HW_MODEL: %@", getHWInfoStringById_subLevel(hw::kCtlHw, hw::kHwModel)));
    // These go through the width-aware reader, since the memory size can be a 64-bit value that
    // int32ByName has no room for.
    const std::pair<const char*, int> numbers[] = {{"HW_NCPU", hw::kHwNcpu},
                                                   {"HW_MEMSIZE", hw::kHwMemSize},
                                                   {"HW_PHYSMEM", hw::kHwPhysMem},
                                                   {"HW_USERMEM", hw::kHwUserMem},
                                                   {"HW_CACHELINE", hw::kHwCacheLine},
                                                   {"HW_L1ICACHESIZE", hw::kHwL1ICacheSize},
                                                   {"HW_L1DCACHESIZE", hw::kHwL1DCacheSize}};
    for (const auto& [label, name] : numbers)
        log.write(os::format(
            "%@: %llu", label,
            static_cast<unsigned long long>(getHWInfoLongLongById_subLevel(hw::kCtlHw, name))));
    log.write(
        os::format("KERN_OSTYPE: %@", getHWInfoStringById_subLevel(hw::kCtlKern, hw::kKernOsType)));
    log.write(os::format("KERN_OSRELEASE: %@",
                         getHWInfoStringById_subLevel(hw::kCtlKern, hw::kKernOsRelease)));
    log.write(os::format("KERN_OSREV: %llu",
                         static_cast<unsigned long long>(
                             getHWInfoLongLongById_subLevel(hw::kCtlKern, hw::kKernOsRevision))));
    log.write(os::format("KERN_HOSTNAME: %@",
                         getHWInfoStringById_subLevel(hw::kCtlKern, hw::kKernHostname)));
    log.write(os::format("KERN_OSVERSION: %@",
                         getHWInfoStringById_subLevel(hw::kCtlKern, hw::kKernOsVersion)));
}

std::string CustomUtil::getExtraInfo() {
    auto& device = hw::Device::current();
    auto phoneInfo = [](const char* key, const char* fallback) {
        DBStatement statement = DBHelper::getInstance().rawQuery(
            "SELECT VALUE FROM PHONE_INFO WHERE KEY=?", {std::string(key)});
        // A missing row and a row whose VALUE is NULL both give the fallback, so the field is
        // present in the text either way.
        if (!statement.next()) return std::string(fallback);
        return statement.columnText(0).value_or(fallback);
    };
    auto hwNumber = [](int name) {
        return static_cast<unsigned long long>(getHWInfoLongLongById_subLevel(hw::kCtlHw, name));
    };
    auto hwText = [](int name) { return getHWInfoStringById_subLevel(hw::kCtlHw, name); };
    auto kernText = [](int name) { return getHWInfoStringById_subLevel(hw::kCtlKern, name); };

    auto& screen = device.screen();
    float width = 0, height = 0, scale = 0;
    // Native bounds and scale are used together or not at all; mixing native pixels with the plain
    // scale would describe a screen that does not exist.
    if (screen.nativeScale() > 0) {
        width = static_cast<float>(screen.nativeBounds().width);
        height = static_cast<float>(screen.nativeBounds().height);
        scale = static_cast<float>(screen.nativeScale());
    } else {
        width = static_cast<float>(screen.bounds().width);
        height = static_cast<float>(screen.bounds().height);
        scale = static_cast<float>(screen.scale());
    }

    // The order of this list is the order of the fields in the text. FREE_SIZE is in units of
    // 1048576 bytes, not the 10^6 that getFormattedSize uses for MB, and building the JB entry
    // runs the file probe of isJailbroken.
    const std::vector<std::pair<const char*, std::string>> fields = {
        {"CPU_TYPE", os::format("%d", int32ByName("hw.cputype"))},
        {"CPU_SUBTYPE", os::format("%d", int32ByName("hw.cpusubtype"))},
        {"CPU_TYPE_NAME", getCPUModel()},
        {"CPU64BIT", os::format("%d", int32ByName("hw.cpu64bit_capable"))},
        {"PHYSICAL_CPU", os::format("%d", int32ByName("hw.physicalcpu"))},
        {"LOGICAL_CPU", os::format("%d", int32ByName("hw.logicalcpu"))},
        {"CPU_FAMILY", os::format("%d", int32ByName("machdep.cpu.family"))},
        {"CPU_MODEL", os::format("%d", int32ByName("machdep.cpu.model"))},
        {"HW_MACHINE", hwText(hw::kHwMachine)},
        {"HW_MODEL", hwText(hw::kHwModel)},
        {"HW_NCPU", os::format("%llu", hwNumber(hw::kHwNcpu))},
        {"HW_MEMSIZE", os::format("%llu", hwNumber(hw::kHwMemSize))},
        {"HW_PHYSMEM", os::format("%llu", hwNumber(hw::kHwPhysMem))},
        {"HW_USERMEM", os::format("%llu", hwNumber(hw::kHwUserMem))},
        {"HW_CACHELINE", os::format("%llu", hwNumber(hw::kHwCacheLine))},
        {"HW_L1ICACHESIZE", os::format("%llu", hwNumber(hw::kHwL1ICacheSize))},
        {"HW_L1DCACHESIZE", os::format("%llu", hwNumber(hw::kHwL1DCacheSize))},
        {"HW_L2CACHESIZE", os::format("%llu", hwNumber(hw::kHwL2CacheSize))},
        {"HW_L3CACHESIZE", os::format("%llu", hwNumber(hw::kHwL3CacheSize))},
        {"KERN_OSTYPE", kernText(hw::kKernOsType)},
        {"KERN_OSRELEASE", kernText(hw::kKernOsRelease)},
        {"KERN_OSREV",
         os::format("%llu", static_cast<unsigned long long>(getHWInfoLongLongById_subLevel(
                                hw::kCtlKern, hw::kKernOsRevision)))},
        {"KERN_OSVERSION", kernText(hw::kKernOsVersion)},
        {"SCREEN_RESOLUTION", os::format("%.0fx%.0fx%.2f", width, height, scale)},
        {"NSProcessInfo",
         os::format("%llu#%.0f", static_cast<unsigned long long>(device.system().physicalMemory()),
                    device.system().systemUptime())},
        {"UIDevice", device.name()},
        {"FREE_SIZE", os::format("%lld", static_cast<long long>(getSpaceRawFreeSize() / 1048576))},
        {"JB", isJailbroken() ? "YES" : "NO"},
        {"APP_VERSION", os::format("%@#%@", getAppVersion(), getAppName())},
        {"GPS", phoneInfo("GPS", "-,-")},
        {"ADDRESS", phoneInfo("ADDRESS", "-")},
    };
    std::string text;
    for (const auto& [key, value] : fields) {
        // The separator goes before each field but the first, so the text has no bar at either
        // end: "CPU_TYPE:16777228|CPU_SUBTYPE:2|...".
        if (!text.empty()) text += '|';
        text += key;
        text += ':';
        text += value;
    }
    return text;
}

int64_t CustomUtil::getSpaceFreeSize() {
    auto attributes = hw::Device::current().system().fileSystemAttributes();
    // The free size comes from the file-system attributes alone; getSpaceRawFreeSize asks the
    // volume first and can therefore give another number.
    if (!attributes) {
        logStorageError(kStorageErrorDomain, kStorageErrorCode);
        return 0;
    }
    return static_cast<int64_t>(attributes->freeSize);
}

uint64_t CustomUtil::getSpaceRawSize() {
    auto& system = hw::Device::current().system();
    auto& total = rememberedTotal();
    // A fresh answer replaces the remembered total; a failed query leaves the old one in place.
    if (auto capacity = system.volumeTotalCapacity()) total = *capacity;
    // Reached with 0 only when no query has yet given a usable total. The attributes' size is
    // stored in the same place, so later calls return it until the volume query answers.
    if (total == 0) {
        if (auto attributes = system.fileSystemAttributes())
            total = attributes->size;
        else
            logStorageError(kStorageErrorDomain, kStorageErrorCode);
    }
    return total;
}

uint64_t CustomUtil::getSpaceRawFreeSize() {
    auto& system = hw::Device::current().system();
    // An answer of 0 counts as no answer, and the file-system attributes are tried next.
    if (auto important = system.volumeAvailableCapacityForImportantUsage(); important && *important)
        return *important;
    if (auto attributes = system.fileSystemAttributes()) return attributes->freeSize;
    logStorageError(kStorageErrorDomain, kStorageErrorCode);
    return 0;
}

uint64_t CustomUtil::getSpaceSize() {
    // Integer division drops the part below a full gigabyte: 127989493760 bytes give 127, and
    // doubling from 1 stops at 128. An unknown total of 0 gives 1. The quotient of a 64-bit number
    // stays below 2^35, so the shift cannot overflow.
    const uint64_t gigabytes = getSpaceRawSize() / 1000000000ULL;
    uint64_t size = 1;
    while (size < gigabytes) size <<= 1;
    return size;
}

std::string CustomUtil::getFormattedSize(uint64_t bytes) {
    const auto value = static_cast<double>(bytes);
    // The limits are exclusive, so exactly 1000000000 bytes show as "1000 MB" while 1500000000
    // show as "1.5 GB".
    if (bytes > 1000000000ULL) return os::format("%.1f GB", value / 1e9);
    if (bytes > 1000000ULL) return os::format("%.0f MB", value / 1e6);
    return os::format("%.0f KB", value / 1e3);
}

std::string CustomUtil::getFormattedSizeFloor(uint64_t bytes) {
    const auto value = static_cast<double>(bytes);
    // Rounded down in single precision, as the display has always done.
    auto floored = [](double quotient) {
        // The narrowing to float comes before the floor, and it can round up: 999999999 bytes are
        // 999.999999 MB, the nearest float is 1000, and the text is "1000 MB". Flooring the double
        // would give 999. For 2700000000 bytes the result is "2 GB".
        return static_cast<double>(std::floor(static_cast<float>(quotient)));
    };
    if (bytes > 1000000000000ULL) return os::format("%.0f TB", floored(value / 1e12));
    if (bytes > 1000000000ULL) return os::format("%.0f GB", floored(value / 1e9));
    if (bytes > 1000000ULL) return os::format("%.0f MB", floored(value / 1e6));
    return os::format("%.0f KB", floored(value / 1e3));
}

bool CustomUtil::isiPad() {
    return getMachRawName().starts_with("iPad");
}

bool CustomUtil::isHeadsetPluggedIn() {
    // Only outputs of the headphone port type count; other kinds of output do not make this true.
    for (const auto& port : hw::Device::current().audio().outputs())
        if (port.type == hw::kPortHeadphones) return true;
    return false;
}

bool CustomUtil::doesDeviceHaveNotch() {
    return getMachName() == "iPhoneX";
}

std::string CustomUtil::getOpenUUID() {
    // The dash keeps the result from being empty, so callers need no check of their own.
    std::string identifier = services::DeviceIdentifier::value();
    return identifier.empty() ? std::string("-") : identifier;
}

bool CustomUtil::isJailbroken() {
    auto& device = hw::Device::current();
    auto& files = device.files();
    // The first path found settles the answer, so the write probe and the URL query below run only
    // when none of these exists.
    for (const char* path :
         {"/Applications/Cydia.app", "/Library/MobileSubstrate/MobileSubstrate.dylib", "/bin/bash",
          "/usr/sbin/sshd", "/etc/apt"})
        if (files.fileExistsAtPath(path)) return true;
    const std::string probe = "/private/jailbreak.txt";
    // Succeeds only where the app may write outside its own directories. The file is removed
    // before returning, so the probe does not leave its own trace behind.
    if (files.writeString(probe, "This is a test.")) {
        files.removeItemAtPath(probe);
        return true;
    }
    return device.urls().canOpenURL("cydia://package/com.example.package");
}

bool CustomUtil::hasWiFiEnabled() {
    auto& device = hw::Device::current();
    const std::string version = device.systemVersion();
    // Only the major number is compared: "16.4" is cut to "16", and a version without a dot is
    // used whole. From 16 on the interface list is not consulted.
    if (os::intValueOf(version.substr(0, version.find('.'))) >= 16) return true;
    auto interfaces = device.system().interfaceAddresses();
    if (!interfaces) return false;
    // The list can hold several entries with one name, one for each address. A single "awdl0"
    // entry is not enough; it takes two or more.
    int count = 0;
    for (const auto& entry : *interfaces)
        if (entry.name == "awdl0") ++count;
    return count > 1;
}

bool CustomUtil::hasCellularEnabled() {
    auto interfaces = hw::Device::current().system().interfaceAddresses();
    if (!interfaces) return false;
    // An entry whose flags are exactly this value is passed over; with any further bit set, as in
    // 0x8051, a "pdp_ip" entry counts.
    constexpr uint32_t kMulticastPointToPoint = 0x8010;
    for (const auto& entry : *interfaces)
        if (entry.name.starts_with("pdp_ip") && entry.flags != kMulticastPointToPoint) return true;
    return false;
}

bool CustomUtil::checkSIMCard() {
    // Needs both a provider and a non-empty country code; a provider with an empty code counts as
    // no card.
    auto carrier = hw::Device::current().telephony().subscriberCellularProvider();
    return carrier && !carrier->mobileCountryCode.empty();
}
