// songtool dump on every song file that SongCheck accepts: the source it
// writes builds the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (!SongCheck(bytes).passed) return 0;
    fuzz::RoundTrip(bytes);
    return 0;
}
