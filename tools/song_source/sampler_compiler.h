#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/song_source/compile_context.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/wav_file.h"

// Builds a sampler's saved-state block from its settings: reads the
// recording named, copies a GSM 6.10 file as it is and converts and encodes
// any other, with a note of what was done to it.
class SamplerCompiler {
public:
    SamplerCompiler(CompileContext* context, const std::string& directory, const SongCompiler::FileReader& readFile)
        : context(context), directory(directory), readFile(readFile) {}

    // The sampler block: N, U, the wave format record, N bytes of GSM blocks,
    // the total size. Empty when no recording is named.
    bool Sampler(const SongSource::Device& device, std::vector<uint8_t>* block);

private:
    // A sampler's settings, as the source gives them.
    struct Settings {
        const SongSource::Setting* sample = nullptr;
        std::optional<int64_t> uncompressed;
        const SongSource::Setting* resample = nullptr;  // "on": a 16-bit mono file is converted too
        const SongSource::Setting* dcBlock = nullptr;   // "on": a high-pass removes any DC offset
    };
    // A recording as the sampler block holds it.
    struct GsmRecording {
        std::vector<uint8_t> record;      // the wave format record
        std::vector<uint8_t> compressed;  // whole GSM blocks
        int64_t size = 0;                 // in bytes, decoded to 16-bit
    };

    bool ReadSettings(const SongSource::Device& device, Settings* settings);
    bool ReadSample(const SongSource::Setting& sample, std::vector<uint8_t>* bytes);
    bool Recording(const Settings& settings, const std::vector<uint8_t>& bytes, GsmRecording* recording);
    bool Encode(const Settings& settings, const std::vector<uint8_t>& bytes, bool plain, const std::string& reason,
                WavFile* wav, GsmRecording* recording);
    static std::vector<uint8_t> GsmFormatRecord(uint32_t rate);

    CompileContext* context;
    const std::string& directory;
    const SongCompiler::FileReader& readFile;
};
