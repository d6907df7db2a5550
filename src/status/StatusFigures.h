#pragma once
// The live system figures of the status screens: the processor count, per-core load and the
// memory reading from the device's statistics, and the binary size texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hw/SystemInfo.h"

namespace status {

// The kernel's processor count (hw.ncpu), 1 when it cannot be read.
int processorCount();

// Per-core load as the busy share of the ticks between two readings: the first reading (and a core
// whose counters went back) counts from start-up. Reads only the cores the statistics hold and the
// processor count allows.
class CpuLoadSampler {
  public:
    // nullopt when the statistics cannot be read (logged "Error!").
    std::optional<std::vector<float>> sample();

  private:
    std::vector<hw::CpuTicks> previous_;
};

// [total, wired, active, inactive, free, other] in bytes; nullopt when the statistics cannot be
// read (logged "Failed to get VM info").
std::optional<std::vector<int64_t>> memoryReading();

// Units of 1024 with a space: "%.1f GB", "%.0f MB", "%.0f KB".
std::string formattedMemorySize(int64_t bytes);
// Units of 1024 without a space: "%.1fGB", "%.0fMB", "%.0fKB".
std::string formattedCompactSize(int64_t bytes);

}  // namespace status
