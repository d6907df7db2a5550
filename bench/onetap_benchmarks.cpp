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
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "flows/BenchmarkBuffer.h"
#include "flows/BenchmarkWork.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kMB = BenchmarkWork::kMB;
constexpr size_t kWriteMB = 50, kReadMB = 30;
constexpr size_t kReadSlot = 32 * kMB;   // a read file and the block a direct read may add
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

bool directRead(const fs::path& path, char* into, size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// Both sides of a pair over the rounds, in MB/s.
struct Pair {
    std::vector<double> ours, plain, ratio;

    void add(double oursSpeed, double plainSpeed) {
        ours.push_back(oursSpeed);
        plain.push_back(plainSpeed);
        ratio.push_back(plainSpeed > 0 ? 100 * oursSpeed / plainSpeed : 0);
    }
};

struct Spread {
    double median, low, high;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void print(const char* what, const Pair& pair, const char* goal) {
    const Spread ours = spreadOf(pair.ours), plain = spreadOf(pair.plain),
                 ratio = spreadOf(pair.ratio);
    std::printf(
        "%-13s one-tap %7.0f MB/s (%.0f-%.0f)   plain %7.0f MB/s (%.0f-%.0f)   "
        "%5.1f %% (%.1f-%.1f; goal: %s)\n",
        what, ours.median, ours.low, ours.high, plain.median, plain.low, plain.high, ratio.median,
        ratio.low, ratio.high, goal);
}

// Runs the two sides of a round in the given order; the seconds of each.
std::pair<double, double> inTurn(bool oursFirst, const std::function<double()>& ours,
                                 const std::function<double()>& plain) {
    if (oursFirst) {
        const double a = ours();
        return {a, plain()};
    }
    const double b = plain();
    return {ours(), b};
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
    print("storage write", write, ">= 80 %");
    print("storage read", read, ">= 80 %");
    print("memory copy", memory, ">= 90 %");
    return 0;
}
