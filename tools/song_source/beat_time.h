#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/song_source/int128.h"

// An exact musical time or duration, in beats (quarter notes), held as a
// reduced fraction so that triplets and dotted values stay exact until the
// one rounding to whole samples. Operations that would leave the range of
// the fraction (numerator and denominator within 2^40) give nothing.
class BeatTime {
public:
    static constexpr int64_t kLimit = int64_t(1) << 40;
    static constexpr int64_t kTicksPerBeat = 96;

    BeatTime() = default;
    static std::optional<BeatTime> Make(int64_t numerator, int64_t denominator);
    static BeatTime Beats(int32_t beats) { return BeatTime(beats, 1); }

    // "3", "4.5" or "3/16": a non-negative exact number, or nothing.
    static std::optional<BeatTime> ParseNumber(std::string_view text);

    std::optional<BeatTime> Plus(BeatTime other) const;
    std::optional<BeatTime> Minus(BeatTime other) const;
    std::optional<BeatTime> Times(BeatTime other) const;

    // Nearest sample to the exact time at this tempo and rate, ties to the
    // even sample; nothing beyond int32.
    std::optional<int32_t> ToSamples(int32_t tempo, int32_t sampleRate) const;
    // The time whose ToSamples is samples, in whole ticks (96 per beat), if
    // there is one: the tick nearest to the sample is the only candidate.
    static std::optional<int64_t> TicksForSamples(int64_t samples, int32_t tempo, int32_t sampleRate);

    // "3/16", "1" or "5/384": the fraction itself.
    std::string Text() const;
    bool IsZero() const { return numerator == 0; }
    bool operator==(const BeatTime&) const = default;
    bool operator<(const BeatTime& other) const;

    int64_t numerator = 0;
    int64_t denominator = 1;

private:
    BeatTime(int64_t numerator, int64_t denominator) : numerator(numerator), denominator(denominator) {}
    static std::optional<BeatTime> Reduce(Int128 numerator, Int128 denominator);
};
