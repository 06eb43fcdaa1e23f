#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/song_source/line_reader.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/time_reader.h"

// Reads the patterns of a song source: "pattern NAME" and the lines under
// it (length, step, velocity, swing, grid lanes and note lines).
class PatternParser {
public:
    PatternParser(SongSource* song, LineReader* words, TimeReader* times) : song(song), words(words), times(times) {}

    // pattern NAME: starts a pattern, once the one before is finished.
    bool Start(const SourceLine& line);
    // A pattern's length defaults to its longest grid line, else one bar;
    // a length given must hold every lane.
    bool Finish();
    // A line under the pattern.
    bool Statement(const SourceLine& line);

private:
    // The pattern being read: the last one started.
    SongSource::Pattern& Current() { return song->patterns.back(); }

    bool Grid(const SourceLine& line);
    bool Note(const SourceLine& line);
    bool OptionalVelocity(const SourceLine& line, size_t* next, int32_t* value);

    SongSource* song;
    LineReader* words;
    TimeReader* times;
    // Names seen so far, to their index: a song may hold a great many.
    std::unordered_map<std::string, size_t> patternIndex;
    BeatTime step;                                    // of the pattern's grid lines
    int32_t velocity = SongSource::kDefaultVelocity;  // of the pattern's next notes
    bool lengthGiven = false;
    BeatTime longestLane;
    SongSource::Place longestLanePlace;
};
