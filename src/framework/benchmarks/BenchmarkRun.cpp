/*
 * Runs measured work on its own thread and reads the span back from the stopwatch.
 */
#include "framework/benchmarks/BenchmarkRun.h"

#include <algorithm>
#include <utility>

#include "os/RunLoop.h"

std::jthread BenchmarkRun::startWorker(std::shared_ptr<Stopwatch> stopwatch, double mark,
                                       std::function<void()> work, std::function<void()> report,
                                       const char* what) {
    // Begun before the thread exists and ended after report(), so the loop counts work throughout.
    const auto id = os::RunLoop::main().beginBackgroundWork(what);
    return std::jthread([stopwatch = std::move(stopwatch), mark, work = std::move(work),
                         report = std::move(report), id] {
        stopwatch->timeWorker(mark, Stopwatch::Work::Compute, work);
        report();
        os::RunLoop::main().endBackgroundWork(id);
    });
}

double BenchmarkRun::measuredSince(Stopwatch& stopwatch, double mark) {
    // The floor keeps a rate divided by this finite, even when the stopwatch gives 0.
    return std::max(stopwatch.secondsSince(mark), 1e-6);
}
