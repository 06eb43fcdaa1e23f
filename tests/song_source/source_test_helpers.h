#pragma once

// Builds song sources in memory for the song source tests: recordings are
// served from a map of file names instead of the disk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "song_file/song_decoder.h"
#include "song_file/song_model.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/wav_file.h"

namespace source_test {

using Files = std::map<std::string, std::vector<uint8_t>>;

struct Built {
    bool ok = false;
    std::vector<uint8_t> bytes;
    SourceError error;
    std::string Where() const { return error.Text("song.txt"); }  // "song.txt:L:C: message"
};

// "line:column: message" for each warning of a source that must build, in
// order; bytes, if given, receives the song data.
inline std::vector<std::string> Warnings(const std::string& text, std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> data;
    SourceError error;
    std::vector<SourceError> warnings;
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string* reason) {
        *reason = "no files here";
        return false;
    };
    EXPECT_TRUE(SongCompiler::Build(text, "", noFiles, &data, &error, &warnings)) << error.Text("song.txt");
    if (bytes) *bytes = data;
    std::vector<std::string> lines;
    for (const SourceError& w : warnings) {
        lines.push_back(std::to_string(w.line) + ":" + std::to_string(w.column) + ": " + w.message);
    }
    return lines;
}

inline Built Build(const std::string& text, const Files& files = {}) {
    Built built;
    auto read = [&](const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
        const auto found = files.find(path);
        if (found == files.end()) {
            *reason = "No such file or directory";
            return false;
        }
        *bytes = found->second;
        return true;
    };
    built.ok = SongCompiler::Build(text, "", read, &built.bytes, &built.error);
    return built;
}

inline SongModel Decode(const std::vector<uint8_t>& bytes) {
    SongModel song(0, 0, 0.0);
    SongDecoder::Decode(bytes, &song);
    return song;
}

// A sine of the given frequency and peak, 16-bit.
inline std::vector<int16_t> Sine(int32_t count, double rate, double hz, double peak) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        samples[size_t(i)] = int16_t(std::lround(peak * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
    }
    return samples;
}

inline std::vector<uint8_t> SineWav(int32_t count, uint32_t rate = 44100) {
    return WavFile::PcmFile(rate, Sine(count, rate, 440.0, 0.5));
}

}  // namespace source_test
