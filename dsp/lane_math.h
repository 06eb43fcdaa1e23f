#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/lane_ops.h"
#include "dsp/math_constants.h"
#include "dsp/powers.h"
#include "dsp/sine.h"

// Sin, Exp2 and NoteToFrequency for a lane type (Lanes, dsp/lanes.h):
// each lane gets exactly the bits the scalar function (dsp/sine.h,
// dsp/powers.h, dsp/curves.h) gives for it. The common path runs in the
// lanes with the scalar code's operations in its order; what branches in
// the scalar code is worked out both ways and picked by mask, and the rare
// paths (large arguments, arguments near a multiple of pi/2, results near
// the double range, NaN) go lane by lane to the scalar code, called out of
// line so that a translation unit built for other instructions never holds
// a copy of it.

template <typename V>
concept LaneType = requires {
    V::kWidth;
};

namespace lane_math_detail {

// The scalar code, out of line (dsp/lane_math.cpp).
sine_detail::Reduced ReduceOne(double x);
double Exp2One(double x);
double FmodOne(double x, double m);

// x + 1.5 2^52: for a whole |n| < 2^51 its low bits are n's two's complement.
inline constexpr double kWholeShift = 0x1.8p52;

}  // namespace lane_math_detail

template <LaneType V>
V NearestWhole(V x) {
    using lane_math_detail::kWholeShift;
    return (x + kWholeShift) - kWholeShift;
}

template <LaneType V>
V Sin(V x) {
    using namespace math_constants;
    using namespace lane_math_detail;
    constexpr size_t kWidth = V::kWidth;
    const V tiny = Abs(x) < V(0x1p-26);
    const V n = NearestWhole(x * kTwoOverPi);
    const V a = x - n * kHalfPi1;  // exact
    const V w = n * kHalfPi1Tail;
    V high = a - w;
    V low = (a - high) - w;
    V shifted = n + kWholeShift;  // its last two bits are n mod 4
    const V elsewhere = Not(Abs(x) < V(sine_detail::kMediumLimit)) | ((n != V(0.0)) & Not(Abs(high) > V(0x1p-6)));
    if (AnyOf(elsewhere)) {
        alignas(32) std::array<double, kWidth> xs, highs, lows, shifts, marks;
        x.Store(xs.data());
        high.Store(highs.data());
        low.Store(lows.data());
        shifted.Store(shifts.data());
        elsewhere.Store(marks.data());
        for (size_t lane = 0; lane < kWidth; ++lane) {
            if (!std::signbit(marks[lane])) continue;
            const sine_detail::Reduced r = ReduceOne(xs[lane]);
            highs[lane] = r.high;
            lows[lane] = r.low;
            shifts[lane] = double(r.quarter) + kWholeShift;
        }
        high = V::Load(highs.data());
        low = V::Load(lows.data());
        shifted = V::Load(shifts.data());
    }
    const V odd = (shifted & V::FromBits(1)) != V(0.0);  // cos y, not sin y
    const V negative = (shifted & V::FromBits(2)) != V(0.0);
    // Where every lane wants the same kernel (a filter's small angles, voices
    // started together), only that one is worked out.
    V y;
    if (!AnyOf(odd)) {
        y = sine_detail::SinKernel(high, low);
    } else if (AllOf(odd)) {
        y = sine_detail::CosKernel(high, low);
    } else {
        y = Select(odd, sine_detail::CosKernel(high, low), sine_detail::SinKernel(high, low));
    }
    return Select(tiny, x, y ^ (negative & V(-0.0)));
}

template <LaneType V>
V Exp2(V x) {
    using namespace lane_math_detail;
    constexpr size_t kWidth = V::kWidth;
    const V n = NearestWhole(x * 64.0);
    const V r = x - n * 0.015625;  // exact, |r| <= 1/128
    const auto& e = math_constants::kExp2;
    const V q = r * (e[0] + r * (e[1] + r * (e[2] + r * (e[3] + r * e[4]))));
    // n + 1.5 2^52 holds n (|n| < 64000 here) in the low bits of its
    // mantissa, 2^51 + n: its last six bits index the table of 2^(j/64), and
    // the rest, 2^45 + floor(n/64), makes the power of two 2^floor(n/64).
    const auto shifted = (n + kWholeShift).LaneBits();
    const auto power = (((shifted & ((int64_t(1) << 52) - 1)) >> 6) - (int64_t(1) << 45) + 1023) << 52;
    alignas(32) std::array<double, kWidth> entries0, entries1;
    for (size_t lane = 0; lane < kWidth; ++lane) {
        const auto& entry = math_constants::kExp2Table[size_t(shifted[lane] & 63)];
        entries0[lane] = entry[0];
        entries1[lane] = entry[1];
    }
    const V entry0 = V::Load(entries0.data());
    const V result = (entry0 + (V::Load(entries1.data()) + entry0 * q)) * V::FromLaneBits(power);
    const V edge = Not(Abs(x) < V(1000.0));
    if (!AnyOf(edge)) return result;
    return MapLanes(edge, result, x, [](double, double value) { return Exp2One(value); });
}

template <LaneType V>
V NoteToFrequency(V semitones) {
    return 440.0 * Exp2((semitones - 69.0) * 0.08333333333333333);
}
