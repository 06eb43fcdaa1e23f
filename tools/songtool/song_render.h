#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/songtool/track_meter.h"

class RenderForecast;
class Song;
class WavOutput;

// Renders a song from its start, exactly as the WAV export does (the same
// 100-sample blocks, the same 16-bit conversion), and writes a stretch of
// it: the mix into one WAV file and/or each track into a stem of its own.
// Every track is metered over the stretch written.
class SongRender {
public:
    struct Request {
        int32_t first = 0;  // first sample written
        int32_t end = 0;    // just past the last; at most WavWriter::SampleCount
        // Tracks whose outputs (after their devices and gain) are summed into
        // the mix; empty: the mix is the master, as the song plays.
        std::vector<int32_t> solo;
        bool silent = false;                        // the master is muted: the mix is silence
        std::string mixPath;                        // empty: no mix file
        std::vector<int16_t>* mixValues = nullptr;  // if set, receives the mix's interleaved values
        std::string stemDirectory;                  // empty: no stems; else it must exist
        std::vector<std::string> stemNames;         // file names, one per track
    };

    explicit SongRender(Song* song) : song(song) {}

    // False with "path: reason" in *error; a failure while writing leaves
    // none of the files (each is written beside its place and renamed once
    // all are complete).
    // Which files may be replaced is the caller's to decide (OutputFile).
    bool Run(const Request& request, std::string* error);
    bool refused = false;  // Run was false because the render would take too long

    // Once the first seconds show the pace: a render projected to take
    // longer than RenderForecast::kLongSeconds is announced on the progress
    // stream, and one projected past maxSeconds (0: no limit) stops,
    // refused, with nothing written.
    double maxSeconds = 0.0;

    Song* song;                    // not owned; rendered from its start
    std::FILE* progress = stderr;  // where the bar is drawn; null draws nothing
    int32_t barsDrawn = 0;
    std::vector<TrackMeter> meters;  // per track, after Run
    TrackMeter mixMeter;             // the mix as written

private:
    // The files being written: the mix (or none) and the stems (or none).
    struct Files {
        std::unique_ptr<WavOutput> mix;
        std::vector<std::unique_ptr<WavOutput>> stems;
    };
    // Opens the files the request names, each count samples long.
    bool Open(const Request& request, int32_t count, Files* files, std::string* error);
    // Every so many blocks, at sample `position` of `end`: stops a render
    // projected to take too long (refused), announces a long one and
    // draws the progress bar.
    bool Pace(RenderForecast* forecast, int32_t position, int32_t end, std::string* error);
    // Meters every track over samples [from, to) of the block just rendered
    // and appends them to its stem.
    bool TakeTracks(int32_t from, int32_t to, Files* files, std::string* error);
    // The mix of samples [from, to) of the block into values, metered:
    // the master (its 16-bit values as the song gave them), silence, or
    // the sum of the soloed tracks.
    void Mix(const Request& request, const int16_t* master, int32_t from, int32_t to, int16_t* values);
    // Completes every file, then puts them all in place.
    static bool Complete(Files* files, std::string* error);
};
