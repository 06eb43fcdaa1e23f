#pragma once

#include <array>

#include "devices/parameter_kinds.h"

// StereoDelay's parameters, in index order.
namespace stereo_delay_parameters {

// Sixteenth notes 0 .. 16, and whole milliseconds 0 .. 200 added to them.
constexpr auto Steps = parameter_kinds::StepsIn<16>;
constexpr auto Offset = parameter_kinds::StepsIn<200>;

}  // namespace stereo_delay_parameters

inline constexpr std::array<ParameterDescription, 9> kStereoDelayParameters{{
    stereo_delay_parameters::Steps("steps", "leftSteps", 3.0, "left echo time in sixteenth notes", {}),
    stereo_delay_parameters::Offset("ms", "leftOffset", 0.0, "added to the left time (whole ms)", {}),
    stereo_delay_parameters::Steps("steps", "rightSteps", 4.0, "right echo time in sixteenth notes", {}),
    stereo_delay_parameters::Offset("ms", "rightOffset", 0.0, "added to the right time (whole ms)", {}),
    parameter_kinds::Hz("highPassFreq", 20.0, "filters on the echoes"),
    parameter_kinds::Hz("lowPassFreq", 19980.0, "filters on the echoes"),
    parameter_kinds::Level("feedback", 0.5, "how much of each echo comes back"),
    parameter_kinds::Level("crossFeed", 0.0, "0 two separate echoes .. 1 ping-pong"),
    parameter_kinds::Level("mix", 0.5, "0 dry .. 1 echoes only"),
}};
