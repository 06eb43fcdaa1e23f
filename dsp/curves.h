#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/powers.h"
#include "dsp/rounding.h"

// Conversions between normalised parameter values (0..1) and physical units.
// Each forward curve has its inverse; constants carry the width they are
// defined with, the arithmetic is double.

// Envelope time in milliseconds: 1 .. 5001 ms.
inline float ParamToEnvTime(float x) { return float(double(x) * x * 5000.0f + 1.0f); }
inline float EnvTimeToParam(float ms) { return float(std::sqrt((double(ms) - 1.0f) * 0.0002f)); }

// Frequency in Hz: 20 .. 20000 Hz.
inline float ParamToFrequency(float x) { return float(double(x) * (19980.0f * double(x)) + 20.0f); }
inline float FrequencyToParam(float hz) { return float(std::sqrt((double(hz) - 20.0f) * 0.00005005005f)); }

// Vibrato rate in radians per second: 7 .. 77.
// x^2 of a float is exact in double: the square is the power.
inline double ParamToVibratoFreq(float x) { return (double(x) * double(x) + 0.1) * 70.0; }
inline float VibratoFreqToParam(double radiansPerSecond) {
    const double a = radiansPerSecond * 0.014285714285714285 - 0.1;
    return a >= 0.0 ? float(std::sqrt(a)) : 0.0f;
}

// Unison voice count: 1 .. 16.
// Values far outside 0..1 (and NaN) wrap, as on x86, instead of overflowing.
inline int32_t ParamToVoiceCount(float x) { return int32_t(1u - uint32_t(RoundToInt(double(x) * -15.0f))); }
inline float VoiceCountToParam(int32_t count) { return float((double(count) - 1) * 0.06666667f); }

// Symmetric range -range .. +range, 0 at x = 0.5; inverseRange is the stored
// reciprocal of range (0.041666668f for 24, 0.083333336f for 12, 0.027777778f for 36).
inline float ParamToBipolar(float x, float range) { return float((2.0 * x - 1.0) * range); }
inline float BipolarToParam(float value, float inverseRange) {
    return float((double(value) * inverseRange + 1.0) * 0.5);
}

// Whole steps 0 .. steps; stepSize is the stored reciprocal of steps.
inline int32_t ParamToStep(float x, int32_t steps) { return RoundToInt(double(steps) * x); }
inline float StepToParam(int32_t step, float stepSize) { return float(double(step) * stepSize); }

// Pitch in semitones (69 = 440 Hz, fractions allowed) to Hz.
inline double NoteToFrequency(double semitones) { return 440.0 * Exp2((semitones - 69.0) * 0.08333333333333333); }
