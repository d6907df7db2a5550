// The one-tap run's storage, memory and CPU work, timed as the runner times it, beside their plain
// counterparts in the same run: a bare memcpy loop of the same size, and direct-I/O (O_DIRECT)
// writes and reads of the same files. Prints each pair and its ratio; the goals are memory at
// least 90 % of memcpy and storage at least 80 % of direct I/O.
//
//   bench_onetap_benchmarks [scratch folder]   (default: the current folder; not a tmpfs)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flows/BenchmarkWork.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kWriteMB = 50, kReadMB = 30;
constexpr size_t kElements = 6'553'600;  // the runner's 50 MB buffer
constexpr int kCopies = 5;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two parallel tasks, as the runner's dispatch group runs them.
double inParallel(const std::function<void(int)>& task) {
    return seconds([&] {
        std::jthread a([&] { task(0); });
        std::jthread b([&] { task(1); });
    });
}

struct AlignedFree {
    void operator()(char* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<char, AlignedFree>;

AlignedBuffer alignedCopy(const std::string& data) {
    AlignedBuffer buffer(static_cast<char*>(std::aligned_alloc(4096, data.size())));
    std::memcpy(buffer.get(), data.data(), data.size());
    return buffer;
}

bool directWrite(const fs::path& path, const char* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == size && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

bool directRead(const fs::path& path, size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) return false;
    AlignedBuffer buffer(static_cast<char*>(std::aligned_alloc(4096, size)));
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}

void pair(const char* what, double ours, double plain, const char* goal) {
    std::printf("%-14s one-tap %8.0f MB/s   plain %8.0f MB/s   %5.1f %% (goal: %s)\n", what, ours,
                plain, plain > 0 ? 100 * ours / plain : 0.0, goal);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const fs::path files[] = {folder / "onetap-bench-0", folder / "onetap-bench-1"};

    // Each pair is measured three times, in turns, and the best of each is kept: the device's
    // own caches and background writeback then favour neither side.
    constexpr int kRounds = 3;
    const std::string writeData = BenchmarkWork::scratchData(kWriteMB);
    const AlignedBuffer aligned = alignedCopy(writeData);
    const std::string readData = BenchmarkWork::scratchData(kReadMB);
    bool direct = true;
    double ourWrite = 1e9, plainWrite = 1e9, ourRead = 1e9, plainRead = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Storage, write: two 50 MB files in parallel, through to the storage.
        ourWrite = std::min(
            ourWrite, inParallel([&](int i) { BenchmarkWork::writeThrough(files[i], writeData); }));
        plainWrite = std::min(plainWrite, inParallel([&](int i) {
                                  if (!directWrite(files[i], aligned.get(), writeData.size()))
                                      direct = false;
                              }));
        // Storage, read: two 30 MB files read whole, out of the page cache.
        for (const auto& file : files) {
            BenchmarkWork::writeThrough(file, readData);
            BenchmarkWork::evictFromCache(file);
        }
        ourRead = std::min(ourRead, inParallel([&](int i) { BenchmarkWork::readWhole(files[i]); }));
        plainRead = std::min(plainRead, inParallel([&](int i) {
                                 if (!directRead(files[i], readData.size())) direct = false;
                             }));
    }
    for (const auto& file : files) fs::remove(file);

    // Memory: one thread's five copies of 50 MB.
    std::vector<double> source(kElements, 1.5), destination(kElements);
    BenchmarkWork::copyTimes(source.data(), destination.data(), kElements, 1);  // pages in
    const double ourCopy = seconds(
        [&] { BenchmarkWork::copyTimes(source.data(), destination.data(), kElements, kCopies); });
    const double plainCopy = seconds([&] {
        for (int i = 0; i < kCopies; ++i)
            std::memcpy(destination.data(), source.data(), kElements * sizeof(double));
    });

    const double mb = 1;  // sizes below are in MB
    if (!direct) std::printf("direct I/O is not available in %s\n", folder.c_str());
    pair("storage write", 2 * kWriteMB * mb / ourWrite, 2 * kWriteMB * mb / plainWrite, ">= 80 %");
    pair("storage read", 2 * kReadMB * mb / ourRead, 2 * kReadMB * mb / plainRead, ">= 80 %");
    pair("memory copy", 250 / ourCopy, 250 / plainCopy, ">= 90 %");
    return 0;
}
