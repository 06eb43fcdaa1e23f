#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Error of a double result in units in the last place of the true value,
// given as a long double (64-bit significand: 11 bits more than a double).
// Below the normal range the unit is the smallest subnormal.
inline double Ulps(double result, long double truth) {
    int exponent = 0;
    std::frexp(double(truth), &exponent);  // truth = f 2^exponent, 0.5 <= |f| < 1
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return double(std::fabs(result - truth) / ulp);
}

inline bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
