#pragma once

#include <cstdint>
#include <string>

// --bars A-B (or --bars A): bars A to B of a song, both included, counted
// from 1 as in the song source. A bar is beatsPerBar beats at the song's
// tempo, placed on samples exactly as the song source places notes.
class BarRange {
public:
    // Reads "A-B" or "A"; false with *error.
    bool Parse(const std::string& text, std::string* error);

    // The samples [*first, *end) of the bars, cut at sampleCount (the
    // length that is rendered); false with *error when bar A starts at or
    // after sampleCount.
    bool Samples(int32_t tempo, int32_t sampleRate, int32_t beatsPerBar, int32_t sampleCount, int32_t* first,
                 int32_t* end, std::string* error) const;

    // Where bar `bar` (from 1) starts, in samples, as a note at bar:1 would;
    // past int32, INT32_MAX.
    static int64_t BarStart(int64_t bar, int32_t tempo, int32_t sampleRate, int32_t beatsPerBar);

    static constexpr int64_t kMaxBar = 1000000;

    int64_t firstBar = 1;
    int64_t lastBar = 1;
};
