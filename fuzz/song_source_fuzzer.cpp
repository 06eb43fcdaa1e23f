// Song sources through songtool build: any text either fails with an error
// or builds a song that passes the check, loads, renders and dumps back to
// the same bytes. Every recording a source names is the same small WAV.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "tools/song_source/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> recording = [] {
        std::vector<int16_t> samples(700);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 2654435761u) >> 18);
        return WavFile::PcmFile(44100, samples);
    }();
    auto read = [](const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
        if (path.size() < 4 || path.substr(path.size() - 4) != ".wav") {
            *reason = "not found";
            return false;
        }
        *bytes = recording;
        return true;
    };
    std::vector<uint8_t> song;
    SourceError error;
    if (!SongCompiler::Build(std::string_view(reinterpret_cast<const char*>(data), size), "", read, &song, &error)) {
        if (error.message.empty()) fuzz::Broken("an error without a message");
        return 0;
    }
    if (!SongCheck(song).passed) fuzz::Broken("a built song fails the check");
    fuzz::LoadAndRender(song);
    fuzz::RoundTrip(song);
    return 0;
}
