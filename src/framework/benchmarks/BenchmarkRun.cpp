#include "framework/benchmarks/BenchmarkRun.h"

#include <algorithm>
#include <utility>

#include "framework/benchmarks/Stopwatch.h"
#include "os/RunLoop.h"

std::jthread BenchmarkRun::startWorker(std::function<void()> work, const char* what) {
    const auto id = os::RunLoop::main().beginBackgroundWork(what);
    return std::jthread([work = std::move(work), id] {
        work();
        os::RunLoop::main().endBackgroundWork(id);
    });
}

double BenchmarkRun::measuredSince(Stopwatch& stopwatch, double mark) {
    return std::max(stopwatch.secondsSince(mark), 1e-6);
}
