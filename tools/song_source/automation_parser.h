#pragma once

#include "tools/song_source/line_reader.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/time_reader.h"

// Reads the automations of a track: the automate line, then its points one
// a line, or one lfo in their place. inTrack: a track is being read;
// automationLine: the line before was automate or one of its points.
class AutomationParser {
public:
    AutomationParser(SongSource* song, LineReader* words, TimeReader* times) : song(song), words(words), times(times) {}

    // automate DEVICE PARAMETER
    bool Automate(const SourceLine& line);
    // lfo SHAPE RATE LOW [UNIT] HIGH [UNIT] [from POSITION] [to POSITION],
    // right under an automate line, alone.
    bool Lfo(const SourceLine& line, bool inTrack, bool automationLine);
    // POSITION VALUE [UNIT], right under automate or another point.
    bool Point(const SourceLine& line, bool inTrack, bool automationLine);

private:
    SongSource::Track& Current() { return song->tracks.back(); }

    // An lfo's value at word *next, and a unit if a word that is neither a
    // keyword nor a number follows; *next moves past them.
    bool LfoValue(const SourceLine& line, size_t* next, SongSource::Point* point, const char* what);
    // The lfo's "from POSITION" and "to POSITION" from word next on.
    bool LfoStretch(const SourceLine& line, size_t next, SongSource::Lfo* lfo);

    SongSource* song;
    LineReader* words;
    TimeReader* times;
};
