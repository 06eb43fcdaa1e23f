#pragma once

#include <array>
#include <cmath>

#include "devices/instrument_parameters.h"
#include "devices/parameter_kinds.h"

// FmSynth's parameters, in index order.
namespace fm_synth_parameters {

// A coarse tuning as the whole ratio the voice makes of it,
// floor(x × 32.99) + 1; the middle of each step stands for its ratio.
inline double CoarseRatio(float x) { return std::floor(double(x) * 32.99) + 1.0; }
inline float FromCoarseRatio(double ratio) { return float((ratio - 0.5) / 32.99); }

inline constexpr ParameterDescription kRatio{"", "ratio", CoarseRatio, FromCoarseRatio, 0.0, "", false, true};

constexpr ParameterDescription Coarse(std::string_view name, std::string_view ratioName, std::string_view meaning) {
    ParameterDescription coarse = parameter_kinds::Level(name, 0.0, meaning);
    coarse.also = &kRatio;
    coarse.alsoName = ratioName;
    return coarse;
}

using parameter_kinds::Level;
using parameter_kinds::Ms;

inline constexpr std::array<ParameterDescription, 18> kOwn{{
    Level("op1Harmonics", 0.0, "odd harmonics in operator 1's wave (0 sine, 1 square-like)"),
    Coarse("op1Coarse", "op1Ratio",
           "operator 1's frequency ratio: the whole number floor(x × 32.99) + 1 (a ratio r written as such is "
           "stored as (r − 0.5) / 32.99, the middle of its step)"),
    Level("op1Fine", 0.5, "adds ((x − 0.5) × 2)³ to the ratio: −1..+1, none at 0.5"),
    Level("op1Feedback", 0.0, "operator 1 modulating itself"),
    Level("modDepth", 0.0, "how strongly operator 1 modulates operator 2 (squared)"),
    Ms("op1Attack", 1.0, "operator 1's envelope"),
    Ms("op1Decay", 1.0, "operator 1's envelope"),
    Level("op1Sustain", 1.0, "operator 1's envelope"),
    Ms("op1Release", 1.0, "operator 1's envelope"),
    Level("op2Harmonics", 0.0, "odd harmonics in operator 2's wave"),
    Coarse("op2Coarse", "op2Ratio", "operator 2's frequency ratio, as for operator 1"),
    Level("op2Fine", 0.5, "operator 2's fine ratio, as for operator 1"),
    Level("op2Feedback", 0.0, "operator 2 modulating itself"),
    Ms("op2Attack", 1.0, "operator 2's envelope: the note's loudness"),
    Ms("op2Decay", 5.0, "operator 2's envelope: the note's loudness"),
    Level("op2Sustain", 0.75, "operator 2's envelope: the note's loudness"),
    Ms("op2Release", 1.5, "operator 2's envelope: the note's loudness"),
    Level("volume", 0.8, "output level (squared)"),
}};

}  // namespace fm_synth_parameters

inline constexpr auto kFmSynthParameters = parameter_kinds::Joined(fm_synth_parameters::kOwn, kInstrumentParameters);
