#pragma once
// What the calling thread has had of the host: the time it ran on a core, and the time it stood
// ready to run while other work held every core. A benchmark's work is timed by these, so that
// what else the host runs does not make a device look slow.
namespace os {

struct ThreadTimes {
    double wall = 0;  // the host's monotonic clock, in seconds
    double cpu = 0;   // seconds the thread ran on a core, in user and system mode
    // Seconds the thread was ready to run but had no core (preempted, or its group throttled);
    // 0 where the system does not say.
    double waiting = 0;

    // The calling thread's times.
    static ThreadTimes ofThisThread();
};

}  // namespace os
