#pragma once

#include <array>
#include <cmath>

#include "devices/parameter_kinds.h"

// What FmSynth's parameters are written with.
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

}  // namespace fm_synth_parameters
