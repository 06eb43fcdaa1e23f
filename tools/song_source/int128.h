#pragma once

#include <cstdint>

// A signed 128-bit integer for exact arithmetic on products of two 64-bit
// values: the compiler's own where it has one (64-bit targets), else a
// small two's complement class with the operations BeatTime needs (32-bit
// Windows). Division truncates toward zero and the remainder takes the
// dividend's sign, as for built-in integers; overflow wraps.
#ifdef __SIZEOF_INT128__
using Int128 = __int128;
#else
class Int128 {
public:
    constexpr Int128(int64_t value = 0) : low(uint64_t(value)), high(value < 0 ? ~uint64_t(0) : 0) {}
    constexpr explicit operator int64_t() const { return int64_t(low); }

    friend constexpr Int128 operator+(Int128 a, Int128 b) {
        const uint64_t low = a.low + b.low;
        return Int128(low, a.high + b.high + (low < a.low ? 1 : 0));
    }
    friend constexpr Int128 operator-(Int128 a) { return Int128(~a.low, ~a.high) + Int128(1); }
    friend constexpr Int128 operator-(Int128 a, Int128 b) { return a + -b; }
    friend constexpr Int128 operator*(Int128 a, Int128 b) {
        uint64_t carry = 0;
        const uint64_t low = MultiplyWide(a.low, b.low, &carry);
        return Int128(low, carry + a.low * b.high + a.high * b.low);
    }
    friend constexpr Int128 operator/(Int128 a, Int128 b) {
        Int128 quotient, remainder;
        Divide(a, b, &quotient, &remainder);
        return quotient;
    }
    friend constexpr Int128 operator%(Int128 a, Int128 b) {
        Int128 quotient, remainder;
        Divide(a, b, &quotient, &remainder);
        return remainder;
    }
    friend constexpr bool operator==(Int128 a, Int128 b) { return a.low == b.low && a.high == b.high; }
    friend constexpr bool operator<(Int128 a, Int128 b) {
        return int64_t(a.high) != int64_t(b.high) ? int64_t(a.high) < int64_t(b.high) : a.low < b.low;
    }
    friend constexpr bool operator!=(Int128 a, Int128 b) { return !(a == b); }
    friend constexpr bool operator>(Int128 a, Int128 b) { return b < a; }
    friend constexpr bool operator<=(Int128 a, Int128 b) { return !(b < a); }
    friend constexpr bool operator>=(Int128 a, Int128 b) { return !(a < b); }

    constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }
    constexpr Int128& operator*=(Int128 b) { return *this = *this * b; }
    constexpr Int128& operator/=(Int128 b) { return *this = *this / b; }
    constexpr Int128& operator++() { return *this = *this + 1; }
    constexpr Int128& operator--() { return *this = *this - 1; }

private:
    constexpr Int128(uint64_t low, uint64_t high) : low(low), high(high) {}

    constexpr bool Negative() const { return int64_t(high) < 0; }

    // The full 128-bit product of a and b: the low half returned, the high
    // half in *high.
    static constexpr uint64_t MultiplyWide(uint64_t a, uint64_t b, uint64_t* high) {
        const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
        return (middle << 32) | (p00 & 0xffffffffu);
    }

    // Truncating division of the magnitudes, bit by bit, then the signs.
    static constexpr void Divide(Int128 a, Int128 b, Int128* quotient, Int128* remainder) {
        const bool negativeA = a.Negative(), negativeB = b.Negative();
        const Int128 n = negativeA ? -a : a;
        const Int128 d = negativeB ? -b : b;
        Int128 q(uint64_t(0), uint64_t(0));
        Int128 r(uint64_t(0), uint64_t(0));
        for (int bit = 127; bit >= 0; --bit) {
            // r = 2 r + the next bit of n
            r = Int128(r.low << 1 | ((bit >= 64 ? n.high >> (bit - 64) : n.low >> bit) & 1), r.high << 1 | r.low >> 63);
            if (!Below(r, d)) {
                r = r - d;
                if (bit >= 64) {
                    q.high |= uint64_t(1) << (bit - 64);
                } else {
                    q.low |= uint64_t(1) << bit;
                }
            }
        }
        *quotient = negativeA != negativeB ? -q : q;
        *remainder = negativeA ? -r : r;
    }
    // Unsigned comparison.
    static constexpr bool Below(Int128 a, Int128 b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

    uint64_t low;
    uint64_t high;
};
#endif
