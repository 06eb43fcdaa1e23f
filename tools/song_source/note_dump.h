#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/dump_names.h"
#include "tools/song_source/dump_times.h"

// Writes a track's notes as patterns: one of a bar for each distinct bar,
// repeated where bars repeat, or one pattern of all its notes.
class NoteDump {
public:
    // A note of a track whose events all pair up and sit on ticks.
    struct TickNote {
        int64_t start = 0;   // ticks from the song start
        int64_t length = 0;  // ticks, above 0
        int32_t note = 0;
        int32_t velocity = 0;
    };

    NoteDump(const DumpTimes& times, const DumpNames& names, std::string* out) : times(times), names(names), out(out) {}

    // Pairs every start with the next release of its note; false when the
    // events are anything else than such pairs on whole ticks.
    bool Notes(const SongModel::Track& track, std::vector<TickNote>* notes) const;
    // A pattern of note lines, each placed at its start less `from` ticks.
    void Pattern(const std::string& name, const std::vector<TickNote>& notes, int64_t from);
    // One pattern per distinct bar of track t's notes (a note belongs to the
    // bar it starts in; it may ring past it), played where it occurs, with a
    // run of equal bars as one play with "times". Returns the play lines.
    std::vector<std::string> BarPatterns(size_t t, const std::vector<TickNote>& notes);

private:
    void Line(const std::string& text) { *out += text + "\n"; }

    const DumpTimes& times;
    const DumpNames& names;
    std::string* out;
};
