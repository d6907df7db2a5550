#pragma once
// What every benchmark does around its measured work (the one-tap runner's and the test screens'):
// worker threads that the run loop counts as work in flight, and timing on the stopwatch that
// moves a virtual clock on by the time the work took.
#include <functional>
#include <thread>

class Stopwatch;

class BenchmarkRun {
  public:
    BenchmarkRun() = delete;

    // Runs `work` on a thread of its own; it posts its report to main. The loop counts it as work
    // in flight, so a virtual clock waits for it.
    static std::jthread startWorker(std::function<void()> work, const char* what);
    // Seconds since `mark`, never zero (a span too short for the clock still took a microsecond);
    // a virtual clock moves on by them.
    static double measuredSince(Stopwatch& stopwatch, double mark);
};
