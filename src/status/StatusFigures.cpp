/*
 * Turns raw kernel and device counters into numbers and texts for display. Processor count, memory
 * and size texts keep no state, while the load sampler keeps the last tick counters so that the
 * next call can report the share of time between the two. A failed reading is logged and answered
 * with nullopt, except the processor count, which falls back to 1.
 */
#include "status/StatusFigures.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "os/Format.h"

namespace status {

namespace {

constexpr double kGiB = 1073741824.0;
constexpr double kMiB = 1048576.0;

// The limits are strict, so exactly 1073741824 bytes prints as 1024 MB, while 1610612736 bytes
// prints as 1.5 GB.
std::string sizeText(int64_t bytes, const char* gb, const char* mb, const char* kb) {
    const auto b = static_cast<double>(bytes);
    if (b > kGiB) return os::format(gb, b / kGiB);
    if (b > kMiB) return os::format(mb, b / kMiB);
    return os::format(kb, b / 1024.0);
}

}  // namespace

int processorCount() {
    int mib[2] = {hw::kCtlHw, hw::kHwNcpu};
    int32_t count = 0;
    size_t length = sizeof(count);
    if (hw::sysctl(mib, 2, &count, &length, nullptr, 0) != 0 || count < 1) return 1;
    return count;
}

std::optional<std::vector<float>> CpuLoadSampler::sample() {
    const auto ticks = hw::Device::current().system().processorLoad();
    if (!ticks) {
        CustomSetting::showInfoOnMonitor("Error!");
        return std::nullopt;
    }
    const size_t count = std::min(ticks->size(), static_cast<size_t>(processorCount()));
    std::vector<float> loads;
    loads.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        hw::CpuTicks now = (*ticks)[i];
        // A core seen before gets its share from the differences: 30 user, 10 system, 0 nice and
        // 60 idle ticks give 40 / 100 = 0.4. A counter that went back by 10 wraps to nearly
        // 4.29e9, fails the 4.0e9 limit and falls through to the share since start-up.
        if (i < previous_.size()) {
            const hw::CpuTicks& before = previous_[i];
            // Unsigned differences survive a counter that wrapped at 32 bits.
            const hw::CpuTicks delta{now.user - before.user, now.system - before.system,
                                     now.idle - before.idle, now.nice - before.nice};
            const double busy = double(delta.user) + delta.system + delta.nice;
            const double total = busy + delta.idle;
            // No tick between the readings: keep the share since start-up.
            if (total > 0 && total < 4.0e9) {
                loads.push_back(static_cast<float>(busy / total));
                continue;
            }
        }
        const double busy = double(now.user) + now.system + now.nice;
        const double total = busy + now.idle;
        loads.push_back(total > 0 ? static_cast<float>(busy / total) : 0.0f);
    }
    // Stored only after a successful reading, so after a failure the next share spans the longer
    // gap.
    previous_.assign(ticks->begin(), ticks->begin() + static_cast<std::ptrdiff_t>(count));
    return loads;
}

std::optional<std::vector<int64_t>> memoryReading() {
    const auto& system = hw::Device::current().system();
    const auto vm = system.vmStatistics();
    if (!vm) {
        CustomSetting::showInfoOnMonitor("Failed to get VM info");
        return std::nullopt;
    }
    const auto page = static_cast<int64_t>(system.pageSize());
    const auto total = static_cast<int64_t>(system.physicalMemory());
    // Widening the first operand makes the whole sum 64-bit; what the four counts leave of
    // physical memory becomes the last entry, not below 0.
    const int64_t counted =
        int64_t(vm->freeCount) + vm->activeCount + vm->inactiveCount + vm->wireCount;
    return std::vector<int64_t>{total,
                                int64_t(vm->wireCount) * page,
                                int64_t(vm->activeCount) * page,
                                int64_t(vm->inactiveCount) * page,
                                int64_t(vm->freeCount) * page,
                                std::max<int64_t>(0, total - counted * page)};
}

std::string formattedMemorySize(int64_t bytes) {
    return sizeText(bytes, "%.1f GB", "%.0f MB", "%.0f KB");
}

std::string formattedCompactSize(int64_t bytes) {
    return sizeText(bytes, "%.1fGB", "%.0fMB", "%.0fKB");
}

}  // namespace status
