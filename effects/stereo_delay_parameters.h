#pragma once

#include <array>

#include "devices/parameter_kinds.h"

// What StereoDelay's parameters are written with.
namespace stereo_delay_parameters {

// Sixteenth notes 0 .. 16, and whole milliseconds 0 .. 200 added to them.
constexpr auto Steps = parameter_kinds::StepsIn<16>;
constexpr auto Offset = parameter_kinds::StepsIn<200>;

}  // namespace stereo_delay_parameters
