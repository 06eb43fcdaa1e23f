#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/song_source/song_source.h"
#include "tools/song_source/song_warnings.h"
#include "tools/song_source/source_error.h"

// What the pieces of the compiler share while one song is built: the
// source, its names, the first error, the notes and facts gathered for the
// warnings, and the memory the song needs so far, against its limit.
class CompileContext {
public:
    CompileContext(const SongSource& song, SourceError* error, int64_t maxMemory);

    // Records the error at place and returns false.
    bool Fail(SongSource::Place place, const std::string& message);
    // Adds what the line at place makes the song need; false past the limit.
    bool Charge(int64_t bytes, SongSource::Place place);
    // Whether bytes more fit for a while (the building of one thing).
    bool Room(int64_t bytes, SongSource::Place place) { return charged + bytes <= maxMemory || Charge(bytes, place); }
    // What the build did that the musician should know of ("note: ...").
    void Note(SongSource::Place place, const std::string& message);
    // A time in samples from the song's start.
    bool Samples(const SongSource::Time& time, int64_t* samples);

    // "; did you mean \"lead\"?" for a name close to a track's, else "".
    std::string TrackGuess(const std::string& name) const;
    std::string PatternGuess(const std::string& name) const;

    const SongSource& song;
    int64_t songSamples = 0;                               // the song's length
    std::vector<SongWarnings::Track> facts;                // per track
    std::vector<SourceError> notes;                        // "note: ..." and "warning: ..." found while building
    std::unordered_map<std::string, size_t> trackIndex;    // by name
    std::unordered_map<std::string, size_t> patternIndex;  // by name

private:
    SourceError* error;
    int64_t maxMemory;
    int64_t charged = 0;  // what the notes, points and recordings built so far need, to build and to play
};
