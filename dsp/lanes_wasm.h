#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

// Two doubles side by side in a WebAssembly SIMD value, as LanesSse2 holds
// them in SSE2: each operation is the scalar one, lane by lane, with the
// same rounding (WebAssembly has no fused multiply-add in its base set).
class LanesWasm {
public:
    static constexpr size_t kWidth = 2;

    LanesWasm() = default;
    LanesWasm(double x) : v(wasm_f64x2_splat(x)) {}  // every lane x
    explicit LanesWasm(v128_t x) : v(x) {}

    static LanesWasm Load(const double* p) { return LanesWasm(wasm_v128_load(p)); }
    void Store(double* p) const { wasm_v128_store(p, v); }
    static LanesWasm FromBits(uint64_t bits) { return LanesWasm(wasm_i64x2_splat(int64_t(bits))); }

    friend LanesWasm operator+(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_add(a.v, b.v)); }
    friend LanesWasm operator-(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_sub(a.v, b.v)); }
    friend LanesWasm operator*(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_mul(a.v, b.v)); }
    friend LanesWasm operator/(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_div(a.v, b.v)); }
    friend LanesWasm operator-(LanesWasm a) { return LanesWasm(wasm_f64x2_neg(a.v)); }
    LanesWasm& operator+=(LanesWasm b) { return *this = *this + b; }

    // The comparisons as C++ has them: false with a NaN, != true with one.
    friend LanesWasm operator<(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_lt(a.v, b.v)); }
    friend LanesWasm operator<=(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_le(a.v, b.v)); }
    friend LanesWasm operator>(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_gt(a.v, b.v)); }
    friend LanesWasm operator>=(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_ge(a.v, b.v)); }
    friend LanesWasm operator==(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_eq(a.v, b.v)); }
    friend LanesWasm operator!=(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_f64x2_ne(a.v, b.v)); }

    // Bitwise, for masks and for the sign bit.
    friend LanesWasm operator&(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_v128_and(a.v, b.v)); }
    friend LanesWasm operator|(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_v128_or(a.v, b.v)); }
    friend LanesWasm operator^(LanesWasm a, LanesWasm b) { return LanesWasm(wasm_v128_xor(a.v, b.v)); }
    friend LanesWasm Not(LanesWasm a) { return LanesWasm(wasm_v128_not(a.v)); }

    friend bool AnyOf(LanesWasm mask) { return wasm_v128_any_true(mask.v); }
    friend bool AllOf(LanesWasm mask) { return wasm_i64x2_all_true(mask.v); }
    friend LanesWasm Select(LanesWasm mask, LanesWasm a, LanesWasm b) {
        return LanesWasm(wasm_v128_bitselect(a.v, b.v, mask.v));
    }
    friend LanesWasm Abs(LanesWasm a) { return LanesWasm(wasm_f64x2_abs(a.v)); }
    // Neither infinite nor NaN: x - x is 0 for those alone.
    friend LanesWasm IsFinite(LanesWasm a) { return (a - a) == LanesWasm(0.0); }
    friend LanesWasm ToFloat(LanesWasm a) {
        return LanesWasm(wasm_f64x2_promote_low_f32x4(wasm_f32x4_demote_f64x2_zero(a.v)));
    }

private:
    v128_t v;
};

#endif
