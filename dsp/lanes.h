#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define SONGPLAYER_HAS_LANES 1

// The compiler's vector types of N lanes.
template <size_t N>
struct LaneVectors;
template <>
struct LaneVectors<2> {
    typedef double Doubles __attribute__((vector_size(16)));
    typedef int64_t Bits __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(8)));
};
template <>
struct LaneVectors<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    typedef int64_t Bits __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
};

// N doubles side by side in a vector register: each operation is the scalar
// one, lane by lane, with the same rounding (GCC's and clang's vector
// types: SSE2 for two, AVX for four in a file built for it, WebAssembly's
// SIMD; no fused multiply-add, which every build forbids). A comparison
// gives a mask, a lane of all ones or all zeros, which Select, AnyOf and
// AllOf read. Target tells apart the same width built for other
// instructions (the AVX file's own), so that no two files share its code.
template <size_t N, typename Target = void>
class Lanes {
public:
    static constexpr size_t kWidth = N;
    using Doubles = typename LaneVectors<N>::Doubles;
    using Bits = typename LaneVectors<N>::Bits;
    using Floats = typename LaneVectors<N>::Floats;

    Lanes() = default;
    Lanes(double x) : v(Splat(x)) {}  // every lane x
    explicit Lanes(Doubles x) : v(x) {}

    static Lanes Load(const double* p) {
        Doubles x;
        std::memcpy(&x, p, sizeof x);
        return Lanes(x);
    }
    void Store(double* p) const { std::memcpy(p, &v, sizeof v); }
    static Lanes FromBits(uint64_t bits) { return FromMask(Bits{} + int64_t(bits)); }
    // Each lane's bits, and lanes of the given bits.
    Bits LaneBits() const { return AsBits(); }
    static Lanes FromLaneBits(Bits bits) { return FromMask(bits); }

    friend Lanes operator+(Lanes a, Lanes b) { return Lanes(a.v + b.v); }
    friend Lanes operator-(Lanes a, Lanes b) { return Lanes(a.v - b.v); }
    friend Lanes operator*(Lanes a, Lanes b) { return Lanes(a.v * b.v); }
    friend Lanes operator/(Lanes a, Lanes b) { return Lanes(a.v / b.v); }
    friend Lanes operator-(Lanes a) { return Lanes(-a.v); }
    Lanes& operator+=(Lanes b) { return *this = *this + b; }

    // The comparisons as C++ has them: false with a NaN, != true with one.
    friend Lanes operator<(Lanes a, Lanes b) { return FromMask(a.v < b.v); }
    friend Lanes operator<=(Lanes a, Lanes b) { return FromMask(a.v <= b.v); }
    friend Lanes operator>(Lanes a, Lanes b) { return FromMask(a.v > b.v); }
    friend Lanes operator>=(Lanes a, Lanes b) { return FromMask(a.v >= b.v); }
    friend Lanes operator==(Lanes a, Lanes b) { return FromMask(a.v == b.v); }
    friend Lanes operator!=(Lanes a, Lanes b) { return FromMask(a.v != b.v); }

    // Bitwise, for masks and for the sign bit.
    friend Lanes operator&(Lanes a, Lanes b) { return FromMask(a.AsBits() & b.AsBits()); }
    friend Lanes operator|(Lanes a, Lanes b) { return FromMask(a.AsBits() | b.AsBits()); }
    // Both masks, as And of two bools is for a double.
    friend Lanes And(Lanes a, Lanes b) { return a & b; }
    friend Lanes operator^(Lanes a, Lanes b) { return FromMask(a.AsBits() ^ b.AsBits()); }
    friend Lanes Not(Lanes a) { return FromMask(~a.AsBits()); }

    friend bool AnyOf(Lanes mask) {
        int64_t any = 0;
        for (size_t l = 0; l < N; ++l) any |= mask.AsBits()[l];
        return any != 0;
    }
    friend bool AllOf(Lanes mask) {
        int64_t all = -1;
        for (size_t l = 0; l < N; ++l) all &= mask.AsBits()[l];
        return all == -1;
    }
    friend Lanes Select(Lanes mask, Lanes a, Lanes b) {
        const Bits m = mask.AsBits();
        return FromMask((m & a.AsBits()) | (~m & b.AsBits()));
    }
    friend Lanes Abs(Lanes a) { return FromMask(a.AsBits() & (Bits{} + INT64_MAX)); }
    // Neither infinite nor NaN: x - x is 0 for those alone.
    friend Lanes IsFinite(Lanes a) { return (a - a) == Lanes(0.0); }
    // Rounded to single precision and back, as a store to a float field.
    friend Lanes ToFloat(Lanes a) {
        return Lanes(__builtin_convertvector(__builtin_convertvector(a.v, Floats), Doubles));
    }

private:
    // Written out: 0 + x would lose the sign of -0.
    static Doubles Splat(double x) {
        if constexpr (N == 2) {
            return Doubles{x, x};
        } else {
            return Doubles{x, x, x, x};
        }
    }
    Bits AsBits() const { return __builtin_bit_cast(Bits, v); }
    static Lanes FromMask(Bits bits) { return Lanes(__builtin_bit_cast(Doubles, bits)); }

    Doubles v;
};

#endif
