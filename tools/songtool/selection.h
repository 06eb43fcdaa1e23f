#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/songtool/bar_range.h"
#include "tools/songtool/song_render.h"

class Song;
class SongFile;

// What of a song to hear, as songtool render and play take it: --bars A-B
// (exact: the song renders from its start), --from-bar N (a fresh start at
// bar N, see FreshStart), --solo TRACK and --mute TRACK (each may be given
// more than once).
class Selection {
public:
    // Takes the option at args[*i] (and its value) if it is one of these;
    // returns 1 if taken (*i moved past it), 0 if args[*i] is not one of
    // them, kExitShowUsage if its value is missing.
    int Take(const std::vector<std::string>& args, size_t* i);

    // Resolves the tracks and bars against the loaded song, mutes the muted
    // tracks of song and, for a fresh start, moves song to its first bar;
    // false after saying why on stderr. song must not have rendered yet.
    bool Apply(const SongFile& file, Song* song, int32_t sampleCount);
    // A render of what Apply chose: the stretch, the solo, a muted master.
    SongRender::Request RenderRequest() const;

    // "bars 9-12 (12.000 .. 15.000 s), solo lead, mute drums", or "" for
    // the whole song as it is.
    std::string Describe(const std::vector<std::string>& names, int32_t sampleRate) const;

    bool hasBars = false;
    BarRange bars;
    // The song starts at the first bar chosen rather than at its start:
    // --from-bar N (bars N to the end), or set by the caller for --bars.
    bool fresh = false;
    bool hasFromBar = false;
    std::vector<std::string> soloNames;
    std::vector<std::string> muteNames;
    std::string parseError;  // of --bars

    // After Apply:
    int32_t first = 0;  // first sample of the stretch, in the whole song
    int32_t end = 0;    // just past its last
    std::vector<int32_t> solo;
    std::vector<int32_t> mute;
    bool masterMuted = false;
};
