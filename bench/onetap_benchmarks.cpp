// The one-tap run's storage and memory work, done as the runner does it, beside plain counterparts
// in the same run: direct-I/O (O_DIRECT) writes and reads of the same files from and into aligned
// memory touched beforehand, and a bare memcpy loop of the same size on the calling thread.
//
// The two sides of a pair run in turns within each round (which goes first alternates), the
// rounds repeat, and each figure is the median over the rounds with its lowest and highest value;
// the ratio is taken within each round. Goals: storage at least 80 % of direct I/O, memory at
// least 90 % of memcpy.
//
//   bench_onetap_benchmarks [scratch folder] [rounds]   (defaults: the current folder, 7; the
//                                                        folder should not be a tmpfs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "PlainCounterparts.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "framework/benchmarks/BenchmarkWork.h"

namespace {

namespace fs = std::filesystem;
using plain::directRead;
using plain::directWrite;
using plain::inTurn;
using plain::Pair;
using plain::seconds;
constexpr size_t kMB = BenchmarkWork::kMB;
constexpr size_t kWriteMB = 50, kReadMB = 30;
constexpr size_t kReadSlot = 32 * kMB;   // a read file and the block a direct read may add
constexpr size_t kElements = 6'553'600;  // the runner's 50 MB buffer
constexpr int kCopies = 5;

// Two parallel tasks, as the runner's dispatch group runs them.
double inParallel(const std::function<void(int)>& task) {
    return seconds([&] {
        std::jthread a([&] { task(0); });
        std::jthread b([&] { task(1); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path files[] = {folder / "onetap-bench-0", folder / "onetap-bench-1"};

    // The runner's storage buffer: the scratch text, read back into two slots of the same memory.
    BenchmarkBuffer storage(2 * kReadSlot);
    // The plain side's own memory, aligned and touched as well.
    BenchmarkBuffer plainData(kWriteMB * kMB), plainRead(2 * kReadSlot);
    // The runner's memory buffers for one thread, and the plain copy's ordinary vectors.
    BenchmarkBuffer source(kElements * sizeof(double)), destination(kElements * sizeof(double));
    if (!storage || !plainData || !plainRead || !source || !destination) {
        std::fprintf(stderr, "not enough memory for the buffers\n");
        return 1;
    }
    BenchmarkWork::fillScratch(storage.bytes());
    BenchmarkWork::fillScratch(plainData.bytes());
    std::fill_n(source.as<double>().data(), kElements, 1.5);
    std::vector<double> plainSource(kElements, 1.5), plainDestination(kElements, 0.0);

    const std::span<const char> writeData = storage.bytes().first(kWriteMB * kMB);
    const std::span<const char> readData = storage.bytes().first(kReadMB * kMB);
    const auto slot = [&](BenchmarkBuffer& buffer, int i) {
        return buffer.bytes().subspan(kReadSlot * static_cast<size_t>(i), kReadSlot);
    };
    // Both sides read files that are on the storage and not in the page cache.
    const auto prepareReads = [&] {
        for (const auto& file : files) {
            BenchmarkWork::writeThrough(file, readData);
            BenchmarkWork::evictFromCache(file);
        }
    };

    bool direct = true;
    Pair write, read, memory;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;

        // Storage, write: two 50 MB files in parallel, through to the storage.
        const auto [ourWrite, plainWrite] = inTurn(
            oursFirst,
            [&] {
                return inParallel([&](int i) { BenchmarkWork::writeThrough(files[i], writeData); });
            },
            [&] {
                return inParallel([&](int i) {
                    if (!directWrite(files[i], plainData.bytes().data(), kWriteMB * kMB))
                        direct = false;
                });
            });
        write.add(2 * kWriteMB / ourWrite, 2 * kWriteMB / plainWrite);

        // Storage, read: two 30 MB files read whole from the storage.
        const auto [ourRead, plainReadTime] = inTurn(
            oursFirst,
            [&] {
                prepareReads();
                return inParallel(
                    [&](int i) { BenchmarkWork::readWhole(files[i], slot(storage, i)); });
            },
            [&] {
                prepareReads();
                return inParallel([&](int i) {
                    if (!directRead(files[i], slot(plainRead, i).data(), kReadMB * kMB))
                        direct = false;
                });
            });
        read.add(2 * kReadMB / ourRead, 2 * kReadMB / plainReadTime);

        // Memory: one trial thread's five copies of 50 MB as the runner starts it, against the
        // same copies by memcpy on this thread.
        const auto [ourCopy, plainCopy] = inTurn(
            oursFirst,
            [&] {
                return seconds([&] {
                    std::jthread worker([&] {
                        BenchmarkWork::copyTimes(source.as<double>().data(),
                                                 destination.as<double>().data(), kElements,
                                                 kCopies);
                    });
                });
            },
            [&] {
                return seconds([&] {
                    for (int i = 0; i < kCopies; ++i)
                        std::memcpy(plainDestination.data(), plainSource.data(),
                                    kElements * sizeof(double));
                });
            });
        memory.add(250 / ourCopy, 250 / plainCopy);
    }
    for (const auto& file : files) fs::remove(file);

    if (!direct) std::printf("direct I/O is not available in %s\n", folder.c_str());
    std::printf("%d rounds; medians, with the lowest and highest value in brackets\n", rounds);
    plain::print("storage write", "one-tap", write, ">= 80 %");
    plain::print("storage read", "one-tap", read, ">= 80 %");
    plain::print("memory copy", "one-tap", memory, ">= 90 %");
    return 0;
}
