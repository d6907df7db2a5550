#pragma once
// System facts of the simulated device: the kernel's control values (by name and by numeric
// selector, with the platform's sizes), memory, uptime, storage, processor ticks, virtual-memory
// statistics and the network interface list. Facts come from the profile, or from the Linux host
// where the profile asks for it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hw/Component.h"
#include "hw/Profile.h"

namespace hw {

class Device;

// Top-level classes and selectors of the numeric names.
inline constexpr int kCtlKern = 1;
inline constexpr int kCtlHw = 6;
inline constexpr int kHwMachine = 1, kHwModel = 2, kHwNcpu = 3, kHwByteOrder = 4, kHwPhysMem = 5,
                     kHwUserMem = 6, kHwPageSize = 7, kHwCpuFrequency = 15, kHwCacheLine = 16,
                     kHwL1ICacheSize = 17, kHwL1DCacheSize = 18, kHwL2CacheSize = 20,
                     kHwL3CacheSize = 22, kHwMemSize = 24, kHwAvailCpu = 25;
inline constexpr int kKernOsType = 1, kKernOsRelease = 2, kKernOsRevision = 3, kKernVersion = 4,
                     kKernHostname = 10, kKernOsVersion = 65;

// The kernel's control interface of the current device, with its semantics: a null buffer asks for
// the size; a buffer smaller than the value fails with ENOMEM (so a 4-byte read of a 64-bit value
// fails); texts include their terminating NUL; unknown names fail with ENOENT; writes with EPERM.
int sysctl(const int* name, unsigned nameLength, void* oldValue, size_t* oldLength,
           const void* newValue, size_t newLength);
int sysctlbyname(const char* name, void* oldValue, size_t* oldLength, const void* newValue,
                 size_t newLength);

struct CpuTicks {
    uint32_t user = 0, system = 0, idle = 0, nice = 0;
};

struct VmStatistics {
    uint32_t freeCount = 0, activeCount = 0, inactiveCount = 0, wireCount = 0;  // pages
};

struct LinkData {
    uint32_t bytesIn = 0, bytesOut = 0, packetsIn = 0, packetsOut = 0, errorsIn = 0, errorsOut = 0;
};

enum class AddressFamily { Link, IPv4, IPv6 };

// One entry of the interface address list: each interface has a link entry (with its counters)
// and one entry per address.
struct InterfaceAddress {
    std::string name;
    uint32_t flags = 0;
    AddressFamily family = AddressFamily::Link;
    std::string address;  // dotted or colon text; empty for the link entry
    std::string netmask;
    LinkData data;  // link entries only; counters wrap at 32 bits as the platform's do
};

// The radio an interface runs on: Wi-Fi for "en0" and the peer-to-peer "awdl"/"llw" links, cellular
// for the "pdp_ip" data contexts; none for the others (loopback, tunnels).
std::optional<Component> radioOfInterface(std::string_view interface);

struct FileSystemAttributes {
    uint64_t size = 0;
    uint64_t freeSize = 0;
};

class SystemInfo {
  public:
    explicit SystemInfo(Device& device);
    void load(const Profile& profile);

    int sysctl(const int* name, unsigned nameLength, void* oldValue, size_t* oldLength,
               const void* newValue, size_t newLength) const;
    int sysctlbyname(const char* name, void* oldValue, size_t* oldLength, const void* newValue,
                     size_t newLength) const;

    uint64_t physicalMemory() const;
    double systemUptime() const;  // seconds since boot
    uint32_t processorCount() const;

    // Storage of the volume holding the app (nullopt: the query fails).
    std::optional<uint64_t> volumeTotalCapacity() const;
    std::optional<uint64_t> volumeAvailableCapacityForImportantUsage() const;
    std::optional<FileSystemAttributes> fileSystemAttributes() const;

    // Per-processor tick counters since boot (nullopt: the statistics call fails).
    std::optional<std::vector<CpuTicks>> processorLoad() const;
    uint64_t pageSize() const;
    std::optional<VmStatistics> vmStatistics() const;
    // nullopt: the list cannot be read.
    std::optional<std::vector<InterfaceAddress>> interfaceAddresses() const;

    // Scripting.
    void setStorage(uint64_t capacity, uint64_t free,
                    std::optional<uint64_t> importantFree = std::nullopt);
    void setVolumeQueryFails(bool fails);
    void setFileSystemQueryFails(bool fails);
    void setPhysicalMemory(uint64_t bytes);
    void setVmStatistics(const VmStatistics& statistics);
    void setProcessorTicks(const std::vector<CpuTicks>& ticks);
    void setStatisticsFail(bool fail);  // processor and memory statistics calls
    void setInterfaces(const std::vector<InterfaceSpec>& interfaces);
    void setInterfaceListFails(bool fails);
    void addTraffic(const std::string& interface, uint64_t bytesIn, uint64_t bytesOut);
    // Replaces or adds a control value by name; numeric selectors keep their own values.
    void setControlValue(const std::string& name, int64_t value, bool wide = false);
    void setControlText(const std::string& name, const std::string& text);
    void removeControlValue(const std::string& name);

  private:
    // Whether the interface belongs to a radio that is dead or broken.
    bool radioDown(const std::string& interface) const;
    struct Entry {
        enum class Type { Int32, Int64, Text } type = Type::Int32;
        int64_t number = 0;
        std::string text;
    };
    static Entry int32(int64_t v);
    static Entry int64(int64_t v);
    static Entry text(std::string v);
    static int read(const Entry& entry, void* oldValue, size_t* oldLength, const void* newValue,
                    size_t newLength);
    void rebuildControlsLocked();
    double uptimeLocked() const;
    uint64_t physicalLocked() const;
    VmStatistics vmLocked() const;

    Device& device_;
    mutable std::mutex mutex_;
    Profile profile_;
    double loadedAt_ = 0;
    std::map<std::string, Entry> named_;
    std::map<std::pair<int, int>, Entry> numbered_;
    std::map<std::string, Entry> overrides_;
    std::vector<std::string> removed_;

    uint64_t physical_ = 0;
    uint64_t capacity_ = 0, free_ = 0, importantFree_ = 0;
    bool volumeFails_ = false, fileSystemFails_ = false, statisticsFail_ = false,
         interfacesFail_ = false;
    std::optional<VmStatistics> vm_;
    std::optional<std::vector<CpuTicks>> fixedTicks_;
    std::vector<InterfaceSpec> interfaces_;
};

}  // namespace hw
