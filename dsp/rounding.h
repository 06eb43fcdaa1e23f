#pragma once

#include <cmath>
#include <cstdint>

// The nearest whole number as a double, ties to even, by plain arithmetic
// (no library call, the same bits everywhere), for |x| < 2^51.
inline double NearestWhole(double x) { return (x + 0x1.8p52) - 0x1.8p52; }

// Nearest integer, ties to even. Values that do not fit (and NaN) give
// INT32_MIN, as the x86 conversion instructions do, instead of undefined
// behaviour.
inline int32_t RoundToInt(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}
