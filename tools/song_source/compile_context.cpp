/*
 * Implements the shared compile state. Fail writes a place and message into the caller's
 * SourceError and returns false, so callers can return its result. Charge adds up the memory the
 * song needs and fails once the total passes maxMemory. Samples converts source times with the
 * song's tempo and sample rate.
 */
#include "tools/song_source/compile_context.h"

#include <optional>

#include "tools/song_source/closest_name.h"
#include "tools/song_source/quoted.h"

namespace {

// Rounds up to whole mebibytes: 1 byte counts as 1 MB, and 2^20 + 1 bytes as 2.
int64_t Megabytes(int64_t bytes) { return (bytes + (int64_t(1) << 20) - 1) >> 20; }

std::string Guess(const std::string& closest) {
    return closest.empty() ? "" : "; did you mean " + Quoted(closest) + "?";
}

}  // namespace

CompileContext::CompileContext(const SongSource& song, SourceError* error, int64_t maxMemory)
    : song(song), error(error), maxMemory(maxMemory) {
    // emplace keeps the first index of a duplicate name, so a later track or pattern with the same
    // name is not found by name.
    for (size_t t = 0; t < song.tracks.size(); ++t) trackIndex.emplace(song.tracks[t].name, t);
    for (size_t p = 0; p < song.patterns.size(); ++p) patternIndex.emplace(song.patterns[p].name, p);
}

bool CompileContext::Fail(SongSource::Place place, const std::string& message) {
    error->line = place.line;
    error->column = place.column;
    error->message = message;
    return false;
}

bool CompileContext::Charge(int64_t bytes, SongSource::Place place) {
    charged += bytes;
    // charged keeps the bytes even on failure, so the message reports the total including this
    // line, while the allowance below is rounded down.
    if (charged <= maxMemory) return true;
    return Fail(place, "the song cannot be played: by this line it needs " + std::to_string(Megabytes(charged)) +
                           " MB, more than the " + std::to_string(maxMemory >> 20) + " MB allowed");
}

std::string CompileContext::TrackGuess(const std::string& name) const {
    std::vector<std::string> names;
    for (const SongSource::Track& track : song.tracks) names.push_back(track.name);
    return Guess(ClosestName::Find(name, names));
}

std::string CompileContext::PatternGuess(const std::string& name) const {
    std::vector<std::string> names;
    for (const SongSource::Pattern& pattern : song.patterns) names.push_back(pattern.name);
    return Guess(ClosestName::Find(name, names));
}

void CompileContext::Note(SongSource::Place place, const std::string& message) {
    notes.push_back({place.line, place.column, "note: " + message});
}

bool CompileContext::Samples(const SongSource::Time& time, int64_t* samples) {
    // Sample times pass through as given; beat times round once through ToSamples and fail outside
    // int32.
    if (time.isSamples) {
        *samples = time.samples;
        return true;
    }
    const std::optional<int32_t> converted = time.beats.ToSamples(song.tempo, song.sampleRate);
    if (!converted) return Fail(time.place, "this position lies beyond what a song can hold");
    *samples = *converted;
    return true;
}
