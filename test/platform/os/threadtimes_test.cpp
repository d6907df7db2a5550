// The calling thread's times: its time on a core grows with its own work, never faster than the
// host's clock, and the time it waits for a core while another thread holds it is counted apart.
#include "os/ThreadTimes.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

struct Worked {
    os::ThreadTimes before, after;
    // The host's clock from before the first reading began to after the last one ended: a wait
    // while a reading is taken counts in its figures but may fall outside their own wall times.
    double outerWall = 0;
};

// Spins until the calling thread has run `seconds` on a core (bounded: a clock that does not move
// ends the loop).
Worked work(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const os::ThreadTimes before = os::ThreadTimes::ofThisThread();
    volatile unsigned long sum = 0;
    os::ThreadTimes after = before;
    for (int round = 0; round < 1'000'000 && after.cpu - before.cpu < seconds; ++round) {
        for (int i = 0; i < 10'000; ++i) sum = sum + static_cast<unsigned long>(i);
        after = os::ThreadTimes::ofThisThread();
    }
    const std::chrono::duration<double> outer = std::chrono::steady_clock::now() - start;
    return {before, after, outer.count()};
}

TEST(ThreadTimesTest, AThreadsOwnTimeIsPartOfTheHostsTime) {
    // Enough work that a fresh thread's start, slowed by a busy host, stays well below it.
    const Worked times = work(0.05);
    const os::ThreadTimes before = times.before, after = times.after;
    EXPECT_GE(after.cpu - before.cpu, 0.05);
    EXPECT_GT(after.wall, before.wall);
    EXPECT_LE(after.wall - before.wall, times.outerWall + 1e-4);
    EXPECT_LE(after.cpu - before.cpu, times.outerWall + 1e-4);
    EXPECT_GE(after.waiting, before.waiting);
    EXPECT_LE(after.waiting - before.waiting, times.outerWall + 1e-4);
    // Another thread's work is not this one's.
    std::jthread([&] {
        const os::ThreadTimes fresh = os::ThreadTimes::ofThisThread();
        EXPECT_LT(fresh.cpu, after.cpu - before.cpu);
    }).join();
}

TEST(ThreadTimesTest, TimeWaitingForACoreIsNotTimeOnIt) {
    // This thread and a spinning one share a single core: each waits while the other runs.
    cpu_set_t allowed;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
    int core = 0;
    while (core < CPU_SETSIZE && !CPU_ISSET(core, &allowed)) ++core;
    ASSERT_LT(core, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::jthread spinner([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    const auto times = work(0.05);
    stop = true;
    spinner.join();
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    const double cpu = times.after.cpu - times.before.cpu,
                 waited = times.after.waiting - times.before.waiting;
    EXPECT_GE(cpu, 0.05);
    EXPECT_GT(waited, 0.005) << "the spinner held the core for part of the time";
    EXPECT_LE(cpu + waited, times.outerWall + 1e-4);
}

}  // namespace
