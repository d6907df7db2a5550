#pragma once
// What the benchmark programs time beside the app's benchmarks: direct-I/O (O_DIRECT) writes and
// reads from and into aligned memory, timing, and the median figures of both sides over rounds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace plain {

inline double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool directWrite(const std::filesystem::path& path, const char* data, size_t size) {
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

inline bool directRead(const std::filesystem::path& path, char* into, size_t size) {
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

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// One line: our side, the plain side and the ratio, each as median (lowest-highest).
inline void print(const char* what, const char* ourName, const Pair& pair, const char* goal) {
    const Spread ours = spreadOf(pair.ours), other = spreadOf(pair.plain),
                 ratio = spreadOf(pair.ratio);
    std::printf(
        "%-13s %s %7.0f MB/s (%.0f-%.0f)   plain %7.0f MB/s (%.0f-%.0f)   "
        "%5.1f %% (%.1f-%.1f; goal: %s)\n",
        what, ourName, ours.median, ours.low, ours.high, other.median, other.low, other.high,
        ratio.median, ratio.low, ratio.high, goal);
}

// Runs the two sides of a round in the given order; the seconds of each.
inline std::pair<double, double> inTurn(bool oursFirst, const std::function<double()>& ours,
                                        const std::function<double()>& other) {
    if (oursFirst) {
        const double a = ours();
        return {a, other()};
    }
    const double b = other();
    return {ours(), b};
}

}  // namespace plain
