// libFuzzer's entry point for one target; KV_FUZZ_ENTRY names its entry function.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kvfuzz::KV_FUZZ_ENTRY(data, size);
}
