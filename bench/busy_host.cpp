// The benchmarks' figures on a quiet host and on one kept busy: the memory copy of one trial thread
// (and of four side by side) and the storage write of two 50 MB files, each timed on the host's
// steady clock and by the workers' own time (what the app's stopwatch counts), first alone, then
// beside twice as many spinning threads as the host has cores. The busy figure is given as a
// share of the quiet one. Goal: by the workers' own time at least 50 %, where the steady clock
// gives much less (the failure the stopwatch is there to prevent: a healthy device judged slow
// because the host was busy).
//
//   bench_busy_host [scratch folder] [rounds]   (defaults: the current folder, 5)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "PlainCounterparts.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "framework/benchmarks/BenchmarkRun.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kMB = BenchmarkWork::kMB;
constexpr size_t kElements = 6'553'600;  // the runner's 50 MB buffer
constexpr int kCopies = 5;
constexpr size_t kWriteMB = 50;

// Threads that spin until they are told to stop.
class BusyHost {
  public:
    explicit BusyHost(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            spinners_.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
            });
    }
    ~BusyHost() { stop_ = true; }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::jthread> spinners_;
};

// Seconds of one part whose workers each run `work(i)`, on the given stopwatch.
double part(Stopwatch& stopwatch, int workers, Stopwatch::Work kind,
            const std::function<void(int)>& work) {
    const double mark = stopwatch.start();
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&, i] { stopwatch.timeWorker(mark, kind, [&] { work(i); }); });
    }
    return BenchmarkRun::measuredSince(stopwatch, mark);
}

struct Figures {
    std::vector<double> steadyQuiet, steadyBusy, ownQuiet, ownBusy;
};

void report(const char* what, const Figures& f) {
    const auto m = [](const std::vector<double>& v) { return plain::spreadOf(v).median; };
    std::printf(
        "%-16s steady %7.0f -> %7.0f MB/s (%5.1f %%)   own time %7.0f -> %7.0f MB/s "
        "(%5.1f %%; goal >= 50 %%)\n",
        what, m(f.steadyQuiet), m(f.steadyBusy), 100 * m(f.steadyBusy) / m(f.steadyQuiet),
        m(f.ownQuiet), m(f.ownBusy), 100 * m(f.ownBusy) / m(f.ownQuiet));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const unsigned busyThreads = 2 * std::max(1u, std::thread::hardware_concurrency());
    const fs::path files[] = {folder / "busy-bench-0", folder / "busy-bench-1"};

    constexpr int kMaxWorkers = 4;
    std::vector<BenchmarkBuffer> sources, destinations;
    for (int i = 0; i < kMaxWorkers; ++i) {
        sources.emplace_back(kElements * sizeof(double));
        destinations.emplace_back(kElements * sizeof(double));
        if (!sources.back() || !destinations.back()) {
            std::fprintf(stderr, "not enough memory for the buffers\n");
            return 1;
        }
        std::fill_n(sources.back().as<double>().data(), kElements, 1.5);
    }
    BenchmarkBuffer data(kWriteMB * kMB);
    if (!data) return 1;
    BenchmarkWork::fillScratch(data.bytes());

    const auto steady = Stopwatch::steady();
    const auto own = Stopwatch::workersOwnTime();
    Figures one, four, write;
    const auto copy = [&](int i) {
        BenchmarkWork::copyTimes(sources[i].as<double>().data(),
                                 destinations[i].as<double>().data(), kElements, kCopies);
    };
    const auto writeFile = [&](int i) { BenchmarkWork::writeThrough(files[i], data.bytes()); };
    const auto measure = [&](bool busy) {
        std::unique_ptr<BusyHost> host;
        if (busy) host = std::make_unique<BusyHost>(busyThreads);
        using W = Stopwatch::Work;
        (busy ? one.steadyBusy : one.steadyQuiet)
            .push_back(250 / part(*steady, 1, W::Compute, copy));
        (busy ? one.ownBusy : one.ownQuiet).push_back(250 / part(*own, 1, W::Compute, copy));
        (busy ? four.steadyBusy : four.steadyQuiet)
            .push_back(4 * 250 / part(*steady, 4, W::Compute, copy));
        (busy ? four.ownBusy : four.ownQuiet).push_back(4 * 250 / part(*own, 4, W::Compute, copy));
        (busy ? write.steadyBusy : write.steadyQuiet)
            .push_back(2 * kWriteMB / part(*steady, 2, W::Storage, writeFile));
        (busy ? write.ownBusy : write.ownQuiet)
            .push_back(2 * kWriteMB / part(*own, 2, W::Storage, writeFile));
    };
    for (int round = 0; round < rounds; ++round) {
        measure(false);
        measure(true);
    }
    for (const auto& file : files) fs::remove(file);
    std::printf("%d rounds, %u spinning threads on the busy host; medians\n", rounds, busyThreads);
    report("memory, 1 thread", one);
    report("memory, 4 threads", four);
    report("storage write", write);
    return 0;
}
