#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__AVX__)
#include <immintrin.h>

// Four doubles side by side in an AVX register, as LanesSse2 holds two:
// each operation is the scalar one, lane by lane, with the same rounding.
// Only translation units built for AVX include it (their code runs where
// the processor has AVX, chosen at run time); none uses fused multiply-add.
class LanesAvx {
public:
    static constexpr size_t kWidth = 4;

    LanesAvx() = default;
    LanesAvx(double x) : v(_mm256_set1_pd(x)) {}  // every lane x
    explicit LanesAvx(__m256d x) : v(x) {}

    static LanesAvx Load(const double* p) { return LanesAvx(_mm256_load_pd(p)); }
    void Store(double* p) const { _mm256_store_pd(p, v); }
    static LanesAvx FromBits(uint64_t bits) { return LanesAvx(_mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits)))); }

    friend LanesAvx operator+(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_add_pd(a.v, b.v)); }
    friend LanesAvx operator-(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_sub_pd(a.v, b.v)); }
    friend LanesAvx operator*(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_mul_pd(a.v, b.v)); }
    friend LanesAvx operator/(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_div_pd(a.v, b.v)); }
    friend LanesAvx operator-(LanesAvx a) { return LanesAvx(_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))); }
    LanesAvx& operator+=(LanesAvx b) { return *this = *this + b; }

    // The comparisons as C++ has them: false with a NaN, != true with one.
    friend LanesAvx operator<(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)); }
    friend LanesAvx operator<=(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)); }
    friend LanesAvx operator>(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)); }
    friend LanesAvx operator>=(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)); }
    friend LanesAvx operator==(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)); }
    friend LanesAvx operator!=(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)); }

    // Bitwise, for masks and for the sign bit.
    friend LanesAvx operator&(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_and_pd(a.v, b.v)); }
    friend LanesAvx operator|(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_or_pd(a.v, b.v)); }
    friend LanesAvx operator^(LanesAvx a, LanesAvx b) { return LanesAvx(_mm256_xor_pd(a.v, b.v)); }
    friend LanesAvx Not(LanesAvx a) { return LanesAvx(_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi32(-1)))); }

    friend bool AnyOf(LanesAvx mask) { return _mm256_movemask_pd(mask.v) != 0; }
    friend bool AllOf(LanesAvx mask) { return _mm256_movemask_pd(mask.v) == 15; }
    friend LanesAvx Select(LanesAvx mask, LanesAvx a, LanesAvx b) {
        return LanesAvx(_mm256_blendv_pd(b.v, a.v, mask.v));
    }
    friend LanesAvx Abs(LanesAvx a) { return LanesAvx(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)); }
    // Neither infinite nor NaN: x - x is 0 for those alone.
    friend LanesAvx IsFinite(LanesAvx a) { return (a - a) == LanesAvx(0.0); }
    friend LanesAvx ToFloat(LanesAvx a) { return LanesAvx(_mm256_cvtps_pd(_mm256_cvtpd_ps(a.v))); }

private:
    __m256d v;
};

#endif
