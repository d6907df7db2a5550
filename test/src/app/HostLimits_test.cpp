// The host's limits a run is refused under: each limit at what a run needs is taken, one under it
// is refused with the limit and the figure; the first limit under its figure is the one named.
#include "app/HostLimits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestEnvironment.h"

namespace {

using Limits = HostLimits::Limits;

TEST(HostLimitsTest, EachLimitUnderWhatARunNeedsIsRefusedWithItsFigure) {
    constexpr rlim_t as = 1024 * 1024, files = 64, threads = 32;
    ASSERT_EQ(HostLimits::kAddressSpaceKiB, as);
    ASSERT_EQ(HostLimits::kOpenFiles, files);
    ASSERT_EQ(HostLimits::kThreads, threads);
    struct Case {
        const char* name;
        Limits limits;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"no limits", {}, std::nullopt},
        {"each at what a run needs", {as, files, threads, false}, std::nullopt},
        {"address space",
         {as - 1, std::nullopt, std::nullopt, false},
         "the address-space limit (ulimit -v) is 1048575 KB, under the 1048576 KB a run needs; "
         "raise it, or lift it with `ulimit -v unlimited`. Nothing was run"},
        {"open files",
         {std::nullopt, files - 1, std::nullopt, false},
         "the open-file limit (ulimit -n) is 63 files, under the 64 a run needs open at once; "
         "raise it with `ulimit -n 64`. Nothing was run"},
        {"threads",
         {std::nullopt, std::nullopt, threads - 1, false},
         "the process limit (ulimit -u) is 31 processes and threads of this user, 0 of them in "
         "use by its other processes, which leaves 31, under the 32 a run needs; raise it with "
         "`ulimit -u 32` or more. Nothing was run"},
        // The user's other processes and threads take their share of the limit first.
        {"threads with the user's others at what a run needs",
         {std::nullopt, std::nullopt, threads + 1, false, 1},
         std::nullopt},
        {"threads the user's others leave too few of",
         {std::nullopt, std::nullopt, threads, false, 1},
         "the process limit (ulimit -u) is 32 processes and threads of this user, 1 of them in "
         "use by its other processes, which leaves 31, under the 32 a run needs; raise it with "
         "`ulimit -u 33` or more, or end some of those processes. Nothing was run"},
        {"threads the user's others hold all of",
         {std::nullopt, std::nullopt, 40, false, 45},
         "the process limit (ulimit -u) is 40 processes and threads of this user, 45 of them in "
         "use by its other processes, which leaves 0, under the 32 a run needs; raise it with "
         "`ulimit -u 77` or more, or end some of those processes. Nothing was run"},
        // The system does not hold root to the process limit.
        {"threads for root", {std::nullopt, std::nullopt, 1, true, 100}, std::nullopt},
        {"files and threads",
         {std::nullopt, 12, 3, false},
         "the open-file limit (ulimit -n) is 12"},
        {"all three", {1, 12, 3, false}, "the address-space limit (ulimit -v) is 1 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = HostLimits::refusal(c.limits);
        ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << refusal.value_or("");
        if (refusal) {
            EXPECT_EQ(refusal->rfind(*c.refusal, 0), 0u) << *refusal;
        }
    }
}

// The system lets root, and a process holding the right to exceed resource limits or to
// administer the system, past the process limit: read from the process's capabilities.
TEST(HostLimitsTest, RootAndTheHoldersOfResourceRightsAreNotHeldToTheProcessLimit) {
    const std::string before = "Name:\tkestrelvale\nCapInh:\t0000000000000000\n";
    struct Case {
        uid_t uid;
        std::string status;
        bool exempt;
    };
    const Case cases[] = {
        {0, "", true},
        {0, before + "CapEff:\t0000000000000000\n", true},
        {1000, before + "CapEff:\t0000000000000000\nCapBnd:\t000001ffffffffff\n", false},
        {1000, before + "CapEff:\t0000000001000000\n", true},  // resource rights
        {1000, before + "CapEff:\t0000000000200000\n", true},  // the administrator's
        {1000, before + "CapEff:\t0000000000400000\n", false},
        {1000, before, false},
        {1000, before + "CapEff:\tnot a number\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(HostLimits::exemptFromProcessLimit(c.uid, c.status), c.exempt) << c.uid;
    }
}

// What the user's other processes hold of the process limit: the threads of each process whose
// real user is theirs, read from a /proc; this process, other users' processes (also those run
// with the user's effective id), a process that ended meanwhile (also while its status was
// read), and what is no process are left out.
TEST(HostLimitsTest, TheUsersOtherProcessesAreCountedByTheirThreads) {
    kvtest::Environment env;
    const std::filesystem::path proc = env.root() / "proc";
    const auto process = [&](const std::string& name, const std::string& status) {
        std::filesystem::create_directories(proc / name);
        if (!status.empty()) std::ofstream(proc / name / "status") << status;
    };
    const auto status = [](const char* uid, const char* threads) {
        return std::string("Name:\tsleep\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t") + uid +
               "\nGid:\t100\t100\t100\t100\nThreads:\t" + threads + "\nCpus_allowed:\tff\n";
    };
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(1000, proc, 7), 0u) << "no /proc at all";
    process("7", status("1000\t1000\t1000\t1000", "3"));  // this process
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(1000, proc, 7), 0u);
    process("12", status("1000\t1000\t1000\t1000", "1"));
    process("130", status("1000\t0\t0\t0", "14"));       // set-user-id root, run by the user
    process("131", status("0\t1000\t1000\t1000", "5"));  // the user's id, run by root
    process("140", status("65534\t65534\t65534\t65534", "9"));
    process("150", "");  // ended meanwhile
    // Ended between the open of its status and the read: a folder, which opens and fails its
    // read as such a file does.
    std::filesystem::create_directories(proc / "152" / "status");
    process("151", "Name:\tgone\nUid:\t1000\t1000\t1000\t1000\n");  // no thread count
    process("self", status("1000\t1000\t1000\t1000", "3"));
    process("sys", "");
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(1000, proc, 7), 1u + 14u + 1u);
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(65534, proc, 7), 9u);
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(0, proc, 7), 5u);
    EXPECT_EQ(HostLimits::threadsOfOtherProcesses(1000, proc, 12), 3u + 14u + 1u);
}

// This process's own limits, as the launch reads them.
TEST(HostLimitsTest, TheCurrentLimitsAreThisProcesses) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const Limits limits = HostLimits::current();
    if (files.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(limits.openFiles, std::nullopt);
    } else {
        EXPECT_EQ(limits.openFiles, files.rlim_cur);
    }
    if (::getuid() == 0) {
        EXPECT_TRUE(limits.threadsExempt);
    }
}

}  // namespace
