// Cost of the main run loop per timer fire and per posted block, on the virtual clock.
#include "os/RunLoop.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "os/Clock.h"
#include "os/Environment.h"
#include "os/Timer.h"

namespace {

// Each benchmark puts the shared clock on virtual time and has the main loop adopt the benchmark's
// own thread before any timer or block is queued. The timed part then drives that loop, by a span
// of virtual time for timers and until idle for posted blocks. The callbacks bump a local counter
// that becomes the items processed, so the reported rate is per fire or per block run, not per
// iteration.
void BM_TimerFire(benchmark::State& state) {
    os::Environment environment;
    os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    auto& loop = os::RunLoop::main();
    loop.adoptCurrentThread();
    int64_t fires = 0;
    os::TimerSlot timer(os::Timer::repeating(0.0025, [&](os::Timer&) { ++fires; }));
    for (auto _ : state) loop.runFor(0.25);  // 100 fires of a 2.5 ms timer
    timer.reset();
    state.SetItemsProcessed(fires);
}
BENCHMARK(BM_TimerFire);

void BM_PostedBlock(benchmark::State& state) {
    os::Environment environment;
    os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    auto& loop = os::RunLoop::main();
    loop.adoptCurrentThread();
    int64_t runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) loop.post([&] { ++runs; });
        loop.runUntilIdle();
    }
    state.SetItemsProcessed(runs);
}
BENCHMARK(BM_PostedBlock);

void BM_ManyTimers(benchmark::State& state) {
    os::Environment environment;
    os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    auto& loop = os::RunLoop::main();
    loop.adoptCurrentThread();
    std::vector<os::TimerSlot> timers;
    int64_t fires = 0;
    // The periods cycle through seven values, 0.01 to 0.07 s, so fires are spread unevenly: i = 9
    // gives 1 + 9 % 7 = 3, hence 0.03 s.
    for (int i = 0; i < state.range(0); ++i)
        timers.emplace_back(os::Timer::repeating(0.01 * (1 + i % 7), [&](os::Timer&) { ++fires; }));
    for (auto _ : state) loop.runFor(0.1);
    timers.clear();
    state.SetItemsProcessed(fires);
}
BENCHMARK(BM_ManyTimers)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
