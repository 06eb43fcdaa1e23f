#pragma once

#include <array>
#include <string_view>

#include "devices/parameter_kinds.h"

// Distortion's parameters, in index order.
namespace distortion_parameters {

inline constexpr std::string_view kShapes[] = {"fold", "boost", "cubic"};

}  // namespace distortion_parameters

inline constexpr std::array<ParameterDescription, 5> kDistortionParameters{{
    parameter_kinds::Level("drive", 0.2, "gain before shaping: 0.8 at 0, 1 at 0.2, 81 at 1"),
    parameter_kinds::Level("threshold", 0.8, "clipping level"),
    parameter_kinds::Level("fold", 0.0, "fold-back amount for `shape = fold` (0 is a hard clip)"),
    parameter_kinds::Level("mix", 1.0, "0 dry .. 1 shaped"),
    parameter_kinds::StepsIn<2>("", "shape", 0.0, "fold-back clip, boosted clip, cubic clip",
                                distortion_parameters::kShapes),
}};
