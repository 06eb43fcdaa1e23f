#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/songtool/song_render.h"

class ExportStream;
class SongInput;

// What of a song to hear, as songtool render and play take it: --bars A-B
// (exact: the song renders from its start), --from-bar N (a fresh start at
// bar N, see Song::StartAt), --solo TRACK and --mute TRACK (each may be given
// more than once). Bars count from 1 as in the song source, both ends
// included; a bar is beatsPerBar beats at the song's tempo, placed on samples
// exactly as the song source places notes. Tracks are named, or numbered from
// 0 in file order, as songtool info and the render report count them.
class Selection {
public:
    // Takes the option at args[*i] (and its value) if it is one of these;
    // returns 1 if taken (*i moved past it), 0 if args[*i] is not one of
    // them, kExitShowUsage if its value is missing.
    int Take(const std::vector<std::string>& args, size_t* i);

    // Resolves the tracks and bars against the stream's song and makes the
    // stream's choices: the muted tracks, the solo, for a fresh start the
    // first bar, and the end; false after saying why on stderr. The stream
    // must not have rendered yet.
    bool Apply(const SongInput& file, ExportStream* stream);
    // A render of what Apply chose: where in the stream the writing starts.
    SongRender::Request RenderRequest() const;

    // "bars 9-12 (12.000 .. 15.000 s), solo lead, mute drums", or "" for
    // the whole song as it is.
    std::string Describe(const std::vector<std::string>& names, int32_t sampleRate) const;

    // Where bar `bar` (from 1) starts, in samples, as a note at bar:1 would;
    // past int32, INT32_MAX.
    static int64_t BarStart(int64_t bar, int32_t tempo, int32_t sampleRate, int32_t beatsPerBar);

    bool hasBars = false;
    int64_t firstBar = 1;
    int64_t lastBar = 1;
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

private:
    static constexpr int64_t kMaxBar = 1000000;

    // Reads --bars "A-B" or "A" into firstBar and lastBar; false with *error.
    bool ParseBars(const std::string& text, std::string* error);
    // Sets first and end to the samples of the bars, cut at sampleCount
    // (the length that is rendered); false with *error when the first bar
    // starts at or after sampleCount.
    bool FindSamples(int32_t tempo, int32_t sampleRate, int32_t beatsPerBar, int32_t sampleCount, std::string* error);

    // The index of the track that text names, or -1 with *error saying
    // which names there are.
    static int32_t FindTrack(const std::string& text, const std::vector<std::string>& names, std::string* error);
};
