#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "devices/parameter_kinds.h"

// What SubtractiveSynth's parameters are written with.
namespace subtractive_synth_parameters {

// Oscillator widths and the filter damping are kept as 1 - x.
inline double Flipped(float x) { return float(1.0 - x); }
inline float FromFlipped(double v) { return float(1.0 - double(float(v))); }

// A coarse tuning in the whole semitones the voice makes of it,
// floor(x × 24.99f); the middle of each step stands for its semitone.
inline double CoarseSemitones(float x) { return std::floor(double(x) * 24.99f); }
inline float FromCoarseSemitones(double semitones) { return float((semitones + 0.5) / 24.99); }

inline constexpr ParameterDescription kSemitones{"", "st", CoarseSemitones, FromCoarseSemitones, 0.0, "", false, true};
inline constexpr std::string_view kFilterTypes[] = {"low", "high", "band", "notch"};

// An oscillator's pulse width.
constexpr ParameterDescription Width(std::string_view name) {
    return {name, "", Flipped, FromFlipped, 0.5, "pulse width (for shapes above 0)"};
}

// An oscillator's coarse tuning, also written in semitones.
constexpr ParameterDescription Coarse(std::string_view name) {
    ParameterDescription coarse = parameter_kinds::Level(
        name, 0.0,
        "tuning in whole semitones: floor(x × 24.99), 0..24 (s semitones written as such are stored as "
        "(s + 0.5) / 24.99, the middle of its step)");
    coarse.also = &kSemitones;
    return coarse;
}

}  // namespace subtractive_synth_parameters
