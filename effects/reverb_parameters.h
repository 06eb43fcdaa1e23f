#pragma once

#include <array>
#include <string_view>

#include "devices/parameter_kinds.h"

// What Reverb's parameters are written with, with the curve of its own.
namespace reverb_parameters {

inline constexpr std::string_view kRoomSizes[] = {"small", "medium", "large"};

// Feedback, 0.5 .. 1.
inline double Feedback(float x) { return float((double(x) + 1.0) * 0.5); }
inline float FromFeedback(double v) { return float((double(float(v)) - 0.5) * 2.0); }

}  // namespace reverb_parameters
