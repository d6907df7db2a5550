#pragma once
// The times of a host kept busy by other work: each time a thread asks, it has run another 1/64 s
// on a core and been blocked another 1/32 s on its own I/O, while 40 s more have passed waiting
// for a core. A benchmark timed by the host's clock sees a very slow device. (Binary fractions:
// the differences are exact.)
#include "os/ThreadTimes.h"

namespace kvtest {

inline os::ThreadTimes busyHostTimes() {
    thread_local int asked = 0;
    ++asked;
    return {.wall = 40.046875 * asked, .cpu = 0.015625 * asked, .waiting = 40.0 * asked};
}

}  // namespace kvtest
