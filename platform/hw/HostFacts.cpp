/*
 * Reads facts about the Linux host and reports them in the platform's own types. The sources are
 * text files under /proc and the system calls for file systems, page size and network interfaces.
 * Nothing is cached, so every call reads the host again. Where a source cannot be read, the result
 * is empty rather than a made-up number, except for the page size, which has a fallback.
 */
#include "hw/HostFacts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "os/Sandbox.h"

namespace hw::host {

namespace {

// Values of /proc/meminfo in bytes, by name.
std::map<std::string, uint64_t> memInfo() {
    // A line such as "MemTotal: 16384 kB" becomes the key MemTotal with 16777216 bytes. Lines
    // without a number are skipped, and an unreadable file gives an empty map, which callers
    // notice by a missing key.
    std::map<std::string, uint64_t> out;
    std::istringstream in(os::file::read("/proc/meminfo").value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kb = 0;
        if (fields >> key >> kb) {
            if (!key.empty() && key.back() == ':') key.pop_back();
            out[key] = kb * 1024;
        }
    }
    return out;
}

// Translates bit by bit, so nothing depends on the two systems giving a flag the same value. Linux
// flags not listed here are dropped.
uint32_t platformFlags(unsigned linuxFlags) {
    uint32_t flags = 0;
    if (linuxFlags & IFF_UP) flags |= kIffUp;
    if (linuxFlags & IFF_BROADCAST) flags |= kIffBroadcast;
    if (linuxFlags & IFF_LOOPBACK) flags |= kIffLoopback;
    if (linuxFlags & IFF_POINTOPOINT) flags |= kIffPointToPoint;
    if (linuxFlags & IFF_RUNNING) flags |= kIffRunning;
    if (linuxFlags & IFF_NOARP) flags |= kIffNoArp;
    if (linuxFlags & IFF_PROMISC) flags |= kIffPromisc;
    if (linuxFlags & IFF_MULTICAST) flags |= kIffMulticast;
    return flags;
}

std::string addressText(const sockaddr* address) {
    if (!address) return {};
    // Sized for the longest IPv6 text, which also fits IPv4. It starts zeroed, so a family handled
    // by neither branch gives an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

std::optional<uint64_t> physicalMemory() {
    auto info = memInfo();
    auto it = info.find("MemTotal");
    if (it == info.end()) return std::nullopt;
    return it->second;
}

std::optional<double> uptime() {
    std::istringstream in(os::file::read("/proc/uptime").value_or(""));
    double seconds = 0;
    // The file's first number is the time since boot; the idle time after it is left unread.
    if (!(in >> seconds)) return std::nullopt;
    return seconds;
}

std::optional<FileSystemAttributes> storage(const std::filesystem::path& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    // Counts are in units of f_frsize, not f_bsize. f_bavail leaves out the blocks reserved for
    // the superuser. Widening before the multiplication keeps large disks from overflowing where
    // the counts are 32 bits.
    return FileSystemAttributes{uint64_t{fs.f_blocks} * fs.f_frsize,
                                uint64_t{fs.f_bavail} * fs.f_frsize};
}

std::optional<std::vector<CpuTicks>> processorTicks() {
    const auto text = os::file::read("/proc/stat");
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::vector<CpuTicks> out;
    std::string line;
    while (std::getline(in, line)) {
        // Keeps "cpu0", "cpu1" and so on. The first line, "cpu" followed by a space, is the sum
        // over all processors and would count as one more.
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 ||
            !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        std::istringstream fields(line);
        std::string name;
        uint64_t user = 0, nice = 0, system = 0, idle = 0;
        if (!(fields >> name >> user >> nice >> system >> idle)) continue;
        // The kernel writes user, nice, system, idle, but nice goes last here. The casts keep the
        // low 32 bits, so a long-running counter wraps to 0.
        out.push_back({static_cast<uint32_t>(user), static_cast<uint32_t>(system),
                       static_cast<uint32_t>(idle), static_cast<uint32_t>(nice)});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

uint64_t pageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    // The fallback is never 0, which vmStatistics relies on when it divides.
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

std::optional<VmStatistics> vmStatistics() {
    auto info = memInfo();
    if (!info.count("MemFree")) return std::nullopt;
    uint64_t page = pageSize();
    // Adds up bytes before dividing, so rounding down happens once: with pages of 4096 bytes, two
    // values of 6 kB make 3 pages, not 1 + 1. A missing key counts as 0.
    auto pages = [&](std::initializer_list<const char*> keys) {
        uint64_t bytes = 0;
        for (const char* key : keys) bytes += info.count(key) ? info[key] : 0;
        return static_cast<uint32_t>(bytes / page);
    };
    VmStatistics vm;
    vm.freeCount = pages({"MemFree"});
    vm.activeCount = pages({"Active"});
    vm.inactiveCount = pages({"Inactive"});
    // Memory the kernel keeps for itself and cannot page out.
    vm.wireCount = pages({"Unevictable", "KernelStack", "PageTables", "SUnreclaim"});
    return vm;
}

std::optional<std::vector<InterfaceAddress>> interfaces() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return std::nullopt;
    // Owns the whole list, so it is freed on every way out, including an exception while the
    // entries are built.
    std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::vector<InterfaceAddress> out;
    for (ifaddrs* a = list.get(); a; a = a->ifa_next) {
        // An interface may be listed without an address, and the switch below reads the family
        // through this pointer.
        if (!a->ifa_addr) continue;
        InterfaceAddress entry;
        entry.name = a->ifa_name ? a->ifa_name : "";
        entry.flags = platformFlags(a->ifa_flags);
        switch (a->ifa_addr->sa_family) {
            case AF_PACKET: {
                entry.family = AddressFamily::Link;
                // For a link entry ifa_data points to the traffic counters. It may be null, and
                // then the entry keeps its default data.
                if (auto* stats = static_cast<const rtnl_link_stats*>(a->ifa_data)) {
                    entry.data = {stats->rx_bytes,   stats->tx_bytes,  stats->rx_packets,
                                  stats->tx_packets, stats->rx_errors, stats->tx_errors};
                }
                break;
            }
            case AF_INET:
                entry.family = AddressFamily::IPv4;
                entry.address = addressText(a->ifa_addr);
                entry.netmask = addressText(a->ifa_netmask);
                break;
            case AF_INET6:
                entry.family = AddressFamily::IPv6;
                entry.address = addressText(a->ifa_addr);
                entry.netmask = addressText(a->ifa_netmask);
                break;
            default:
                // Continues the for loop, not the switch, so an entry of another family is never
                // added.
                continue;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace hw::host
