#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "devices/instrument_parameters.h"
#include "devices/parameter_kinds.h"

// SubtractiveSynth's parameters, in index order: its own, the common ones,
// then the pitch envelope.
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

using parameter_kinds::Hz;
using parameter_kinds::Level;
using parameter_kinds::Ms;

// One oscillator's five parameters, named oscNShape, oscNWidth, ...
struct OscillatorNames {
    std::string_view shape, width, level, coarse, fine;
};

constexpr std::array<ParameterDescription, 5> Oscillator(const OscillatorNames& names, double level,
                                                         std::string_view levelMeaning, std::string_view shapeMeaning) {
    ParameterDescription coarse =
        Level(names.coarse, 0.0,
              "tuning in whole semitones: floor(x × 24.99), 0..24 (s semitones written as such are stored as "
              "(s + 0.5) / 24.99, the middle of its step)");
    coarse.also = &kSemitones;
    return {{
        Level(names.shape, 0.0, shapeMeaning),
        {names.width, "", Flipped, FromFlipped, 0.5, "pulse width (for shapes above 0)"},
        Level(names.level, level, levelMeaning),
        coarse,
        Level(names.fine, 0.0, "tuning upwards", "st"),
    }};
}

inline constexpr auto kOscillator1 = Oscillator({"osc1Shape", "osc1Width", "osc1Level", "osc1Coarse", "osc1Fine"}, 1.0,
                                                "level (squared)", "0 sawtooth .. 1 pulse");
inline constexpr auto kOscillator2 = Oscillator({"osc2Shape", "osc2Width", "osc2Level", "osc2Coarse", "osc2Fine"}, 0.0,
                                                "level (squared); silent by default", "as for oscillator 1");
inline constexpr auto kOscillator3 = Oscillator({"osc3Shape", "osc3Width", "osc3Level", "osc3Coarse", "osc3Fine"}, 0.0,
                                                "level (squared); silent by default", "as for oscillator 1");

inline constexpr std::array<ParameterDescription, 14> kNoiseFilterAndAmp{{
    Level("noiseLevel", 0.0, "white noise level (squared)"),
    parameter_kinds::StepsIn<3>("", "filterType", 0.0, "filter response", kFilterTypes),
    Hz("cutoff", 19980.0, "filter cutoff"),
    {"filterDamping", "", Flipped, FromFlipped, 1.0, "1 smooth, towards 0 more resonant"},
    Level("filterEnvAmount", 0.5, "filter envelope: 0.5 none, 1 opens the filter by up to 19,980 Hz, 0 closes it"),
    Ms("ampAttack", 1.0, "amplitude envelope"),
    Ms("ampDecay", 5.0, "amplitude envelope"),
    Level("ampSustain", 0.5, "amplitude envelope"),
    Ms("ampRelease", 1.5, "amplitude envelope"),
    Ms("filterAttack", 1.0, "filter envelope"),
    Ms("filterDecay", 5.0, "filter envelope"),
    Level("filterSustain", 1.0, "filter envelope"),
    Ms("filterRelease", 1.5, "filter envelope"),
    Level("volume", 0.5, "output level (squared)"),
}};

inline constexpr std::array<ParameterDescription, 5> kPitchEnvelope{{
    Ms("pitchAttack", 1.0, "pitch envelope"),
    Ms("pitchDecay", 5.0, "pitch envelope"),
    Level("pitchSustain", 0.5, "pitch envelope"),
    Ms("pitchRelease", 1.5, "pitch envelope"),
    parameter_kinds::BipolarIn<36>("st", "pitchEnvAmount", 0.0, "how far the pitch envelope bends the note"),
}};

}  // namespace subtractive_synth_parameters

inline constexpr auto kSubtractiveSynthParameters = parameter_kinds::Joined(
    subtractive_synth_parameters::kOscillator1, subtractive_synth_parameters::kOscillator2,
    subtractive_synth_parameters::kOscillator3, subtractive_synth_parameters::kNoiseFilterAndAmp, kInstrumentParameters,
    subtractive_synth_parameters::kPitchEnvelope);
