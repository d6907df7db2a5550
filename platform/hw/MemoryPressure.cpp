#include "hw/MemoryPressure.h"

#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace hw {

namespace {

// Blocks below this are the app's everyday allocations, which no pressure answers.
constexpr uint64_t kLargeBlock = uint64_t{8} << 20;

}  // namespace

void MemoryPressure::allocated(uint64_t bytes) {
    if (bytes < kLargeBlock || !Device::current().fault(kPartMemory).dead) return;
    os::Queue::main().async(
        [] { os::NotificationCenter::defaultCenter().post(kMemoryWarningNotification); });
}

}  // namespace hw
