#pragma once

#include <set>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/dump_times.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_source.h"

// Writes tracks with the source's own patterns and plays, as the names file
// keeps them, wherever they give back exactly the track's events.
class PlayDump {
public:
    // source: the names file, or null (no track is then written with plays).
    PlayDump(const SongModel& song, const SongNames* source, const DumpTimes& times)
        : song(song), source(source), times(times) {}

    // Whether track t can be written with the source's plays: they give
    // exactly its events, and their patterns can be written.
    bool CanPlay(size_t t) const;
    // The source's patterns that the tracks marked in played use, in the
    // source's order, as note lines; their names go into *reserved.
    void Patterns(const std::vector<bool>& played, std::set<std::string>* reserved, std::string* out) const;
    // Track t's swing and play lines.
    std::vector<std::string> Plays(size_t t) const;

    static bool SameEvents(const std::vector<SongModel::Event>& a, const std::vector<SongModel::Event>& b);

private:
    const SongNames::Pattern* FindPattern(const std::string& name) const;
    static bool Writable(const SongNames::Pattern& pattern);
    static std::string SwingLine(const SongSource::Swing& swing);

    const SongModel& song;
    const SongNames* source;
    const DumpTimes& times;
};
