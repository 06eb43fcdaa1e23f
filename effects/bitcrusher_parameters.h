#pragma once

#include <array>

#include "devices/parameter_kinds.h"

// Bitcrusher's parameters, in index order.
inline constexpr std::array<ParameterDescription, 3> kBitcrusherParameters{{
    parameter_kinds::Level("bitReduction", 0.0, "coarser steps: 2^−16 of full scale at 0, one half at 1"),
    parameter_kinds::Level("rateReduction", 0.0, "0 keeps every sample; towards 1 holds each for longer"),
    parameter_kinds::Level("mix", 1.0, "0 dry .. 1 crushed"),
}};
