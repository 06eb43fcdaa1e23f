#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/math_constants.h"
#include "dsp/rounding.h"

#ifdef __FAST_MATH__
#error "the engine's arithmetic is exact to the bit: build without fast-math"
#endif

// Sine and cosine of a double, worked out by the engine itself from
// additions and multiplications only, so that every compiler, C library and
// processor gives the same bits (docs/math.md gives every step). Within one
// unit in the last place of the true value; NaN for infinities and NaN.
//
// The argument is first reduced to x = n pi/2 + y, |y| <= pi/4, y held as
// high + low; then a polynomial in y^2 gives sin y or cos y, chosen and
// signed by n mod 4.

namespace sine_detail {

struct Reduced {
    double high;       // y = high + low, |y| <= pi/4 (a hair more)
    double low;        // below half a unit in the last place of high
    uint32_t quarter;  // n mod 4
};

// Below this, n stays under 2^20 and n times a 33-bit part of pi/2 is exact.
inline constexpr double kMediumLimit = 0x1p20 * 1.5707963267948966;

// |x| >= kMediumLimit, infinities and NaN.
Reduced ReduceLarge(double x);
// n != 0 and y near 0: x - n pi/2 to more bits.
Reduced ReduceClose(double x, double n);

inline Reduced Reduce(double x) {
    if (!(std::fabs(x) < kMediumLimit)) return ReduceLarge(x);
    const double n = NearestWhole(x * math_constants::kTwoOverPi);
    const double a = x - n * math_constants::kHalfPi1;  // exact
    const double w = n * math_constants::kHalfPi1Tail;
    const double high = a - w;
    // Unless high is small, the error of w (below 2^-66) is far below its
    // last place; near a multiple of pi/2 more bits of pi/2 are needed.
    if (n != 0.0 && !(std::fabs(high) > 0x1p-6)) return ReduceClose(x, n);
    const double low = (a - high) - w;
    return {high, low, uint32_t(int32_t(n)) & 3u};
}

// sin(high + low) for |high + low| <= pi/4. V is a double, or a lane type
// (dsp/lane_math.h) working out several at once with the same operations.
template <typename V>
V SinKernel(V y, V low) {
    const auto& s = math_constants::kSin;
    const V t = y * y;
    const V poly = s[0] + t * (s[1] + t * (s[2] + t * (s[3] + t * (s[4] + t * s[5]))));
    return y + (low * (1.0 - 0.5 * t) + (y * t) * poly);
}

// cos(high + low) for |high + low| <= pi/4; V as for SinKernel.
template <typename V>
V CosKernel(V y, V low) {
    const auto& c = math_constants::kCos;
    const V t = y * y;
    const V halfT = 0.5 * t;
    const V w = 1.0 - halfT;
    const V poly = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
    // (1 - w) - halfT is exactly what 1 - halfT lost in rounding.
    return w + (((1.0 - w) - halfT) + ((t * t) * poly - y * low));
}

// sin(y + quarter pi/2) for y = high + low: by quarter mod 4, sin y, cos y,
// -sin y or -cos y.
inline double QuarterSine(Reduced r, uint32_t quarter) {
    switch (quarter & 3u) {
        case 0: return SinKernel(r.high, r.low);
        case 1: return CosKernel(r.high, r.low);
        case 2: return -SinKernel(r.high, r.low);
        default: return -CosKernel(r.high, r.low);
    }
}

}  // namespace sine_detail

inline double Sin(double x) {
    // sin x rounds to x here; returning it keeps the sign of zero.
    if (std::fabs(x) < 0x1p-26) return x;
    const sine_detail::Reduced r = sine_detail::Reduce(x);
    return sine_detail::QuarterSine(r, r.quarter);
}

// cos x = sin(x + pi/2).
inline double Cos(double x) {
    const sine_detail::Reduced r = sine_detail::Reduce(x);
    return sine_detail::QuarterSine(r, r.quarter + 1u);
}
