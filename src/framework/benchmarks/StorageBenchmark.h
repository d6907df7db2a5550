#pragma once
// The timed halves of the storage benchmark, shared by the check list's storage screen and the
// one-tap run's storage stage: scratch files written through to the storage side by side, and
// files read back whole from the storage side by side. A file that does not keep or give back
// every byte leaves its half incomplete, so that a failing medium is never timed as a fast one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

class Stopwatch;

class StorageBenchmark {
  public:
    StorageBenchmark() = delete;

    struct Half {
        double seconds = 0;  // the timed part, on the stopwatch (never zero)
        bool complete = false;
        std::vector<uint64_t> bytes;  // what each file held or gave back, in the order given
        // The system's error of a write it refused (a full disk), 0 when none was: the files
        // then say nothing of the storage.
        int refused = 0;
    };

    // Replaces the file with `data` through to the storage; true when it then holds all of it.
    // A write the system refused puts its error in `refused`.
    static bool writeScratch(const std::filesystem::path& path, std::span<const char> data,
                             int* refused = nullptr);
    // Writes `data` through to every file at once on the I/O queue; only the writes are timed.
    // With `log`, each write says "start write N" and "end write N" (N from 1, in the order of
    // `files`) from its own thread.
    static Half writeSideBySide(Stopwatch& stopwatch,
                                const std::vector<std::filesystem::path>& files,
                                std::span<const char> data,
                                const std::function<void(const std::string&)>& log = {});
    // Writes `data` to every file (untimed) and drops it from the page cache, then reads each file
    // whole at once on the I/O queue, file i into the i-th `slot` bytes of `space` (a slot holds
    // the file and one block more); only the reads are timed. Complete when every file was
    // written whole and gave back all of `data`.
    static Half readSideBySide(Stopwatch& stopwatch,
                               const std::vector<std::filesystem::path>& files,
                               std::span<const char> data, std::span<char> space, size_t slot);
    // A speed as the benchmarks keep it: whole MB per second, held within the integer's range.
    static int32_t wholeMBps(double megabytes, double seconds);
};
