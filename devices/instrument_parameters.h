#pragma once

#include <array>
#include <cstdint>

#include "devices/parameter_kinds.h"
#include "dsp/curves.h"
#include "dsp/rounding.h"

// The six settings every instrument shares (unison, vibrato, transposition),
// in Instrument::CommonParam order. Each instrument's table carries them at
// its own place.
namespace instrument_parameters {

inline double VoiceCount(float x) { return ParamToVoiceCount(x); }
inline float FromVoiceCount(double count) { return VoiceCountToParam(RoundToInt(count)); }

inline double VibratoFreq(float x) { return ParamToVibratoFreq(x); }
inline float FromVibratoFreq(double radiansPerSecond) { return VibratoFreqToParam(radiansPerSecond); }

// The vibrato rate in Hz, a second way to write it.
constexpr double kTwoPi = 6.283185307179586;
inline double VibratoHz(float x) { return ParamToVibratoFreq(x) / kTwoPi; }
inline float FromVibratoHz(double hz) { return VibratoFreqToParam(hz * kTwoPi); }

// The pitch offset is kept in units of 24 semitones, which the voices scale.
inline double PitchOffset(float x) { return double(x) * 24.0; }
inline float FromPitchOffset(double semitones) { return float(semitones / 24.0); }

inline constexpr ParameterDescription kVibratoHz{"", "Hz", VibratoHz, FromVibratoHz, 0.0, ""};

}  // namespace instrument_parameters

inline constexpr std::array<ParameterDescription, 6> kInstrumentParameters{{
    {"voiceCount", "voices", instrument_parameters::VoiceCount, instrument_parameters::FromVoiceCount, 1.0,
     "voices per note (unison)", false, true},
    parameter_kinds::Level("voiceDetune", 0.0, "detune of the most detuned unison voice", "st"),
    parameter_kinds::Level("voiceSpread", 0.5, "stereo spread of the unison voices; 0.5 keeps them centred"),
    {"vibratoFreq",
     "rad/s",
     instrument_parameters::VibratoFreq,
     instrument_parameters::FromVibratoFreq,
     (0.0 + 0.1) * 70.0,  // ParamToVibratoFreq(0)
     "vibrato rate in radians per second",
     false,
     false,
     {},
     &instrument_parameters::kVibratoHz},
    parameter_kinds::Level("vibratoAmount", 0.0, "vibrato depth", "st"),
    {"pitchOffset", "st", instrument_parameters::PitchOffset, instrument_parameters::FromPitchOffset, 0.0,
     "transposes every note up", true},
}};
