// The check list's storage and memory test screens' work, as the screens do it, beside plain
// counterparts in the same run: three 50 MiB files written side by side and two 30 MiB files read
// side by side, against direct-I/O (O_DIRECT) writes and reads of the same files from and into
// aligned memory; and five parallel copy workers of 50 MiB buffers (five copies each), against
// memcpy of the same buffers on as many plain threads.
//
// The two sides of a pair run in turns within each round (which goes first alternates), and each
// figure is the median over the rounds with its lowest and highest value. Goals: storage at least
// 80 % of direct I/O, memory at least 90 % of memcpy.
//
//   bench_test_screen_benchmarks [scratch folder] [rounds]   (defaults: the current folder, 5;
//                                                             the folder should not be a tmpfs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "PlainCounterparts.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "framework/benchmarks/BenchmarkWork.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kMB = BenchmarkWork::kMB;
constexpr size_t kWriteMB = 50, kReadMB = 30;
constexpr int kWriters = 3, kReaders = 2, kCopyWorkers = 5, kCopies = 5;
constexpr size_t kReadSlot = 32 * kMB;   // a read file and the block a direct read may add
constexpr size_t kElements = 6'553'600;  // a 50 MiB buffer of doubles

// `count` tasks on threads of their own, side by side.
double sideBySide(int count, const std::function<void(int)>& task) {
    return plain::seconds([&] {
        std::vector<std::jthread> threads;
        for (int i = 0; i < count; ++i) threads.emplace_back([&task, i] { task(i); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<fs::path> files;
    for (int i = 0; i < kWriters; ++i)
        files.push_back(folder / ("screen-bench-" + std::to_string(i)));

    // The screen's scratch buffer (the write data, and two read slots) and the plain side's own.
    BenchmarkBuffer storage(2 * kReadSlot), plainData(kWriteMB * kMB), plainRead(2 * kReadSlot);
    std::vector<BenchmarkBuffer> sources, destinations;
    std::vector<std::vector<double>> plainSources, plainDestinations;
    for (int i = 0; i < kCopyWorkers; ++i) {
        sources.emplace_back(kElements * sizeof(double));
        destinations.emplace_back(kElements * sizeof(double));
        if (!sources.back() || !destinations.back()) break;
        std::fill_n(sources.back().as<double>().data(), kElements, 1.5 + i);
        plainSources.emplace_back(kElements, 1.5 + i);
        plainDestinations.emplace_back(kElements, 0.0);
    }
    if (!storage || !plainData || !plainRead || sources.size() != kCopyWorkers) {
        std::fprintf(stderr, "not enough memory for the buffers\n");
        return 1;
    }
    BenchmarkWork::fillScratch(storage.bytes());
    BenchmarkWork::fillScratch(plainData.bytes());
    const std::span<const char> writeData = storage.bytes().first(kWriteMB * kMB);
    const std::span<const char> readData = storage.bytes().first(kReadMB * kMB);
    const auto slot = [](BenchmarkBuffer& buffer, int i) {
        return buffer.bytes().subspan(kReadSlot * static_cast<size_t>(i), kReadSlot);
    };
    // Both sides read files that are on the storage and not in the page cache.
    const auto prepareReads = [&] {
        for (int i = 0; i < kReaders; ++i) {
            BenchmarkWork::writeThrough(files[static_cast<size_t>(i)], readData);
            BenchmarkWork::evictFromCache(files[static_cast<size_t>(i)]);
        }
    };

    bool direct = true, failed = false;
    plain::Pair write, read, memory;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        const auto [ourWrite, plainWrite] = plain::inTurn(
            oursFirst,
            [&] {
                return sideBySide(kWriters, [&](int i) {
                    if (!BenchmarkWork::writeThrough(files[static_cast<size_t>(i)], writeData))
                        failed = true;
                });
            },
            [&] {
                return sideBySide(kWriters, [&](int i) {
                    if (!plain::directWrite(files[static_cast<size_t>(i)], plainData.bytes().data(),
                                            kWriteMB * kMB))
                        direct = false;
                });
            });
        write.add(kWriters * kWriteMB / ourWrite, kWriters * kWriteMB / plainWrite);

        const auto [ourRead, plainReadTime] = plain::inTurn(
            oursFirst,
            [&] {
                prepareReads();
                return sideBySide(kReaders, [&](int i) {
                    if (BenchmarkWork::readWhole(files[static_cast<size_t>(i)], slot(storage, i)) !=
                        kReadMB * kMB)
                        failed = true;
                });
            },
            [&] {
                prepareReads();
                return sideBySide(kReaders, [&](int i) {
                    if (!plain::directRead(files[static_cast<size_t>(i)], slot(plainRead, i).data(),
                                           kReadMB * kMB))
                        direct = false;
                });
            });
        read.add(kReaders * kReadMB / ourRead, kReaders * kReadMB / plainReadTime);

        const auto [ourCopy, plainCopy] = plain::inTurn(
            oursFirst,
            [&] {
                return sideBySide(kCopyWorkers, [&](int i) {
                    BenchmarkWork::copyTimes(
                        sources[static_cast<size_t>(i)].as<double>().data(),
                        destinations[static_cast<size_t>(i)].as<double>().data(), kElements,
                        kCopies);
                });
            },
            [&] {
                return sideBySide(kCopyWorkers, [&](int i) {
                    for (int n = 0; n < kCopies; ++n)
                        std::memcpy(plainDestinations[static_cast<size_t>(i)].data(),
                                    plainSources[static_cast<size_t>(i)].data(),
                                    kElements * sizeof(double));
                });
            });
        memory.add(kCopyWorkers * 250 / ourCopy, kCopyWorkers * 250 / plainCopy);
    }
    for (const auto& file : files) fs::remove(file);

    if (!direct) std::printf("direct I/O is not available in %s\n", folder.c_str());
    if (failed) std::printf("a scratch file of the screens' side failed\n");
    std::printf("%d rounds; medians, with the lowest and highest value in brackets\n", rounds);
    plain::print("storage write", "screen", write, ">= 80 %");
    plain::print("storage read", "screen", read, ">= 80 %");
    plain::print("memory copy", "screen", memory, ">= 90 %");
    return failed ? 1 : 0;
}
