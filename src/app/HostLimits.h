#pragma once
// The host's per-process limits a run needs: under any of them a run cannot work (memory, threads
// or files run out halfway, and healthy parts would be stored as failed), so it is refused before
// anything is made or run.
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

class HostLimits {
  public:
    // A limit of the process; nullopt when there is none (unlimited).
    struct Limits {
        std::optional<rlim_t> addressSpaceKiB;  // ulimit -v
        std::optional<rlim_t> openFiles;        // ulimit -n
        std::optional<rlim_t> threads;          // ulimit -u, counted over the user's processes
        // The system does not hold root (nor a holder of its resource rights) to ulimit -u.
        bool threadsExempt = false;
        // What the user's other processes hold of ulimit -u: their processes and threads.
        rlim_t threadsInUse = 0;
    };

    // What the largest kind of run takes at its peak, with room for what another host's libraries
    // take (see the constants in the source).
    static const rlim_t kAddressSpaceKiB;
    static const rlim_t kOpenFiles;
    static const rlim_t kThreads;

    // The limits of this process.
    static Limits current();
    // Whether the system lets a process of user `uid` with `status` (the text of /proc/self/status)
    // past ulimit -u: root, or a holder of CAP_SYS_RESOURCE or CAP_SYS_ADMIN in its CapEff line.
    static bool exemptFromProcessLimit(uid_t uid, const std::string& status);
    // The threads of the processes under `proc` (a /proc) whose real user is `uid`, the process
    // `self` left out: what the system counts against that user's ulimit -u besides this process.
    static rlim_t threadsOfOtherProcesses(uid_t uid, const std::filesystem::path& proc, pid_t self);
    // Why a run cannot work under `limits`: the first limit under what it needs, and the figure.
    static std::optional<std::string> refusal(const Limits& limits);
};
