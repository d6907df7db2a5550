/*
 * Answers system queries for the simulated device from a private copy of the profile, from
 * scripted values, or from the host where the profile asks for it. load must run first: it resets
 * the scripted state, notes the clock time that later growth is measured from, and builds the
 * control tables. Setters change state under mutex_, and those that affect control values rebuild
 * both tables at once, so a lookup only has to find an entry and copy it out. Queries test their
 * scripted failure first, then choose the source. Methods ending in Locked expect the caller to
 * hold mutex_, which is not recursive.
 */
#include "hw/SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "hw/Device.h"
#include "hw/HostFacts.h"
#include "os/Clock.h"
#include "os/Sandbox.h"

namespace hw {

namespace {

// Held as int64_t so that std::min can compare it with the 64-bit control values without a cast.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Keeps the low 32 bits, so a counter starts again from zero instead of sticking at its maximum:
// 2^32 + 5 becomes 5.
uint32_t wrap32(uint64_t v) {
    return static_cast<uint32_t>(v & 0xFFFFFFFFu);
}

}  // namespace

// The device is looked up on each call, so the answer follows whichever device is current at that
// moment.
int sysctl(const int* name, unsigned nameLength, void* oldValue, size_t* oldLength,
           const void* newValue, size_t newLength) {
    return Device::current().system().sysctl(name, nameLength, oldValue, oldLength, newValue,
                                             newLength);
}

int sysctlbyname(const char* name, void* oldValue, size_t* oldLength, const void* newValue,
                 size_t newLength) {
    return Device::current().system().sysctlbyname(name, oldValue, oldLength, newValue, newLength);
}

// The number stays 64 bits wide in the entry; the type tag decides how many bytes read hands out.
SystemInfo::Entry SystemInfo::int32(int64_t v) {
    return {Entry::Type::Int32, v, {}};
}
SystemInfo::Entry SystemInfo::int64(int64_t v) {
    return {Entry::Type::Int64, v, {}};
}
SystemInfo::Entry SystemInfo::text(std::string v) {
    return {Entry::Type::Text, 0, std::move(v)};
}

std::optional<Component> radioOfInterface(std::string_view interface) {
    // "en0" must match in full, so "en1" has no radio, while the other names match by prefix
    // because a number follows them.
    if (interface == "en0" || interface.starts_with("awdl") || interface.starts_with("llw"))
        return Component::WiFi;
    if (interface.starts_with("pdp_ip")) return Component::Cellular;
    return std::nullopt;
}

SystemInfo::SystemInfo(Device& device) : device_(device) {}

// Everything the control tables depend on has to be settled before the rebuild at the end.
// Scripted values, overrides and removals from an earlier load are dropped; of the failure flags,
// only the volume one can start out set, from the profile.
void SystemInfo::load(const Profile& profile) {
    std::lock_guard lock(mutex_);
    profile_ = profile;
    loadedAt_ = os::Clock::shared().now();
    physical_ = profile.memory.physical;
    capacity_ = profile.storage.capacity;
    free_ = profile.storage.free;
    importantFree_ = profile.storage.importantFree;
    volumeFails_ = profile.storage.volumeQueryFails;
    fileSystemFails_ = false;
    statisticsFail_ = false;
    interfacesFail_ = false;
    vm_.reset();
    fixedTicks_.reset();
    interfaces_ = profile.network.interfaces;
    overrides_.clear();
    removed_.clear();
    if (profile.host.memory) {
        // When the host cannot tell, the profile's own size stays in force.
        if (auto memory = host::physicalMemory()) physical_ = *memory;
        profile_.memory.pageSize = host::pageSize();
    }
    if (profile.host.cpu) {
        if (auto ticks = host::processorTicks()) {
            // The host gives one tick record per logical processor, so their number serves as the
            // core count. Physical cores are set to the same number.
            profile_.cpu.logicalCores = static_cast<int32_t>(ticks->size());
            profile_.cpu.physicalCores = profile_.cpu.logicalCores;
        }
    }
    rebuildControlsLocked();
}

// Builds both tables from scratch, in a fixed order: profile facts, removals, overrides, then the
// numeric table derived from the named one. Call it with mutex_ held after any change to profile_,
// physical_, vm_, overrides_ or removed_; otherwise lookups keep returning the old values.
void SystemInfo::rebuildControlsLocked() {
    const Profile& p = profile_;
    named_.clear();
    numbered_.clear();
    // Limited first, since a size above the signed maximum would turn negative in the cast.
    int64_t physical =
        static_cast<int64_t>(std::min<uint64_t>(physical_, std::numeric_limits<int64_t>::max()));
    VmStatistics vm = vmLocked();
    // The page count is widened before multiplying so that the product is not cut to 32 bits.
    int64_t wiredBytes = static_cast<int64_t>(uint64_t{vm.wireCount} * p.memory.pageSize);
    // User memory is what the wired pages leave, and zero if they exceed the physical size. With 1
    // GiB, 4096-byte pages and the default shares, 52428 wired pages take 214745088 bytes and
    // leave 858996736.
    int64_t user = std::max<int64_t>(0, physical - wiredBytes);

    named_["hw.machine"] = text(p.modelIdentifier);
    named_["hw.model"] = text(p.boardName);
    named_["hw.ncpu"] = int32(p.cpu.logicalCores);
    named_["hw.activecpu"] = int32(p.cpu.logicalCores);
    named_["hw.physicalcpu"] = int32(p.cpu.physicalCores);
    named_["hw.physicalcpu_max"] = int32(p.cpu.physicalCores);
    named_["hw.logicalcpu"] = int32(p.cpu.logicalCores);
    named_["hw.logicalcpu_max"] = int32(p.cpu.logicalCores);
    named_["hw.byteorder"] = int32(1234);
    named_["hw.memsize"] = int64(physical);
    // The 32-bit entry stops at its maximum: a 4 GiB device reports 2147483647 here and the full
    // size under hw.memsize.
    named_["hw.physmem"] = int32(std::min(physical, kInt32Max));
    named_["hw.usermem"] = int32(std::min(user, kInt32Max));
    named_["hw.pagesize"] = int64(static_cast<int64_t>(p.memory.pageSize));
    named_["hw.cputype"] = int32(p.cpu.type);
    named_["hw.cpusubtype"] = int32(p.cpu.subtype);
    named_["hw.cpu64bit_capable"] = int32(p.cpu.is64bit ? 1 : 0);
    named_["hw.cachelinesize"] = int64(p.cpu.cacheLine);
    // A fact the profile does not give gets no entry at all, so asking for it fails with ENOENT
    // instead of returning zero.
    if (p.cpu.family) named_["hw.cpufamily"] = int32(static_cast<int32_t>(*p.cpu.family));
    if (p.cpu.frequency) named_["hw.cpufrequency"] = int64(static_cast<int64_t>(*p.cpu.frequency));
    if (p.cpu.l1i) named_["hw.l1icachesize"] = int64(*p.cpu.l1i);
    if (p.cpu.l1d) named_["hw.l1dcachesize"] = int64(*p.cpu.l1d);
    if (p.cpu.l2) named_["hw.l2cachesize"] = int64(*p.cpu.l2);
    if (p.cpu.l3) named_["hw.l3cachesize"] = int64(*p.cpu.l3);
    if (p.cpu.machdepFamily) named_["machdep.cpu.family"] = int32(*p.cpu.machdepFamily);
    if (p.cpu.machdepModel) named_["machdep.cpu.model"] = int32(*p.cpu.machdepModel);
    named_["kern.ostype"] = text(p.kernel.type);
    named_["kern.osrelease"] = text(p.kernel.release);
    named_["kern.osrevision"] = int32(p.kernel.revision);
    named_["kern.version"] = text(p.kernel.version);
    named_["kern.hostname"] = text(p.kernel.hostname);
    named_["kern.osversion"] = text(p.systemBuild);
    if (!p.kernel.uuid.empty()) named_["kern.uuid"] = text(p.kernel.uuid);

    for (const auto& name : removed_) named_.erase(name);
    // Applied after the removals, so an override would bring a removed name back. The setters
    // prevent that by keeping each name in at most one of the two lists.
    for (const auto& [name, entry] : overrides_) named_[name] = entry;

    // The numeric selectors are the older 32-bit forms, except the memory size.
    auto numberOf = [&](const char* name) -> std::optional<int64_t> {
        // Looks in named_ after the overrides are in, so a replaced value also shows under its
        // numeric selector. A name that was removed, or overridden with the other kind of value,
        // loses its selector.
        auto it = named_.find(name);
        if (it == named_.end() || it->second.type == Entry::Type::Text) return std::nullopt;
        return it->second.number;
    };
    auto textOf = [&](const char* name) -> std::optional<std::string> {
        auto it = named_.find(name);
        if (it == named_.end() || it->second.type != Entry::Type::Text) return std::nullopt;
        return it->second.text;
    };
    auto put32 = [&](int cls, int sel, const char* name) {
        // Narrows entries that are 64-bit by name: a frequency of 3000000000 is returned whole by
        // name but as 2147483647 by number. It also means the page size takes 8 bytes by name and
        // 4 by number.
        if (auto v = numberOf(name)) numbered_[{cls, sel}] = int32(std::min(*v, kInt32Max));
    };
    auto putText = [&](int cls, int sel, const char* name) {
        if (auto v = textOf(name)) numbered_[{cls, sel}] = text(*v);
    };
    putText(kCtlHw, kHwMachine, "hw.machine");
    putText(kCtlHw, kHwModel, "hw.model");
    put32(kCtlHw, kHwNcpu, "hw.ncpu");
    put32(kCtlHw, kHwByteOrder, "hw.byteorder");
    put32(kCtlHw, kHwPhysMem, "hw.physmem");
    put32(kCtlHw, kHwUserMem, "hw.usermem");
    put32(kCtlHw, kHwPageSize, "hw.pagesize");
    put32(kCtlHw, kHwCpuFrequency, "hw.cpufrequency");
    put32(kCtlHw, kHwCacheLine, "hw.cachelinesize");
    put32(kCtlHw, kHwL1ICacheSize, "hw.l1icachesize");
    put32(kCtlHw, kHwL1DCacheSize, "hw.l1dcachesize");
    put32(kCtlHw, kHwL2CacheSize, "hw.l2cachesize");
    put32(kCtlHw, kHwL3CacheSize, "hw.l3cachesize");
    if (auto v = numberOf("hw.memsize")) numbered_[{kCtlHw, kHwMemSize}] = int64(*v);
    put32(kCtlHw, kHwAvailCpu, "hw.activecpu");
    putText(kCtlKern, kKernOsType, "kern.ostype");
    putText(kCtlKern, kKernOsRelease, "kern.osrelease");
    put32(kCtlKern, kKernOsRevision, "kern.osrevision");
    putText(kCtlKern, kKernVersion, "kern.version");
    putText(kCtlKern, kKernHostname, "kern.hostname");
    putText(kCtlKern, kKernOsVersion, "kern.osversion");
}

// Copies one entry out under the kernel's calling rules. The order of checks matters: a write
// attempt is refused before any output is touched, and the length pointer is checked before it is
// used.
int SystemInfo::read(const Entry& entry, void* oldValue, size_t* oldLength, const void* newValue,
                     size_t newLength) {
    if (newValue || newLength) {
        errno = EPERM;
        return -1;
    }
    // With neither buffer nor length, the call succeeds and only tells that the name exists.
    if (!oldLength) {
        if (oldValue) {
            errno = EFAULT;
            return -1;
        }
        return 0;
    }
    std::string bytes;
    if (entry.type == Entry::Type::Text) {
        bytes = entry.text;
        // The terminator counts towards the size, so a five-letter text needs a 6-byte buffer.
        bytes.push_back('\0');
    } else if (entry.type == Entry::Type::Int32) {
        auto v = static_cast<int32_t>(entry.number);
        bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
        int64_t v = entry.number;
        bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    }
    if (!oldValue) {
        *oldLength = bytes.size();
        return 0;
    }
    if (*oldLength < bytes.size()) {
        // The kernel copies what fits and reports the size it needed.
        std::memcpy(oldValue, bytes.data(), *oldLength);
        *oldLength = bytes.size();
        errno = ENOMEM;
        return -1;
    }
    // A larger buffer is accepted, but only the value's own bytes are written. Reading an Int32
    // entry into 8 bytes fills the first four and sets the length to 4, so the caller has to check
    // the length.
    std::memcpy(oldValue, bytes.data(), bytes.size());
    *oldLength = bytes.size();
    return 0;
}

int SystemInfo::sysctl(const int* name, unsigned nameLength, void* oldValue, size_t* oldLength,
                       const void* newValue, size_t newLength) const {
    if (!name || nameLength < 2) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard lock(mutex_);
    // The table holds only pairs of class and selector; a longer name is well formed but unknown,
    // and ends as ENOENT rather than EINVAL.
    auto it = nameLength == 2 ? numbered_.find({name[0], name[1]}) : numbered_.end();
    if (it == numbered_.end()) {
        errno = ENOENT;
        return -1;
    }
    return read(it->second, oldValue, oldLength, newValue, newLength);
}

int SystemInfo::sysctlbyname(const char* name, void* oldValue, size_t* oldLength,
                             const void* newValue, size_t newLength) const {
    if (!name) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard lock(mutex_);
    auto it = named_.find(name);
    if (it == named_.end()) {
        errno = ENOENT;
        return -1;
    }
    return read(it->second, oldValue, oldLength, newValue, newLength);
}

uint64_t SystemInfo::physicalLocked() const {
    return physical_;
}

uint64_t SystemInfo::physicalMemory() const {
    std::lock_guard lock(mutex_);
    return physicalLocked();
}

// Falls through to the simulated uptime when the host gives none. Simulated uptime is the
// profile's value plus the clock time since load, so 3600 becomes 3620 after 20 seconds; a clock
// set back before the load adds nothing.
double SystemInfo::uptimeLocked() const {
    if (profile_.host.uptime) {
        if (auto up = host::uptime()) return *up;
    }
    return profile_.uptime + std::max(0.0, os::Clock::shared().now() - loadedAt_);
}

double SystemInfo::systemUptime() const {
    std::lock_guard lock(mutex_);
    return uptimeLocked();
}

uint32_t SystemInfo::processorCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(profile_.cpu.logicalCores);
}

// Shares its failure flag with the important-usage query, while fileSystemAttributes has its own,
// so either kind of query can fail while the other still answers.
std::optional<uint64_t> SystemInfo::volumeTotalCapacity() const {
    std::lock_guard lock(mutex_);
    if (volumeFails_) return std::nullopt;
    if (profile_.host.storage) {
        auto fs = host::storage(os::Sandbox::shared().home());
        // A failed host query is reported as a failure; the profile's capacity is not put in its
        // place.
        return fs ? std::optional<uint64_t>(fs->size) : std::nullopt;
    }
    return capacity_;
}

std::optional<uint64_t> SystemInfo::volumeAvailableCapacityForImportantUsage() const {
    std::lock_guard lock(mutex_);
    if (volumeFails_) return std::nullopt;
    if (profile_.host.storage) {
        auto fs = host::storage(os::Sandbox::shared().home());
        return fs ? std::optional<uint64_t>(fs->freeSize) : std::nullopt;
    }
    return importantFree_;
}

std::optional<FileSystemAttributes> SystemInfo::fileSystemAttributes() const {
    std::lock_guard lock(mutex_);
    if (fileSystemFails_) return std::nullopt;
    if (profile_.host.storage) return host::storage(os::Sandbox::shared().home());
    return FileSystemAttributes{capacity_, free_};
}

std::optional<std::vector<CpuTicks>> SystemInfo::processorLoad() const {
    std::lock_guard lock(mutex_);
    if (statisticsFail_) return std::nullopt;
    // Scripted ticks come before the host's, which is why setProcessorTicks need not clear the
    // host flag.
    if (fixedTicks_) return fixedTicks_;
    if (profile_.host.cpu) return host::processorTicks();
    // Ticks at 100 per second: the profile's counts at load, then the profile's load share.
    double elapsedTicks = std::max(0.0, os::Clock::shared().now() - loadedAt_) * 100.0;
    double bootTicks = profile_.uptime * 100.0;
    std::vector<CpuTicks> out;
    for (int32_t core = 0; core < profile_.cpu.logicalCores; ++core) {
        // Given counts already cover the time up to load, so the boot time is used as a base only
        // when there are none.
        double base = profile_.cpu.ticks.empty() ? bootTicks : 0;
        double t = base + elapsedTicks;
        // With an uptime of 1000 s, 10 s since load, a load of 0.5 and no given counts, t is
        // 101000 ticks: half is idle and the busy half splits into roughly 35350 user and 15150
        // system. Every core gets the same figures.
        double busy = t * profile_.cpu.load;
        CpuTicks ticks;
        ticks.user = wrap32(static_cast<uint64_t>(busy * 0.7));
        ticks.system = wrap32(static_cast<uint64_t>(busy * 0.3));
        ticks.idle = wrap32(static_cast<uint64_t>(t - busy));
        if (!profile_.cpu.ticks.empty()) {
            // Indexed by core, so a profile that gives counts must give them for each logical
            // core. The unsigned additions wrap at 32 bits like the counters themselves.
            const auto& given = profile_.cpu.ticks[static_cast<size_t>(core)];
            ticks.user += given[0];
            ticks.system += given[1];
            ticks.idle += given[2];
            ticks.nice += given[3];
        }
        out.push_back(ticks);
    }
    return out;
}

uint64_t SystemInfo::pageSize() const {
    std::lock_guard lock(mutex_);
    return profile_.memory.pageSize;
}

// Scripted counts win, then the profile's if at least one is nonzero, and last fixed shares of
// physical memory. Counts given in the profile are taken as a set, so one left at zero stays zero.
VmStatistics SystemInfo::vmLocked() const {
    if (vm_) return *vm_;
    const auto& m = profile_.memory;
    if (m.freePages || m.activePages || m.inactivePages || m.wiredPages) {
        return {m.freePages, m.activePages, m.inactivePages, m.wiredPages};
    }
    // The page size must not be zero here. The shares add up to 0.9, so the four counts do not
    // account for all of the memory.
    auto total = static_cast<double>(physical_ / profile_.memory.pageSize);
    auto share = [&](double f) { return static_cast<uint32_t>(total * f); };
    return {share(0.2), share(0.3), share(0.2), share(0.2)};
}

std::optional<VmStatistics> SystemInfo::vmStatistics() const {
    std::lock_guard lock(mutex_);
    if (statisticsFail_) return std::nullopt;
    if (profile_.host.memory) return host::vmStatistics();
    return vmLocked();
}

// Must be called without mutex_ held. An interface that belongs to no radio, such as loopback, is
// never down.
bool SystemInfo::radioDown(const std::string& interface) const {
    // Read before the lock: the device's own lock is never taken inside this one.
    const std::optional<Component> radio = radioOfInterface(interface);
    return radio && !device_.partWorks(*radio);
}

std::optional<std::vector<InterfaceAddress>> SystemInfo::interfaceAddresses() const {
    std::vector<InterfaceSpec> interfaces;
    double days = 0;
    {
        // Takes a snapshot and releases the lock before the loop, because radioDown asks the
        // device for its parts.
        std::lock_guard lock(mutex_);
        if (interfacesFail_) return std::nullopt;
        if (profile_.host.interfaces) return host::interfaces();
        interfaces = interfaces_;
        // Background use grows with the fraction of a day since load: after 12 hours, 1000000
        // daily bytes add 500000 bytes and, rounded up, 334 packets. It is worked out afresh for
        // each call and never stored in interfaces_, so repeated calls do not count it twice.
        days = std::max(0.0, os::Clock::shared().now() - loadedAt_) / 86400.0;
    }
    std::vector<InterfaceAddress> out;
    for (const InterfaceSpec& spec : interfaces) {
        InterfaceAddress link;
        link.name = spec.name;
        link.flags = spec.flags;
        link.family = AddressFamily::Link;
        // The background use so far, in packets of a typical size as addTraffic counts them.
        const auto backgroundIn =
            static_cast<uint64_t>(static_cast<double>(spec.dailyBytesIn) * days);
        const auto backgroundOut =
            static_cast<uint64_t>(static_cast<double>(spec.dailyBytesOut) * days);
        // The sums are made in 64 bits and cut to 32 only here, so the stored totals do not lose
        // their upper part.
        link.data = {wrap32(spec.bytesIn + backgroundIn),
                     wrap32(spec.bytesOut + backgroundOut),
                     wrap32(spec.packetsIn + (backgroundIn + 1499) / 1500),
                     wrap32(spec.packetsOut + (backgroundOut + 1499) / 1500),
                     wrap32(spec.errorsIn),
                     wrap32(spec.errorsOut)};
        if (radioDown(spec.name)) {
            // A dead radio's interface is listed but down: no address, nothing sent or received.
            link.flags &= ~(kIffUp | kIffRunning);
            link.data = {};
            out.push_back(link);
            continue;
        }
        // The link entry goes ahead of the interface's addresses and alone carries counters;
        // address entries leave their data at zero.
        out.push_back(link);
        if (spec.ipv4) {
            InterfaceAddress v4;
            v4.name = spec.name;
            v4.flags = spec.flags;
            v4.family = AddressFamily::IPv4;
            v4.address = *spec.ipv4;
            v4.netmask = spec.netmask;
            out.push_back(v4);
        }
        for (const std::string& address : spec.ipv6) {
            InterfaceAddress v6;
            v6.name = spec.name;
            v6.flags = spec.flags;
            v6.family = AddressFamily::IPv6;
            v6.address = address;
            // Every IPv6 address is listed with a 64-bit prefix; the interface's own netmask is
            // used for IPv4 only.
            v6.netmask = "ffff:ffff:ffff:ffff::";
            out.push_back(v6);
        }
    }
    return out;
}

// Free space cannot exceed the capacity: 120 free of 100 is stored as 100. Without a separate
// important-usage figure, the plain free space serves for both. Clearing the host flag makes the
// queries use these values.
void SystemInfo::setStorage(uint64_t capacity, uint64_t free,
                            std::optional<uint64_t> importantFree) {
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    free_ = std::min(free, capacity);
    importantFree_ = std::min(importantFree.value_or(free), capacity);
    profile_.host.storage = false;
}

void SystemInfo::setVolumeQueryFails(bool fails) {
    std::lock_guard lock(mutex_);
    volumeFails_ = fails;
}

void SystemInfo::setFileSystemQueryFails(bool fails) {
    std::lock_guard lock(mutex_);
    fileSystemFails_ = fails;
}

// Clearing the host flag also moves vmStatistics to simulated counts. Unless counts were scripted
// or given in the profile, those follow the new size.
void SystemInfo::setPhysicalMemory(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    physical_ = bytes;
    profile_.host.memory = false;
    rebuildControlsLocked();
}

void SystemInfo::setVmStatistics(const VmStatistics& statistics) {
    std::lock_guard lock(mutex_);
    vm_ = statistics;
    profile_.host.memory = false;
    // Needed because hw.usermem is derived from the wired page count.
    rebuildControlsLocked();
}

// Changes only the tick counters; the core count seen by processorCount and hw.ncpu stays as
// loaded, whatever the length of the list.
void SystemInfo::setProcessorTicks(const std::vector<CpuTicks>& ticks) {
    std::lock_guard lock(mutex_);
    fixedTicks_ = ticks;
}

void SystemInfo::setStatisticsFail(bool fail) {
    std::lock_guard lock(mutex_);
    statisticsFail_ = fail;
}

void SystemInfo::setInterfaces(const std::vector<InterfaceSpec>& interfaces) {
    std::lock_guard lock(mutex_);
    interfaces_ = interfaces;
    profile_.host.interfaces = false;
}

void SystemInfo::setInterfaceListFails(bool fails) {
    std::lock_guard lock(mutex_);
    interfacesFail_ = fails;
}

void SystemInfo::addTraffic(const std::string& interface, uint64_t bytesIn, uint64_t bytesOut) {
    // Asked before locking, as radioDown requires. Traffic over a dead radio is dropped, so it
    // does not appear later if the radio works again.
    if (radioDown(interface)) return;
    std::lock_guard lock(mutex_);
    for (InterfaceSpec& spec : interfaces_) {
        if (spec.name != interface) continue;
        spec.bytesIn += bytesIn;
        spec.bytesOut += bytesOut;
        // Packets of a typical size, so packet counters move with the bytes.
        spec.packetsIn += (bytesIn + 1499) / 1500;
        spec.packetsOut += (bytesOut + 1499) / 1500;
    }
}

void SystemInfo::setControlValue(const std::string& name, int64_t value, bool wide) {
    std::lock_guard lock(mutex_);
    // Lifts an earlier removal of the name. The override is kept apart from named_ so that it
    // outlasts later rebuilds, until the next load.
    std::erase(removed_, name);
    overrides_[name] = wide ? int64(value) : int32(value);
    rebuildControlsLocked();
}

void SystemInfo::setControlText(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    std::erase(removed_, name);
    overrides_[name] = text(value);
    rebuildControlsLocked();
}

void SystemInfo::removeControlValue(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The override has to go too, since overrides are applied after removals and would put the
    // name back. The name stays in removed_ so that later rebuilds leave out the profile's value
    // as well.
    overrides_.erase(name);
    removed_.push_back(name);
    rebuildControlsLocked();
}

}  // namespace hw
