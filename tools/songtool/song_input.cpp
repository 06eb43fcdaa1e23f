/*
 * Loads a song that is either compiled song data or song source text. Load resets every field and
 * reads the file through InputFile. When the first eight bytes hold no zero, BuildSource parses
 * and compiles the text, and the compiler also fills check. Otherwise Load runs SongCheck itself
 * and ReadNames looks for the names side file. Track names come from the source, from a names file
 * whose track count matches, or from DerivedName. inputs gathers every file read, including those
 * the compiler reads through its reader.
 */
#include "tools/songtool/song_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "song_file/song_decoder.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_parser.h"
#include "tools/song_source/song_source.h"
#include "tools/songtool/exit_code.h"

namespace {

// Song data begins with the tempo and the sample rate as int32s: the rate,
// below 2^24, puts a zero in byte 7, whatever the tempo (a broken one
// included, whose error is then told as song data's). Text never holds a
// zero byte, so a file without one in its first 8 bytes is taken as a
// source.
bool LooksLikeSource(const std::vector<uint8_t>& bytes) {
    // head is byte 8, or the end of a shorter file. The three bytes "ab\n" hold no zero, so they
    // count as a source. An empty file is never a source.
    const auto head = bytes.begin() + std::min<ptrdiff_t>(ptrdiff_t(bytes.size()), 8);
    return !bytes.empty() && std::find(bytes.begin(), head, 0) == head;
}

}  // namespace

std::string SongInput::DerivedName(int32_t t, int32_t trackCount) {
    // With trackCount 3 the names are "track0", "track1" and "master".
    return t + 1 == trackCount ? "master" : "track" + std::to_string(t);
}

int SongInput::Load(const std::string& songPath) {
    path = songPath;
    inputs = {path};
    builtFrom.clear();
    bytes.clear();
    check.reset();
    fromSource = false;
    beatsPerBar = 4;
    trackNames.clear();
    names.reset();
    std::string reason;
    // Each read result maps to an exit code: failing to open or read is a system failure, while
    // something that is not a file or is too large is bad input.
    switch (InputFile::Read(path, &bytes, &reason, maxMemory)) {
        case InputFile::Result::Read: break;
        case InputFile::Result::CannotOpen:
            std::fprintf(stderr, "songtool: %s: cannot open: %s\n", path.c_str(), reason.c_str());
            return kExitSystemFailure;
        case InputFile::Result::ReadFailed:
            std::fprintf(stderr, "songtool: %s: read failed: %s\n", path.c_str(), reason.c_str());
            return kExitSystemFailure;
        case InputFile::Result::NotAFile:
        case InputFile::Result::TooLarge:
            std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), reason.c_str());
            return kExitBadInput;
    }
    if (LooksLikeSource(bytes)) {
        // The text is moved out so that BuildSource can fill bytes with the compiled data while it
        // still reads the source.
        const std::vector<uint8_t> text = std::move(bytes);
        // Leaves bytes empty for the compiler to fill.
        bytes.clear();
        if (const int code = BuildSource(text)) return code;
    }
    if (!fromSource) check.emplace(bytes, maxMemory);  // a built source was checked as it was built
    if (!check->passed) {
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), check->error.c_str());
        return kExitBadInput;
    }
    // Only song data looks for a names file. A built source already took its names in BuildSource.
    if (!fromSource) ReadNames();
    return kExitOk;
}

void SongInput::RecordingsBuiltFrom(const std::string& namesPath, const SongNames& read) {
    // Kept even where the names themselves do not fit the song.
    for (const std::string& recording : read.recordings) {
        // Each recording is joined onto the names file's directory: songs/a.names listing kick.wav
        // gives songs/kick.wav.
        builtFrom.push_back((std::filesystem::path(namesPath).parent_path() / recording).string());
    }
}

int SongInput::Decode(SongModel* model) const {
    std::string error;
    if (SongDecoder::Decode(bytes, model, &error)) return kExitOk;
    std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), error.c_str());
    return kExitBadInput;
}

void SongInput::ReadNames() {
    names.reset();
    std::vector<uint8_t> text;
    std::string error;
    SongNames read;
    const std::string namesPath = SongNames::PathFor(path);
    // The path check keeps a song whose own path is what PathFor returns from being read as its
    // own names. A names file that cannot be read is skipped without a message.
    if (namesPath != path && SongCompiler::ReadFromDisk(namesPath, &text, &error)) {
        inputs.push_back(namesPath);
        if (!SongNames::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &read,
                              &error)) {
            std::fprintf(stderr, "songtool: %s: %s; the names are not used\n", namesPath.c_str(), error.c_str());
        } else if (RecordingsBuiltFrom(namesPath, read); int32_t(read.tracks.size()) != check->trackCount) {
            std::fprintf(stderr, "songtool: %s: names %zu tracks, the song has %d; the names are not used\n",
                         namesPath.c_str(), read.tracks.size(), check->trackCount);
        } else {
            names = read;
        }
    }
    if (names) {
        trackNames = names->tracks;
        beatsPerBar = names->beatsPerBar;
        return;
    }
    // With no usable names, every track gets its DerivedName.
    for (int32_t t = 0; t < check->trackCount; ++t) trackNames.push_back(DerivedName(t, check->trackCount));
}

int SongInput::BuildSource(const std::vector<uint8_t>& text) {
    SongSource source;
    SourceError error;
    std::vector<SourceError> warnings;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    const std::string directory = std::filesystem::path(path).parent_path().string();
    const SongCompiler::FileReader reader = [this](const std::string& file, std::vector<uint8_t>* read,
                                                   std::string* reason) {
        // Each file is put in inputs before it is read, so a file that fails to read is listed
        // too.
        inputs.push_back(file);
        return SongCompiler::ReadFromDisk(file, read, reason);
    };
    if (!SongParser::Parse(view, &source, &error) ||
        !SongCompiler::Compile(source, directory, reader, &bytes, &error, &warnings, maxMemory, &check)) {
        std::fprintf(stderr, "%s\n", error.Text(path).c_str());
        // A failed build leaves no partial song data behind.
        bytes.clear();
        return kExitBadInput;
    }
    for (const SourceError& warning : warnings) std::fprintf(stderr, "%s\n", warning.Text(path).c_str());
    fromSource = true;
    names = SongNames::FromSource(source);
    beatsPerBar = source.beatsPerBar;
    for (const SongSource::Track& track : source.tracks) trackNames.push_back(track.name);
    return kExitOk;
}
