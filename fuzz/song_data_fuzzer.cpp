// Song files as songtool and the loader meet them: whatever SongCheck
// accepts must load and render without a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const SongCheck check(bytes);
    if (!check.passed) return 0;
    fuzz::LoadAndRender(bytes);
    return 0;
}
