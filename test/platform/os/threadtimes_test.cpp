// The calling thread's times: its time on a core grows with its own work, never faster than the
// host's clock, and the time it waits for a core while another thread holds it is counted apart.
#include "os/ThreadTimes.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

// Spins until the calling thread has run `seconds` on a core (bounded: a clock that does not move
// ends the loop); the times before and after.
std::pair<os::ThreadTimes, os::ThreadTimes> work(double seconds) {
    const os::ThreadTimes before = os::ThreadTimes::ofThisThread();
    volatile unsigned long sum = 0;
    os::ThreadTimes after = before;
    for (int round = 0; round < 1'000'000 && after.cpu - before.cpu < seconds; ++round) {
        for (int i = 0; i < 10'000; ++i) sum = sum + static_cast<unsigned long>(i);
        after = os::ThreadTimes::ofThisThread();
    }
    return {before, after};
}

TEST(ThreadTimesTest, AThreadsOwnTimeIsPartOfTheHostsTime) {
    const auto times = work(0.005);
    const os::ThreadTimes before = times.first, after = times.second;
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
    const double cpu = times.second.cpu - times.first.cpu,
                 waited = times.second.waiting - times.first.waiting,
                 wall = times.second.wall - times.first.wall;
    EXPECT_GE(cpu, 0.05);
    EXPECT_GT(waited, 0.005) << "the spinner held the core for part of the time";
    EXPECT_LE(cpu + waited, wall + 2e-3);
}

}  // namespace
