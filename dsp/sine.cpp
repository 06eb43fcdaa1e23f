#include "dsp/sine.h"

#include <array>
#include <bit>
#include <cstdint>

#include "dsp/powers.h"

namespace sine_detail {
namespace {

struct Sum {
    double value;
    double error;  // a + b = value + error exactly
};

Sum TwoSum(double a, double b) {
    const double value = a + b;
    const double bPart = value - a;
    return {value, (a - (value - bPart)) + (b - bPart)};
}

// a = high + low with high holding the upper 26 bits (Veltkamp's split).
Sum Split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double high = c - (c - a);
    return {high, a - high};
}

// a * b = value + error exactly (Dekker's product).
Sum TwoProduct(double a, double b) {
    const double value = a * b;
    const Sum as = Split(a);
    const Sum bs = Split(b);
    const double error =
        ((as.value * bs.value - value) + as.value * bs.error + as.error * bs.value) + as.error * bs.error;
    return {value, error};
}

// Bits k .. k + 31 of 2/pi, the bit of weight 2^-j being bit j (j >= 1);
// bits before the first are 0.
uint32_t TwoOverPiBits(int32_t k) {
    const auto& words = math_constants::kTwoOverPiBits;
    const int32_t offset = k - 1;  // from the first bit of word 0
    if (offset <= -32) return 0;
    if (offset < 0) return words[0] >> -offset;
    const size_t index = size_t(offset / 32);
    const uint64_t pair = (uint64_t(words[index]) << 32) | words[index + 1];
    return uint32_t(pair >> (32 - offset % 32));
}

}  // namespace

Reduced ReduceClose(double x, double n) {
    using namespace math_constants;
    const double a = x - n * kHalfPi1;                        // exact
    const Sum first = TwoSum(a, -(n * kHalfPi2));             // n * kHalfPi2 is exact
    const Sum second = TwoSum(first.value, -(n * kHalfPi3));  // so is n * kHalfPi3
    const double low = (first.error + second.error) - n * kHalfPi4;
    const Sum y = TwoSum(second.value, low);
    return {y.value, y.error, uint32_t(int32_t(n)) & 3u};
}

Reduced ReduceLarge(double x) {
    if (!std::isfinite(x)) return {x - x, 0.0, 0};  // NaN
    // |x| = m 2^e with m a whole number of 53 bits.
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int32_t e = int32_t((bits >> 52) & 0x7ff) - 1075;
    const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);

    // |x| 2/pi modulo 4: bits of 2/pi of weight 2^-j for j <= e - 2 only add
    // multiples of 4. The next 192 bits, from j = e - 1, make the whole
    // number W, and m W 2^-190 is |x| 2/pi less those multiples (short by
    // under 2^-137).
    std::array<uint32_t, 6> window{};  // least significant word first
    for (int32_t i = 0; i < 6; ++i) window[size_t(5 - i)] = TwoOverPiBits(e - 1 + 32 * i);
    std::array<uint32_t, 8> product{};  // m W, least significant word first
    const std::array<uint64_t, 2> halves = {m & 0xffffffffu, m >> 32};
    for (size_t h = 0; h < 2; ++h) {
        uint64_t carry = 0;
        for (size_t i = 0; i < 6; ++i) {
            const uint64_t sum = uint64_t(window[i]) * halves[h] + product[i + h] + carry;
            product[i + h] = uint32_t(sum);
            carry = sum >> 32;
        }
        product[6 + h] = uint32_t(carry);
    }
    // Bits 191..190 of the product are n mod 4, bits 189..62 the fraction.
    uint32_t quarter = product[5] >> 30;
    uint64_t high = ((uint64_t(product[5]) << 32 | product[4]) << 2) | (product[3] >> 30);
    uint64_t low = ((uint64_t(product[3]) << 32 | product[2]) << 2) | (product[1] >> 30);
    // A fraction of a half or more belongs to the next n: f - 1 instead.
    bool negative = false;
    if (high >> 63) {
        quarter += 1;
        negative = true;
        high = ~high;
        low = ~low + 1;
        if (low == 0) high += 1;
    }
    // Normalise so that the top bit is set; the fraction is then
    // (high 2^-64 + low 2^-128) 2^-shift.
    int32_t shift = 0;
    if (high == 0) {
        high = low;
        low = 0;
        shift = 64;
    }
    const int32_t zeros = std::countl_zero(high);
    if (zeros > 0) {
        high = (high << zeros) | (low >> (64 - zeros));
        low <<= zeros;
    }
    shift += zeros;
    const double scale = PowerOfTwo(-64 - shift);
    const double fHigh = double(high & ~uint64_t(0x7ff)) * scale;  // 53 bits: exact
    const double fLow = (double(high & 0x7ff) + double(low) * 0x1p-64) * scale;

    // y = f pi/2, as a double-double.
    const Sum p = TwoProduct(fHigh, math_constants::kHalfPiHigh);
    const double rest = p.error + (fHigh * math_constants::kHalfPiLow + fLow * math_constants::kHalfPiHigh);
    const Sum y = TwoSum(p.value, rest);
    double yHigh = negative ? -y.value : y.value;
    double yLow = negative ? -y.error : y.error;
    if (x < 0) {
        yHigh = -yHigh;
        yLow = -yLow;
        quarter = 0u - quarter;
    }
    return {yHigh, yLow, quarter & 3u};
}

}  // namespace sine_detail
