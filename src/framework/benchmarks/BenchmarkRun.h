#pragma once
// What every benchmark does around its measured work (the one-tap runner's and the test screens'):
// worker threads that the run loop counts as work in flight, and timing on the stopwatch. A virtual
// clock stands still meanwhile: the host's time is the measurement, and were the clock to take it,
// every later test would start at another moment on another run.
#include <functional>
#include <memory>
#include <thread>

#include "framework/benchmarks/Stopwatch.h"

class BenchmarkRun {
  public:
    BenchmarkRun() = delete;

    // Runs `work` on a thread of its own as a compute worker of the stopwatch's part `mark`, then
    // `report`, which posts to main: the report leaves once the worker's share is counted. The
    // loop counts the thread as work in flight, so a virtual clock waits for it.
    static std::jthread startWorker(std::shared_ptr<Stopwatch> stopwatch, double mark,
                                    std::function<void()> work, std::function<void()> report,
                                    const char* what);
    // Seconds since `mark`, never zero (a span too short for the clock still took a microsecond).
    static double measuredSince(Stopwatch& stopwatch, double mark);
};
