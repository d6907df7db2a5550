#pragma once
// The system's side of the app's large allocations. A device short of memory (a profile's
// `"memory": {"dead": true}` fault: other apps hold nearly all of it) answers each large block the
// app takes with a memory warning, posted on the main queue as the system posts it; a healthy one
// never warns.
#include <cstdint>

namespace hw {

// Posted on the main thread by the name the app knows it by.
inline constexpr const char* kMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
// The part whose fault puts the device under memory pressure.
inline constexpr const char* kPartMemory = "memory";

class MemoryPressure {
  public:
    MemoryPressure() = delete;

    // The app has taken `bytes` more of the device's memory.
    static void allocated(uint64_t bytes);
};

}  // namespace hw
