// Sampler recordings as songtool build reads them: any file is refused with
// a reason, or becomes a sampler block that passes the check and plays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    auto read = [&](const std::string&, std::vector<uint8_t>* bytes, std::string*) {
        *bytes = file;
        return true;
    };
    std::vector<uint8_t> song;
    SourceError error;
    const char* source =
        "tempo 120\nlength 1 bars\ntrack drums\n  device sampler\n    sample = x.wav\n  event 1:1 on C4\n";
    if (!SongCompiler::Build(source, "", read, &song, &error)) return 0;
    if (!SongCheck(song).passed) fuzz::Broken("a built song fails the check");
    fuzz::LoadAndRender(song);
    fuzz::RoundTrip(song);
    return 0;
}
