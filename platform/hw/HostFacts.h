#pragma once
// The Linux host's own figures, for profiles that ask for them.
#include <filesystem>
#include <optional>
#include <vector>

#include "hw/SystemInfo.h"

namespace hw::host {

std::optional<uint64_t> physicalMemory();
std::optional<double> uptime();
std::optional<FileSystemAttributes> storage(const std::filesystem::path& path);
std::optional<std::vector<CpuTicks>> processorTicks();
uint64_t pageSize();
std::optional<VmStatistics> vmStatistics();
// Linux interface flags and names as they are; counters from the kernel's 32-bit link statistics.
std::optional<std::vector<InterfaceAddress>> interfaces();

}  // namespace hw::host
