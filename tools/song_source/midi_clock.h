#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/song_source/int128.h"
#include "tools/song_source/midi_file.h"

// The time of a MIDI tick in samples: exact through every tempo change,
// rounded once to the nearest sample, an exact half going to the even
// sample (as the engine rounds).
//
// A tick's time in seconds is the sum, over the tempo spans before it, of
// ticks x microseconds a beat / (division x 10^6); with an SMPTE division,
// ticks / (frames a second x ticks a frame), 29 frames meaning 30000/1001.
class MidiClock {
public:
    MidiClock(const MidiFile& file, int32_t sampleRate);
    // One tempo for the whole file.
    MidiClock(int32_t division, int32_t microsecondsPerBeat, int32_t sampleRate);

    // The nearest sample, or nothing past int32 (the longest a song holds).
    std::optional<int32_t> Samples(int64_t tick) const;

    // Exact division with the rounding above; denominator > 0.
    static Int128 RoundHalfEven(Int128 numerator, Int128 denominator);

private:
    struct Span {
        int64_t tick = 0;
        Int128 start = 0;  // the time at tick, in 1 / (10^6 x division) seconds
        int32_t microsecondsPerBeat = 500'000;
    };
    std::vector<Span> spans;
    int32_t division = 96;
    int32_t sampleRate = 44100;
    int64_t framesNumerator = 0;  // frames a second for SMPTE: numerator / denominator
    int64_t framesDenominator = 1;
};
