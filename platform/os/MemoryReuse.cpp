#include "os/MemoryReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace os {

void reuseFreedMemory() {
#if defined(__GLIBC__)
    // The largest threshold the allocator accepts: half its 64 MB heap segment.
    constexpr int kLargestHeapBlock = 32 << 20;
    // Freed memory at the heap's top goes back to the system only past this much.
    constexpr int kKeptWhenFreed = 256 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, kKeptWhenFreed);
#endif
}

}  // namespace os
