#pragma once
// Times work whose duration is the measurement (the benchmarks): the host's time, never the app's
// clock, which is virtual in tests and simulated runs. Tests inject one that answers scripted
// durations.
#include <functional>
#include <memory>

#include "os/ThreadTimes.h"

class Stopwatch {
  public:
    // What a worker's share of a part waits on: a core (copies in memory, encodes) or the storage.
    enum class Work { Compute, Storage };

    virtual ~Stopwatch() = default;
    // A mark to measure a part from, taken before its workers start.
    virtual double start() = 0;
    // Seconds of the part's work since `mark`, once its workers are done.
    virtual double secondsSince(double mark) = 0;
    // Runs one worker's share of the part begun at `mark` on the calling thread. A stopwatch that
    // times the workers themselves counts the share here; this one times the part as a whole.
    virtual void timeWorker(double mark, Work kind, const std::function<void()>& work);

    // The host's steady clock, from start() to secondsSince(): whatever else the host runs
    // meanwhile counts too.
    static std::shared_ptr<Stopwatch> steady();
    // The part takes as long as its longest worker's own time: the time a compute worker ran on a
    // core, the time a storage worker took less the time it stood waiting for a core. A host busy
    // with other work does not make the part slower. `source` gives the calling thread's times.
    static std::shared_ptr<Stopwatch> workersOwnTime(
        std::function<os::ThreadTimes()> source = &os::ThreadTimes::ofThisThread);
};
