#include "os/ThreadTimes.h"

#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "os/Sandbox.h"

namespace os {

namespace {

double seconds(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The second figure of the thread's scheduler statistics: nanoseconds spent waiting on a run
// queue.
double runQueueWait() {
    const auto text = file::read("/proc/thread-self/schedstat");
    if (!text) return 0;
    unsigned long long ran = 0, waited = 0;
    const int read = std::sscanf(text->c_str(), "%llu %llu", &ran, &waited);
    return read == 2 ? static_cast<double>(waited) * 1e-9 : 0;
}

}  // namespace

ThreadTimes ThreadTimes::ofThisThread() {
    ThreadTimes times;
    times.waiting = runQueueWait();
    times.cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
    times.wall = seconds(CLOCK_MONOTONIC);
    return times;
}

}  // namespace os
