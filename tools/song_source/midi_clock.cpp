/*
 * Turns MIDI ticks into sample positions with 128-bit integer arithmetic. The file constructor
 * either records an SMPTE frame rate or builds tempo spans, each holding its first tick, the time
 * there in 1/(10^6 x division) seconds, and its tempo. Samples finds the span holding a tick, adds
 * the ticks past its start and rounds exactly once.
 */
#include "tools/song_source/midi_clock.h"

#include <algorithm>
#include <limits>

MidiClock::MidiClock(const MidiFile& file, int32_t sampleRate) : division(file.division), sampleRate(sampleRate) {
    // With SMPTE timing the tempo events are ignored; 29 stands for the 30000/1001 drop-frame
    // rate.
    if (file.framesPerSecond != 0) {
        framesNumerator = file.framesPerSecond == 29 ? 30000 : file.framesPerSecond;
        framesDenominator = file.framesPerSecond == 29 ? 1001 : 1;
        return;
    }
    // Until the first tempo event the tempo is 500000 microseconds a beat. The spans assume the
    // tempos come in tick order, as MidiFile::Read sorts them.
    spans.push_back(Span{});
    for (const MidiFile::Tempo& tempo : file.tempos) {
        const Span& last = spans.back();
        // For example, a tempo at tick 96 after the default span starts at 96 x 500000.
        const Int128 start = last.start + Int128(tempo.tick - last.tick) * last.microsecondsPerBeat;
        if (tempo.tick == last.tick) spans.pop_back();  // a later tempo at one tick wins
        spans.push_back(Span{tempo.tick, start, tempo.microsecondsPerBeat});
    }
}

MidiClock::MidiClock(int32_t division, int32_t microsecondsPerBeat, int32_t sampleRate)
    : spans{Span{0, 0, microsecondsPerBeat}}, division(division), sampleRate(sampleRate) {}

// C++ division truncates toward zero, so a negative remainder is moved up to give floor. Then 5/2
// gives 2 (the half goes to even) and 7/2 gives 4.
Int128 MidiClock::RoundHalfEven(Int128 numerator, Int128 denominator) {
    Int128 quotient = numerator / denominator;
    Int128 remainder = numerator % denominator;
    if (remainder < 0) {  // floor
        quotient = quotient - 1;
        remainder = remainder + denominator;
    }
    const Int128 twice = remainder * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) quotient = quotient + 1;
    return quotient;
}

std::optional<int32_t> MidiClock::Samples(int64_t tick) const {
    Int128 samples = 0;
    if (framesNumerator != 0) {
        samples = RoundHalfEven(Int128(tick) * sampleRate * framesDenominator, Int128(framesNumerator) * division);
    } else {
        // upper_bound finds the first span starting after the tick; the one before it holds the
        // tick.
        const auto after = std::upper_bound(spans.begin(), spans.end(), tick,
                                            [](int64_t t, const Span& span) { return t < span.tick; });
        const Span& span = *(after - 1);
        const Int128 time = span.start + Int128(tick - span.tick) * span.microsecondsPerBeat;
        samples = RoundHalfEven(time * sampleRate, Int128(division) * 1'000'000);
    }
    // Only the upper end is checked.
    if (samples > Int128(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return int32_t(int64_t(samples));
}
