#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "devices/parameter_description.h"
#include "dsp/curves.h"
#include "dsp/rounding.h"

// The kinds of parameter that several devices share, each with its pair of
// conversions (the device's own curve and its inverse) and a maker for its
// description. Values in unit are doubles; a field kept as a float is the
// float the curve gives, widened.
namespace parameter_kinds {

// A value kept as it comes: levels, mixes, tunings the voices scale.
inline double Plain(float x) { return x; }
inline float FromPlain(double v) { return float(v); }

// Envelope and detector times, 1 .. 5001 ms.
inline double EnvTime(float x) { return ParamToEnvTime(x); }
inline float FromEnvTime(double ms) { return EnvTimeToParam(float(ms)); }

// Filter frequencies, 20 .. 20000 Hz.
inline double Frequency(float x) { return ParamToFrequency(x); }
inline float FromFrequency(double hz) { return FrequencyToParam(float(hz)); }

constexpr ParameterDescription Level(std::string_view name, double initial, std::string_view meaning,
                                     std::string_view unit = "") {
    return {name, unit, Plain, FromPlain, initial, meaning, true};
}

constexpr ParameterDescription Ms(std::string_view name, double initial, std::string_view meaning) {
    return {name, "ms", EnvTime, FromEnvTime, initial, meaning};
}

constexpr ParameterDescription Hz(std::string_view name, double initial, std::string_view meaning) {
    return {name, "Hz", Frequency, FromFrequency, initial, meaning};
}

// 1 / n rounded to a 32-bit float, as the devices store such factors.
constexpr float Inverse(int32_t n) { return float(1.0 / n); }
static_assert(Inverse(2) == 0.5f && Inverse(3) == 0.33333334f && Inverse(12) == 0.083333336f &&
              Inverse(16) == 0.0625f && Inverse(24) == 0.041666668f && Inverse(36) == 0.027777778f &&
              Inverse(200) == 0.005f);

// -range .. +range, 0 at x = 0.5. (Whole numbers as template arguments:
// not every compiler takes floating-point ones yet.)
template <int32_t range>
constexpr ParameterDescription BipolarIn(std::string_view unit, std::string_view name, double initial,
                                         std::string_view meaning) {
    return {name,
            unit,
            [](float x) -> double { return ParamToBipolar(x, float(range)); },
            [](double v) { return BipolarToParam(float(v), Inverse(range)); },
            initial,
            meaning};
}

// Whole steps 0 .. steps, with a unit or with a name for each.
template <int32_t steps>
constexpr ParameterDescription StepsIn(std::string_view unit, std::string_view name, double initial,
                                       std::string_view meaning, std::span<const std::string_view> choices = {}) {
    return {name,
            unit,
            [](float x) -> double { return ParamToStep(x, steps); },
            [](double n) { return StepToParam(RoundToInt(n), Inverse(steps)); },
            initial,
            meaning,
            false,
            true,
            choices};
}

// Tables one after another: an instrument's own parameters (or fields)
// around the common ones.
template <typename Entry, size_t... counts>
constexpr std::array<Entry, (counts + ...)> Joined(const std::array<Entry, counts>&... parts) {
    std::array<Entry, (counts + ...)> joined{};
    size_t at = 0;
    for (const std::span<const Entry> part : {std::span<const Entry>(parts)...}) {
        for (const Entry& entry : part) joined[at++] = entry;
    }
    return joined;
}

}  // namespace parameter_kinds
