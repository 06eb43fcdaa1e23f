#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer, ties to even. Values that do not fit (and NaN) give
// INT32_MIN, as the x86 conversion instructions do, instead of undefined
// behaviour.
inline int32_t RoundToInt(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}
