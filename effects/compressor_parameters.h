#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "devices/parameter_kinds.h"

// What Compressor's parameters are written with, with the curves of its own.
namespace compressor_parameters {

inline constexpr std::string_view kOnOff[] = {"off", "on"};

inline double SideChain(float x) { return x >= 0.5f ? 1.0 : 0.0; }
inline float FromSideChain(double on) { return on != 0.0 ? 1.0f : 0.0f; }

// dB, -36 .. 0.
inline double Threshold(float x) { return float((double(x) * 0.5f * 2.0f - 1.0f) * 36.0f); }
inline float FromThreshold(double db) { return float((double(float(db)) * 0.027777778f + 1.0f) * 0.5f * 2.0f); }

// 2 .. 20.
inline double Ratio(float x) { return float(double(x) * x * 18.0f + 2.0f); }
inline float FromRatio(double ratio) { return float(std::sqrt((double(float(ratio)) - 2.0f) * 0.055555556f)); }

// A fifth of an envelope time: 0.2 .. 1000.2 ms.
inline double AttackTime(float x) { return float((double(x) * x * 5000.0f + 1.0f) * 0.2f); }
inline float FromAttackTime(double ms) { return float(std::sqrt((double(float(ms)) * 5.0f - 1.0f) * 0.0002f)); }

// dB either side of unity, and 1 / 12 as stored.
constexpr ParameterDescription Gain(std::string_view name, std::string_view meaning) {
    return parameter_kinds::BipolarIn<12>("dB", name, 0.0, meaning);
}

}  // namespace compressor_parameters
