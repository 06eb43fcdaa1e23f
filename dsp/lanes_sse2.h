#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

// Two doubles side by side in an SSE2 register: each operation is the
// scalar one, lane by lane, with the same rounding (no fused multiply-add
// exists in SSE2). A comparison gives a mask, a lane of all ones or all
// zeros, which Select, AnyOf and AllOf read.
class LanesSse2 {
public:
    static constexpr size_t kWidth = 2;

    LanesSse2() = default;
    LanesSse2(double x) : v(_mm_set1_pd(x)) {}  // every lane x
    explicit LanesSse2(__m128d x) : v(x) {}

    static LanesSse2 Load(const double* p) { return LanesSse2(_mm_load_pd(p)); }
    void Store(double* p) const { _mm_store_pd(p, v); }
    static LanesSse2 FromBits(uint64_t bits) { return LanesSse2(_mm_castsi128_pd(_mm_set1_epi64x(int64_t(bits)))); }

    friend LanesSse2 operator+(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_add_pd(a.v, b.v)); }
    friend LanesSse2 operator-(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_sub_pd(a.v, b.v)); }
    friend LanesSse2 operator*(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_mul_pd(a.v, b.v)); }
    friend LanesSse2 operator/(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_div_pd(a.v, b.v)); }
    friend LanesSse2 operator-(LanesSse2 a) { return LanesSse2(_mm_xor_pd(a.v, _mm_set1_pd(-0.0))); }
    LanesSse2& operator+=(LanesSse2 b) { return *this = *this + b; }

    // The comparisons as C++ has them: false with a NaN, != true with one.
    friend LanesSse2 operator<(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmplt_pd(a.v, b.v)); }
    friend LanesSse2 operator<=(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmple_pd(a.v, b.v)); }
    friend LanesSse2 operator>(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmpgt_pd(a.v, b.v)); }
    friend LanesSse2 operator>=(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmpge_pd(a.v, b.v)); }
    friend LanesSse2 operator==(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmpeq_pd(a.v, b.v)); }
    friend LanesSse2 operator!=(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_cmpneq_pd(a.v, b.v)); }

    // Bitwise, for masks and for the sign bit.
    friend LanesSse2 operator&(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_and_pd(a.v, b.v)); }
    friend LanesSse2 operator|(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_or_pd(a.v, b.v)); }
    friend LanesSse2 operator^(LanesSse2 a, LanesSse2 b) { return LanesSse2(_mm_xor_pd(a.v, b.v)); }
    friend LanesSse2 Not(LanesSse2 a) { return LanesSse2(_mm_xor_pd(a.v, _mm_castsi128_pd(_mm_set1_epi32(-1)))); }

    friend bool AnyOf(LanesSse2 mask) { return _mm_movemask_pd(mask.v) != 0; }
    friend bool AllOf(LanesSse2 mask) { return _mm_movemask_pd(mask.v) == 3; }
    friend LanesSse2 Select(LanesSse2 mask, LanesSse2 a, LanesSse2 b) {
        return LanesSse2(_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v)));
    }
    friend LanesSse2 Abs(LanesSse2 a) { return LanesSse2(_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)); }
    // Neither infinite nor NaN: x - x is 0 for those alone.
    friend LanesSse2 IsFinite(LanesSse2 a) { return (a - a) == LanesSse2(0.0); }
    friend LanesSse2 ToFloat(LanesSse2 a) { return LanesSse2(_mm_cvtps_pd(_mm_cvtpd_ps(a.v))); }

private:
    __m128d v;
};

#endif
