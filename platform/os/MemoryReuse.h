#pragma once
// How the process's allocator treats large blocks.

namespace os {

// Large blocks (a screen's picture, a camera frame, a decoded image) are freed and asked for again
// many times a second. The C library maps each one afresh and hands it back when freed, so every
// picture starts on fresh pages, whose first touch costs more than drawing it. From this call on
// they come from the heap, and the heap keeps what is freed for the next one. Blocks larger than
// the allocator allows in its heap (tens of MB) are still mapped; the benchmarks map their own.
void reuseFreedMemory();

}  // namespace os
