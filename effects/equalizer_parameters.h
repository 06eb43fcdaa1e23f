#pragma once

#include <array>
#include <string_view>

#include "devices/parameter_kinds.h"

// What Equalizer's parameters are written with, with the curve of its own.
namespace equalizer_parameters {

// Quality factor: 0.33 at 0, 1 at 0.5, 12 at 1 (two linear halves).
inline float ParamToQ(float x) {
    if (x < 0.5f) return float(double(x) * 2.0 * double(0.66999996f) + double(0.33f));
    return float((double(x) - 0.5) * 2.0 * 11.0 + 1.0);
}

inline float QToParam(float q) {
    if (q < 1.0f) return float((double(q) - double(0.33f)) * double(1.4925374f) * 0.5);
    return float(((double(q) - 1.0) * double(0.09090909f) + 1.0) * 0.5);
}

inline double Q(float x) { return ParamToQ(x); }
inline float FromQ(double q) { return QToParam(float(q)); }

constexpr ParameterDescription QOf(std::string_view name, std::string_view meaning) {
    return {name, "", Q, FromQ, 1.0, meaning};
}

// dB either side of flat, and 1 / 24 as stored.
constexpr ParameterDescription Gain(std::string_view name) {
    return parameter_kinds::BipolarIn<24>("dB", name, 0.0, "the band's gain; exactly 0 is off");
}

}  // namespace equalizer_parameters
