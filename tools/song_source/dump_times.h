#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/song_source/beat_time.h"

// Writes the times of a dump as the source language reads them: sample
// times as bars and beats wherever they land exactly on a tick, else @N,
// and the song's length in bars wherever that gives it back exactly.
class DumpTimes {
public:
    DumpTimes(int32_t tempo, int32_t sampleRate, int32_t beatsPerBar)
        : tempo(tempo), sampleRate(sampleRate), beatsPerBar(beatsPerBar) {}

    // Ticks from the song's start, where samples lands exactly on one.
    std::optional<int64_t> Ticks(int64_t samples) const {
        return BeatTime::TicksForSamples(samples, tempo, sampleRate);
    }
    int64_t TicksPerBar() const { return int64_t(beatsPerBar) * BeatTime::kTicksPerBeat; }
    // "BAR:BEAT" or "BAR:BEAT:TICK" of a tick count from the start.
    std::string Position(int64_t ticks) const;
    // Bars and beats when the sample is exactly where they land, else @N.
    std::string Where(int64_t samples) const;
    // Bars when they give back the very same length, else seconds.
    std::string Length(double seconds) const;

    static bool OnTicks(BeatTime time) { return time.numerator * BeatTime::kTicksPerBeat % time.denominator == 0; }
    static int64_t TicksOf(BeatTime time) { return time.numerator * BeatTime::kTicksPerBeat / time.denominator; }

    const int32_t tempo;
    const int32_t sampleRate;
    const int32_t beatsPerBar;
};
