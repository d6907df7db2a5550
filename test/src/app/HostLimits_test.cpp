// The host's limits a run is refused under: each limit at what a run needs is taken, one under it
// is refused with the limit and the figure; the first limit under its figure is the one named.
#include "app/HostLimits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>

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
         "the process limit (ulimit -u) is 31 processes and threads of this user, under the 32 a "
         "run needs, besides the user's other processes; raise it with `ulimit -u 32` or more. "
         "Nothing was run"},
        // The system does not hold root to the process limit.
        {"threads for root", {std::nullopt, std::nullopt, 1, true}, std::nullopt},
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
