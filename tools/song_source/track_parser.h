#pragma once

#include <string>
#include <unordered_map>

#include "tools/song_source/line_reader.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/time_reader.h"

// Reads the tracks of a song source: "track NAME" and its lines (gain,
// inputs, devices and their settings, plays, swing, events); automate
// lines are the AutomationParser's.
class TrackParser {
public:
    TrackParser(SongSource* song, LineReader* words, TimeReader* times) : song(song), words(words), times(times) {}

    // track NAME
    bool Start(const SourceLine& line);
    // A line under the track, other than a setting or an automation's.
    bool Statement(const SourceLine& line);
    // NAME = VALUE [UNIT], right under a device line or another setting
    // (deviceLine).
    bool Setting(const SourceLine& line, bool deviceLine);

private:
    // The track being read: the last one started.
    SongSource::Track& Current() { return song->tracks.back(); }

    bool Input(const SourceLine& line, bool sideChain);
    bool Device(const SourceLine& line);
    bool Play(const SourceLine& line);
    bool Event(const SourceLine& line);

    SongSource* song;
    LineReader* words;
    TimeReader* times;
    // Names seen so far, to their index: a song may hold a great many.
    std::unordered_map<std::string, size_t> trackIndex;
};
