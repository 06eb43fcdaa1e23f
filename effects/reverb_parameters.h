#pragma once

#include <array>
#include <string_view>

#include "devices/parameter_kinds.h"

// Reverb's parameters, in index order, with the curve of its own.
namespace reverb_parameters {

inline constexpr std::string_view kRoomSizes[] = {"small", "medium", "large"};

// Feedback, 0.5 .. 1.
inline double Feedback(float x) { return float((double(x) + 1.0) * 0.5); }
inline float FromFeedback(double v) { return float((double(float(v)) - 0.5) * 2.0); }

}  // namespace reverb_parameters

inline constexpr std::array<ParameterDescription, 5> kReverbParameters{{
    parameter_kinds::StepsIn<2>("", "roomSize", 1.0, "line lengths 1, 5 or 10 times the base",
                                reverb_parameters::kRoomSizes),
    {"feedback", "", reverb_parameters::Feedback, reverb_parameters::FromFeedback, 0.88, "decay; 1 never dies away"},
    parameter_kinds::Hz("highPassFreq", 200.0, "filters on what enters the reverb"),
    parameter_kinds::Hz("lowPassFreq", 8000.0, "filters on what enters the reverb"),
    parameter_kinds::Level("mix", 0.27, "0 dry .. 1 reverb only (use 1 on a send track)"),
}};
