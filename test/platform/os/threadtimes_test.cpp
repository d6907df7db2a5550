// The calling thread's times: its time on a core grows with its own work, never faster than the
// host's clock, and its time waiting for a core is part of that clock's time too.
#include "os/ThreadTimes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadTimesTest, AThreadsOwnTimeIsPartOfTheHostsTime) {
    const os::ThreadTimes before = os::ThreadTimes::ofThisThread();
    // Work until the thread has run 5 ms on a core (bounded: a clock that does not move fails).
    volatile unsigned long sum = 0;
    os::ThreadTimes after = before;
    for (int round = 0; round < 100'000 && after.cpu - before.cpu < 0.005; ++round) {
        for (int i = 0; i < 10'000; ++i) sum = sum + static_cast<unsigned long>(i);
        after = os::ThreadTimes::ofThisThread();
    }
    EXPECT_GE(after.cpu - before.cpu, 0.005);
    EXPECT_LE(after.cpu - before.cpu, after.wall - before.wall + 1e-3);
    EXPECT_GE(after.waiting, before.waiting);
    EXPECT_LE(after.waiting - before.waiting, after.wall - before.wall + 1e-3);
    // Another thread's work is not this one's.
    std::jthread([&] {
        const os::ThreadTimes fresh = os::ThreadTimes::ofThisThread();
        EXPECT_LT(fresh.cpu, after.cpu - before.cpu);
    }).join();
}

}  // namespace
