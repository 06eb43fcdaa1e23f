#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/math_constants.h"
#include "dsp/rounding.h"

#ifdef __FAST_MATH__
#error "the engine's arithmetic is exact to the bit: build without fast-math"
#endif

// 2^x and 10^x of a double, worked out by the engine itself from additions
// and multiplications only, so that every compiler, C library and processor
// gives the same bits (docs/math.md gives every step). Within one unit in
// the last place of the true value; results below the smallest normal
// double are rounded twice. NaN gives NaN, +infinity infinity, -infinity 0.
//
// x is split as n/64 + r (a whole n, r small); 2^(n/64) comes from a table
// of 2^(j/64) and a power of two, 2^r from a polynomial.

// 2^k exactly, built from its bits, for -1022 <= k <= 1023 (a normal double).
inline double PowerOfTwo(int64_t k) { return std::bit_cast<double>(uint64_t(k + 1023) << 52); }

namespace powers_detail {

// x = n/64 + r for a whole n; q = 2^r - 1.
struct Split {
    double n;
    double q;
};

inline Split SplitExp2(double x) {
    const double n = NearestWhole(x * 64.0);
    const double r = x - n * 0.015625;  // exact, |r| <= 1/128
    const auto& e = math_constants::kExp2;
    return {n, r * (e[0] + r * (e[1] + r * (e[2] + r * (e[3] + r * e[4]))))};
}

// 10^x = 2^(n/64) (1 + q) for a whole n.
inline Split SplitExp10(double x) {
    using namespace math_constants;
    const double n = NearestWhole(x * kLog2Of10Times64);
    // x - n log10(2)/64, |r| <= log10(2)/128; the first product and the
    // first difference are exact.
    const double r = (x - n * kLog10Of2Over64High) - n * kLog10Of2Over64Low;
    const auto& e = kExp10;
    return {n, r * (e[0] + r * (e[1] + r * (e[2] + r * (e[3] + r * e[4]))))};
}

// 2^(n/64) (1 + q) before the power of two 2^floor(n/64).
inline double Mantissa(Split s) {
    const auto& entry = math_constants::kExp2Table[size_t(int64_t(s.n) & 63)];
    return entry[0] + (entry[1] + entry[0] * s.q);
}

// 2^(n/64) (1 + q), for 2^floor(n/64) a normal double.
inline double Scaled(Split s) { return Mantissa(s) * PowerOfTwo(int64_t(s.n) >> 6); }

// Results near and beyond the double range, and NaN.
double Exp2Edge(double x);
double Exp10Edge(double x);

}  // namespace powers_detail

inline double Exp2(double x) {
    using namespace powers_detail;
    return std::fabs(x) < 1000.0 ? Scaled(SplitExp2(x)) : Exp2Edge(x);
}

inline double Exp10(double x) {
    using namespace powers_detail;
    return std::fabs(x) < 300.0 ? Scaled(SplitExp10(x)) : Exp10Edge(x);
}
