#pragma once

#include <array>
#include <string_view>

#include "devices/parameter_kinds.h"

// What Distortion's parameters are written with.
namespace distortion_parameters {

inline constexpr std::string_view kShapes[] = {"fold", "boost", "cubic"};

}  // namespace distortion_parameters
