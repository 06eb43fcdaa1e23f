#pragma once

#include <cstdint>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/songtool/track_meter.h"

class ExportStream;
class RenderForecast;
class RenderWatchdog;
class WavOutput;

// Renders an export stream from its start (the mix as the stream makes it:
// the master, silence or a solo) and writes a stretch of it, up to the
// stream's end: the mix into one WAV file and/or each track into a stem of
// its own. Every track is metered over the stretch written.
class SongRender {
public:
    struct Request {
        int32_t first = 0;                          // first sample written
        std::string mixPath;                        // empty: no mix file
        std::vector<int16_t>* mixValues = nullptr;  // if set, receives the mix's interleaved values
        std::string stemDirectory;                  // empty: no stems; else it must exist
        std::vector<std::string> stemNames;         // file names, one per track
    };

    explicit SongRender(ExportStream* stream) : stream(stream) {}

    // False with "path: reason" in *error; a failure while writing leaves
    // none of the files (each is written beside its place and renamed once
    // all are complete).
    // Which files may be replaced is the caller's to decide (OutputFile).
    bool Run(const Request& request, std::string* error);
    bool refused = false;  // Run was false because the render would take too long

    // Once the first seconds show the pace: a render projected to take
    // longer than RenderForecast::kLongSeconds is announced on the progress
    // stream. One projected past maxSeconds (0: no limit), judged after
    // every block, stops, refused, with nothing written; so does one whose
    // block is still being rendered when maxSeconds have passed (the block
    // is cut short between tracks).
    double maxSeconds = 0.0;

    ExportStream* stream;  // not owned; rendered from its start
    // Where the progress bar is drawn; null draws nothing. Where it is not a
    // terminal (a file, a pipe), a line "rendered 42%, 12 s left" is written
    // at most every Terminal::kLineSeconds instead, and no bar.
    std::FILE* progress = stderr;
    int32_t barsDrawn = 0;           // bars drawn (each ends no line)
    std::vector<TrackMeter> meters;  // per track, after Run
    TrackMeter mixMeter;             // the mix as written

private:
    bool lines = false;  // progress is not a terminal
    std::chrono::steady_clock::time_point lastLine;

    // The files being written: the mix (or none) and the stems (or none).
    struct Files {
        std::unique_ptr<WavOutput> mix;
        std::vector<std::unique_ptr<WavOutput>> stems;
    };
    // Run's work; with a watchdog, the limit is judged.
    bool Render(const Request& request, const RenderWatchdog* watchdog, std::string* error);
    // Opens the files the request names, each count samples long.
    bool Open(const Request& request, int32_t count, Files* files, std::string* error);
    // After every block, at sample `position`: false, refused, once the
    // render is projected to take longer than maxSeconds (or has taken
    // longer, before its pace is known), or the block was `stopped` by the
    // watchdog.
    bool WithinLimit(const RenderForecast& forecast, std::chrono::steady_clock::time_point started, int32_t position,
                     bool stopped, std::string* error);
    // Every so many blocks, at sample `position` of `end`: announces a long
    // render and draws the progress bar.
    void Pace(RenderForecast* forecast, int32_t position, int32_t end);
    // Meters every track over samples [from, to) of the block just rendered
    // and appends them to its stem.
    bool TakeTracks(int32_t from, int32_t to, Files* files, std::string* error);
    // Meters the mix of samples [from, to) of the block just rendered and
    // hands its values on.
    bool Mix(const Request& request, int32_t from, int32_t to, Files* files, std::string* error);
    // Completes every file, then puts them all in place.
    static bool Complete(Files* files, std::string* error);
};
