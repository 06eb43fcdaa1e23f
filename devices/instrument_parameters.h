#pragma once

#include <array>
#include <cstdint>

#include "devices/parameter_kinds.h"
#include "dsp/curves.h"
#include "dsp/rounding.h"

// The conversions of the six settings every instrument shares (unison,
// vibrato, transposition): Instrument::CommonParameters.
namespace instrument_parameters {

inline double VoiceCountIn(float x) { return ParamToVoiceCount(x); }
inline float FromVoiceCount(double count) { return VoiceCountToParam(RoundToInt(count)); }

inline double VibratoFreqIn(float x) { return ParamToVibratoFreq(x); }
inline float FromVibratoFreq(double radiansPerSecond) { return VibratoFreqToParam(radiansPerSecond); }

// The vibrato rate in Hz, a second way to write it.
constexpr double kTwoPi = 6.283185307179586;
inline double VibratoHz(float x) { return ParamToVibratoFreq(x) / kTwoPi; }
inline float FromVibratoHz(double hz) { return VibratoFreqToParam(hz * kTwoPi); }

// The pitch offset is kept in units of 24 semitones, which the voices scale.
inline double PitchOffsetIn(float x) { return double(x) * 24.0; }
inline float FromPitchOffset(double semitones) { return float(semitones / 24.0); }

inline constexpr ParameterDescription kVibratoHz{"", "Hz", VibratoHz, FromVibratoHz, 0.0, ""};

}  // namespace instrument_parameters
