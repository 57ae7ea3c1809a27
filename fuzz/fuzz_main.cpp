// libFuzzer entry of one target; KALDO_FUZZ_BODY names its body.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return KALDO_FUZZ_BODY(data, size); }
