#include "tools/song_source/song_compiler.h"

#include <algorithm>
#include <cmath>

#include "song_file/song_writer.h"
#include "tools/song_source/compile_context.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/song_parser.h"
#include "tools/song_source/song_warnings.h"
#include "tools/song_source/track_compiler.h"

bool SongCompiler::Compile(const SongSource& song, const std::string& directory, const FileReader& readFile,
                           std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings,
                           int64_t maxMemory, std::optional<SongCheck>* checked) {
    CompileContext context(song, error, maxMemory);
    if (song.tempo == 0)
        return context.Fail(SongSource::Place{1, 1},
                            "the song has no tempo: start it with a line such as \"tempo 128\"");
    if (!song.hasLength) {
        return context.Fail(SongSource::Place{1, 1},
                            "the song has no length: add a line such as \"length 8 bars\" or \"length 30 s\" "
                            "at the top");
    }
    double seconds = song.lengthSeconds;
    if (!song.lengthInSeconds) {
        seconds = double(song.lengthBeats.numerator) * 60.0 / (double(song.lengthBeats.denominator) * song.tempo);
    }
    if (std::nearbyint(seconds * song.sampleRate) > double(INT32_MAX)) {
        return context.Fail(song.lengthPlace, "the song is too long: at most " + std::to_string(INT32_MAX) +
                                                  " samples at " + std::to_string(song.sampleRate) + " Hz");
    }
    if (song.tracks.empty()) {
        return context.Fail(SongSource::Place{1, 1},
                            "the song has no tracks: add at least one (\"track NAME\"); the last one is the "
                            "master");
    }
    context.songSamples = int64_t(std::nearbyint(seconds * song.sampleRate));
    SongModel built(song.tempo, song.sampleRate, seconds);
    context.facts.assign(song.tracks.size(), SongWarnings::Track());
    TrackCompiler tracks(&context, directory, readFile);
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (!tracks.Track(t, &built.AddTrack())) return false;
    }
    *data = SongWriter::Bytes(built);
    if (warnings) {
        *warnings = SongWarnings::Find(song, context.facts, int64_t(std::nearbyint(seconds * song.sampleRate)));
        warnings->insert(warnings->end(), context.notes.begin(), context.notes.end());
        std::stable_sort(warnings->begin(), warnings->end(), [](const SourceError& a, const SourceError& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    }
    // What the source language cannot see coming: the song's memory, its
    // delay lines. The check names the track and device at fault. (Notes,
    // points and recordings were counted as they were built, so that a
    // short source that asks for more than the limit was refused at its
    // line before it took the memory.)
    std::optional<SongCheck> kept;
    const SongCheck& check = (checked ? *checked : kept).emplace(*data, maxMemory);
    return check.passed || Unplayable(check, &context);
}

bool SongCompiler::Unplayable(const SongCheck& check, CompileContext* context) {
    const size_t t = size_t(check.errorTrack);
    if (check.errorTrack < 0 || t >= context->song.tracks.size()) {
        return context->Fail(SongSource::Place{},
                             "internal error: the song built does not pass the check: " + check.error);
    }
    const std::vector<SongSource::Device>& devices = context->song.tracks[t].devices;
    const size_t d = size_t(check.errorDevice);
    const SongSource::Place place =
        check.errorDevice >= 0 && d < devices.size() ? devices[d].place : context->song.tracks[t].place;
    const size_t colon = check.error.find(": ");
    return context->Fail(place, "the song cannot be played: " +
                                    (colon == std::string::npos ? check.error : check.error.substr(colon + 2)));
}

bool SongCompiler::Build(std::string_view text, const std::string& directory, const FileReader& readFile,
                         std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings) {
    SongSource song;
    if (!SongParser::Parse(text, &song, error)) return false;
    return Compile(song, directory, readFile, data, error, warnings);
}

bool SongCompiler::ReadFromDisk(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    return InputFile::Read(path, bytes, error) == InputFile::Result::Read;
}
