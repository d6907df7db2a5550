#include "app/HostLimits.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "os/Format.h"
#include "os/Sandbox.h"

// Measured at each kind of run's peak (one-tap on every shipped model, --professional, --recycle
// against the loopback servers, --test, --tab status), with the allocator held to two arenas; each
// figure is the largest with room above it for what another host's libraries take.
// Address space: up to about 790 MB, at a kiosk visit or a one-tap run while the memory test holds
// its buffers (the figure varies from run to run with the threads alive at that moment).
const rlim_t HostLimits::kAddressSpaceKiB = 1024 * 1024;
// Open files: 16 at most (the database and its journal, the log, the bundle's files as they are
// read, the loopback connections, the storage test's scratch files side by side).
const rlim_t HostLimits::kOpenFiles = 64;
// Threads: 14 at most, the CPU test's workers and the libraries' own among them (the text
// engine's font threads, which come and go as fonts are first looked up).
const rlim_t HostLimits::kThreads = 32;

namespace {

// A process that ends between the open of its /proc file and the read leaves a read error
// (ESRCH): such a file holds nothing.
std::string hostFileText(const std::filesystem::path& path) {
    return os::file::read(path).value_or(std::string());
}

// A process's folder of /proc is named by its number alone.
bool isProcessNumber(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::optional<rlim_t> limitOf(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return limit.rlim_cur;
}

}  // namespace

HostLimits::Limits HostLimits::current() {
    Limits limits;
    if (const auto as = limitOf(RLIMIT_AS)) limits.addressSpaceKiB = *as / 1024;
    limits.openFiles = limitOf(RLIMIT_NOFILE);
    limits.threads = limitOf(RLIMIT_NPROC);
    limits.threadsExempt = exemptFromProcessLimit(::getuid(), hostFileText("/proc/self/status"));
    limits.threadsInUse = threadsOfOtherProcesses(::getuid(), "/proc", ::getpid());
    return limits;
}

bool HostLimits::exemptFromProcessLimit(uid_t uid, const std::string& status) {
    if (uid == 0) return true;
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("CapEff:")) continue;
        unsigned long long caps = 0;
        try {
            caps = std::stoull(line.substr(7), nullptr, 16);
        } catch (const std::exception&) {
            return false;
        }
        constexpr unsigned long long kSysAdmin = 1ULL << 21, kSysResource = 1ULL << 24;
        return (caps & (kSysAdmin | kSysResource)) != 0;
    }
    return false;
}

rlim_t HostLimits::threadsOfOtherProcesses(uid_t uid, const std::filesystem::path& proc,
                                           pid_t self) {
    rlim_t threads = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isProcessNumber(name) || name == std::to_string(self)) continue;
        // A process that ended meanwhile has no status left, and holds nothing.
        std::istringstream lines(hostFileText(it->path() / "status"));
        std::optional<uid_t> realUser;
        // A process holds one at least, also where its count cannot be read.
        rlim_t count = 1;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "Uid:") {
                uid_t real = 0;
                if (fields >> real) realUser = real;
            } else if (key == "Threads:") {
                fields >> count;
            }
        }
        if (realUser == uid) threads += count;
    }
    return threads;
}

std::optional<std::string> HostLimits::refusal(const Limits& limits) {
    const auto n = [](rlim_t value) { return std::to_string(value); };
    if (limits.addressSpaceKiB && *limits.addressSpaceKiB < kAddressSpaceKiB)
        return os::format(
            "the address-space limit (ulimit -v) is %@ KB, under the %@ KB a run needs; raise it, "
            "or lift it with `ulimit -v unlimited`. Nothing was run",
            n(*limits.addressSpaceKiB), n(kAddressSpaceKiB));
    if (limits.openFiles && *limits.openFiles < kOpenFiles)
        return os::format(
            "the open-file limit (ulimit -n) is %@ files, under the %@ a run needs open at once; "
            "raise it with `ulimit -n %@`. Nothing was run",
            n(*limits.openFiles), n(kOpenFiles), n(kOpenFiles));
    // The user's other processes take their share of the limit first.
    if (limits.threads && !limits.threadsExempt &&
        *limits.threads < kThreads + limits.threadsInUse) {
        const rlim_t left = *limits.threads - std::min(*limits.threads, limits.threadsInUse);
        return os::format(
            "the process limit (ulimit -u) is %@ processes and threads of this user, %@ of them in "
            "use by its other processes, which leaves %@, under the %@ a run needs; raise it with "
            "`ulimit -u %@` or more%@. Nothing was run",
            n(*limits.threads), n(limits.threadsInUse), n(left), n(kThreads),
            n(kThreads + limits.threadsInUse),
            limits.threadsInUse > 0 ? ", or end some of those processes" : "");
    }
    return std::nullopt;
}
