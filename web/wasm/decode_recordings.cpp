// decode_recordings SONG OUT.cpp: loads the song and writes a C++ source
// with every GSM 6.10 recording it holds, compressed and as libgsm decodes
// it (see decoded_recordings.h). Built for the build machine, which has
// libgsm; the WebAssembly build compiles the source it writes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/song.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler.h"

namespace {

// Prints one array definition, 24 values to a line, each printed through int so uint8_t bytes come
// out as numbers; values 7 and 9 give "{", a line "7,9," and "};".
void WriteArray(std::FILE* out, const char* type, const char* name, const auto* values, int32_t count) {
    std::fprintf(out, "alignas(8) const %s %s[] = {", type, name);
    for (int32_t i = 0; i < count; ++i) std::fprintf(out, "%s%d,", i % 24 ? "" : "\n", int(values[i]));
    // With no values the body is {0}, because an array with no size and an empty initializer is
    // ill-formed C++.
    std::fprintf(out, "%s};\n", count > 0 ? "\n" : "0");
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 is for wrong usage, 1 for any read or write failure.
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_recordings SONG OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened or is empty is refused before any song is built.
    if (!in || bytes.empty()) {
        std::fprintf(stderr, "decode_recordings: cannot read %s\n", argv[1]);
        return 1;
    }
    // The data is the embedded song, just built by songtool: trusted.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    const Song song(data.data());
    std::vector<const GsmSampler*> samplers;
    // Every device of every track is checked; only GsmSampler devices holding compressed data
    // count.
    for (int32_t t = 0; t < song.TrackCount(); ++t) {
        for (const auto& device : song.TrackAt(t).devices) {
            const auto* sampler = dynamic_cast<const GsmSampler*>(device.get());
            if (!sampler || sampler->compressedSize == 0) continue;
            // A recording that several samplers play is listed once.
            bool known = false;
            for (const GsmSampler* other : samplers) {
                // Two recordings match when their sizes and bytes are equal; the first sampler
                // found for a recording stands for it.
                known = known || (other->compressedSize == sampler->compressedSize &&
                                  std::memcmp(other->compressedData.get(), sampler->compressedData.get(),
                                              size_t(sampler->compressedSize)) == 0);
            }
            if (!known) samplers.push_back(sampler);
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "decode_recordings: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Written by decode_recordings from %s.\n#include \"web/wasm/decoded_recordings.h\"\n\n",
                 argv[1]);
    std::vector<int32_t> sampleCounts;
    for (size_t i = 0; i < samplers.size(); ++i) {
        const GsmSampler& sampler = *samplers[i];
        const std::vector<int16_t> samples = GsmDecoder::Decode(sampler.compressedData.get(), sampler.compressedSize);
        // The same i names both arrays and places their table row, so the three stay paired.
        const std::string gsm = "kGsm" + std::to_string(i), pcm = "kSamples" + std::to_string(i);
        WriteArray(out, "uint8_t", gsm.c_str(), sampler.compressedData.get(), sampler.compressedSize);
        WriteArray(out, "int16_t", pcm.c_str(), samples.data(), int32_t(samples.size()));
        sampleCounts.push_back(int32_t(samples.size()));
    }
    std::fprintf(out, "\nconst DecodedRecording kDecodedRecordings[] = {");
    for (size_t i = 0; i < samplers.size(); ++i) {
        std::fprintf(out, "\n    {kGsm%zu, %d, kSamples%zu, %d},", i, samplers[i]->compressedSize, i, sampleCounts[i]);
    }
    // With no recordings the table body is {{}}, one zero-filled row keeping the array non-empty,
    // while the count written is 0.
    std::fprintf(out, "%s};\nconst int32_t kDecodedRecordingCount = %zu;\n", samplers.empty() ? "{}" : "\n",
                 samplers.size());
    // fclose reports buffered writes that failed, so its result decides success.
    return std::fclose(out) == 0 ? 0 : 1;
}
