#pragma once
// The catalogue's tables as built on first use (internal to the catalogue).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/iDeviceUtil.h"
#include "gfx/Geometry.h"

namespace catalogue {

template <typename T>
using NameMap = std::map<std::string, T, std::less<>>;

struct RamEntry {
    std::map<int, double> byStorage;  // key 0: every other storage size
};

struct Tables {
    std::vector<std::string> marketColours;
    std::vector<std::string> marketNames;
    std::vector<std::string> machNames;
    std::vector<DeviceHardware> hardwareKinds;
    NameMap<std::string> identifierMap;
    NameMap<std::vector<std::string>> identifiersByName;
    NameMap<int32_t> batteryCapacity;
    NameMap<int32_t> batteryTime;
    NameMap<std::array<double, 5>> screens;
    NameMap<gfx::Size> topCenterBlanks;
    NameMap<RamEntry> ram;
    NameMap<int> cpuCores;
    NameMap<iDeviceUtil::ColourDictionary> deviceColours;
    NameMap<std::vector<std::string>> colourLists;
    NameMap<std::vector<std::string>> audioComponents;  // also under "ALL"
    NameMap<std::array<int, 2>> releaseDates;
};

// The tables, built under a lock by the first caller; immutable afterwards.
const Tables& tables();

// Market name of an identifier, "Unknown" when the catalogue lacks it.
const std::string& marketNameOf(std::string_view machName);

// The running system's version text.
std::string runningSystemVersion();

}  // namespace catalogue
