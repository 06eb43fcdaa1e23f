#pragma once

// What every fuzz target asserts: a file the validator accepts loads and
// renders, and a song dumped and built again comes back byte for byte. A
// broken promise aborts, which libFuzzer reports with the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/song.h"
#include "song_file/song_check.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_dumper.h"

namespace fuzz {

[[noreturn]] inline void Broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

// Loads song data that passed the check and renders a few blocks of
// different sizes: the WAV writer's, a single sample, a tenth of a second.
inline void LoadAndRender(const std::vector<uint8_t>& bytes) {
    Song song(bytes.data());
    std::vector<int16_t> out(2 * size_t(song.SampleRate() / 10 + 100));
    song.Render(out.data(), 200);
    song.Render(out.data(), 2);
    song.Render(out.data(), 2 * (song.SampleRate() / 10));
}

// Dump, then build: the same bytes.
inline void RoundTrip(const std::vector<uint8_t>& bytes) {
    std::string text;
    std::vector<SongDumper::File> files;
    std::string error;
    if (!SongDumper::Dump(bytes, "song", &text, &files, &error)) Broken("dump failed: " + error);
    auto read = [&](const std::string& path, std::vector<uint8_t>* out, std::string* reason) {
        for (const SongDumper::File& file : files) {
            if (file.name == path) {
                *out = file.bytes;
                return true;
            }
        }
        *reason = "missing";
        return false;
    };
    std::vector<uint8_t> rebuilt;
    SourceError sourceError;
    if (!SongCompiler::Build(text, "", read, &rebuilt, &sourceError)) {
        Broken("the dump does not build: " + sourceError.Text("dump") + "\n" + text);
    }
    if (rebuilt != bytes) Broken("the dump builds other bytes\n" + text);
}

}  // namespace fuzz
