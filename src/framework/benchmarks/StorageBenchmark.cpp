/*
 * Measures how fast the storage takes and gives back files by running one job per file on the I/O
 * queue, between a stopwatch mark and the group's wait. A job fills its own entry of vectors sized
 * beforehand, so no lock is needed, and the entries are read after the wait. Both halves put files
 * down through writeScratch, inside the timed part when writing and ahead of it when reading.
 */
#include "framework/benchmarks/StorageBenchmark.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <system_error>

#include "framework/benchmarks/BenchmarkRun.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"
#include "hw/StorageMedium.h"
#include "os/Format.h"
#include "os/Queue.h"

bool StorageBenchmark::writeScratch(const std::filesystem::path& path, std::span<const char> data,
                                    int* refused) {
    // Cleared first, so that a nonzero errno after a failed write comes from that write and not
    // from an earlier call.
    errno = 0;
    if (!BenchmarkWork::writeThrough(path, data)) {
        if (refused && errno != 0) *refused = errno;
        return false;
    }
    hw::StorageMedium::wroteThrough(path);
    std::error_code error;
    // This overload reports through `error` instead of throwing. A file shorter than the data
    // gives false with `refused` left as it was.
    const auto size = std::filesystem::file_size(path, error);
    return !error && size == data.size();
}

StorageBenchmark::Half StorageBenchmark::writeSideBySide(
    Stopwatch& stopwatch, const std::vector<std::filesystem::path>& files,
    std::span<const char> data, const std::function<void(const std::string&)>& log) {
    Half half;
    half.bytes.assign(files.size(), 0);
    std::vector<int> refused(files.size(), 0);
    // The time the disk takes is the measurement: real threads in every execution mode.
    os::Group group;
    const double mark = stopwatch.start();
    for (size_t i = 0; i < files.size(); ++i) {
        group.async(os::Queue::io(), [&stopwatch, mark, &path = files[i], &kept = half.bytes[i],
                                      &error = refused[i], data, &log, n = i + 1] {
            if (log) log(os::format("start write %lu", static_cast<unsigned long>(n)));
            stopwatch.timeWorker(mark, Stopwatch::Work::Storage, [&] {
                if (writeScratch(path, data, &error)) kept = data.size();
            });
            if (log) log(os::format("end write %lu", static_cast<unsigned long>(n)));
        });
    }
    group.wait();
    // The first error in file order is kept, not the first in time: errors 0, 28, 5 give 28.
    for (const int error : refused)
        if (!half.refused) half.refused = error;
    half.seconds = BenchmarkRun::measuredSince(stopwatch, mark);
    half.complete = std::ranges::all_of(half.bytes, [&](uint64_t n) { return n == data.size(); });
    return half;
}

StorageBenchmark::Half StorageBenchmark::readSideBySide(
    Stopwatch& stopwatch, const std::vector<std::filesystem::path>& files,
    std::span<const char> data, std::span<char> space, size_t slot) {
    Half half;
    half.bytes.assign(files.size(), 0);
    bool written = true;
    for (const auto& path : files) {
        int refused = 0;
        // writeScratch stands left of &&, so the remaining files are still written after one has
        // failed.
        written = writeScratch(path, data, &refused) && written;
        if (!half.refused) half.refused = refused;
        // Read from the storage, not from the pages the write left in memory.
        BenchmarkWork::evictFromCache(path);
    }
    os::Group group;
    const double mark = stopwatch.start();
    for (size_t i = 0; i < files.size(); ++i) {
        // Slots do not overlap; `space` must hold at least files.size() * slot bytes.
        const std::span<char> into = space.subspan(slot * i, slot);
        group.async(os::Queue::io(),
                    [&stopwatch, mark, &path = files[i], &read = half.bytes[i], into] {
                        stopwatch.timeWorker(mark, Stopwatch::Work::Storage,
                                             [&] { read = BenchmarkWork::readWhole(path, into); });
                    });
    }
    group.wait();
    half.seconds = BenchmarkRun::measuredSince(stopwatch, mark);
    half.complete =
        written && std::ranges::all_of(half.bytes, [&](uint64_t n) { return n == data.size(); });
    return half;
}

int32_t StorageBenchmark::wholeMBps(double megabytes, double seconds) {
    // Clamped before the cast, as casting a double beyond the integer's range is undefined. The
    // fraction is dropped: 1000 MB in 0.3 s gives 3333.
    return static_cast<int32_t>(
        std::min(megabytes / seconds, static_cast<double>(std::numeric_limits<int32_t>::max())));
}
