// Replays the inputs the fuzz targets found failing (tests/data/fuzz/), with
// the promise each target checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/song.h"
#include "song_file/song_check.h"
#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/song_dumper.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a whole file as bytes; an unreadable file gives an empty vector.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads a song from its bytes and renders it three times into one buffer of 2 × (rate/10 + 100)
// values. The render lengths are 200, then 2, then 2 × (rate/10).
void LoadAndRender(const Bytes& bytes) {
    Song song(bytes.data());
    std::vector<int16_t> out(2 * size_t(song.SampleRate() / 10 + 100));
    song.Render(out.data(), 200);
    song.Render(out.data(), 2);
    song.Render(out.data(), 2 * (song.SampleRate() / 10));
}

// Dumps the song to source text and its files, serves those files to a fresh build, and requires
// the rebuilt bytes to equal the input byte for byte.
void RoundTrip(const Bytes& bytes) {
    std::string text;
    std::vector<SongDumper::File> files;
    std::string error;
    ASSERT_TRUE(SongDumper::Dump(bytes, "song", &text, &files, &error)) << error;
    source_test::Files served;
    for (const SongDumper::File& file : files) served[file.name] = file.bytes;
    const source_test::Built built = source_test::Build(text, served);
    ASSERT_TRUE(built.ok) << built.Where();
    EXPECT_TRUE(built.bytes == bytes);
}

// A source, or a source naming the recording, built as the fuzz targets do.
void BuildSource(const std::string& text, const Bytes& recording) {
    auto read = [&](const std::string&, std::vector<uint8_t>* bytes, std::string*) {
        *bytes = recording;
        return true;
    };
    Bytes song;
    SourceError error;
    if (!SongCompiler::Build(text, "", read, &song, &error)) {
        EXPECT_FALSE(error.message.empty());
        return;
    }
    ASSERT_TRUE(SongCheck(song).passed);
    LoadAndRender(song);
    RoundTrip(song);
}

// Every file in the fuzz folder except .md notes is replayed, sorted so the order is stable. The
// name's prefix selects the target. Song bytes that fail SongCheck are skipped. A wav_file input
// becomes the one sample of a fixed sampler source. A name with no known prefix fails the test.
TEST(FuzzRegressions, Replay) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR) + "/fuzz")) {
        if (entry.path().extension() != ".md") inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const std::filesystem::path& path : inputs) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const Bytes bytes = ReadAll(path);
        if (name.starts_with("song_data-") || name.starts_with("song_dump-")) {
            if (!SongCheck(bytes).passed) continue;
            if (name.starts_with("song_data-"))
                LoadAndRender(bytes);
            else
                RoundTrip(bytes);
        } else if (name.starts_with("song_source-")) {
            BuildSource(std::string(bytes.begin(), bytes.end()), source_test::SineWav(700));
        } else if (name.starts_with("wav_file-")) {
            BuildSource(
                "tempo 120\nlength 1 bars\ntrack drums\n  device sampler\n    sample = x.wav\n"
                "  event 1:1 on C4\n",
                bytes);
        } else {
            ADD_FAILURE() << "no target named by " << name;
        }
    }
}

}  // namespace
