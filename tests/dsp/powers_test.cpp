#include "dsp/powers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/dsp/math_arguments.h"
#include "tests/dsp/ulps.h"

namespace {

// One argument of each kind, pinned to the bit: whole and table-exact
// exponents, the engine's pitch and gain ranges (equalizer gains / 40 and
// decibels / 20 for 10^x), the largest finite results, and results below
// the smallest normal double. Every value is within 0.5 units in the last
// place of the true one (mpmath at 3000 bits).
TEST(PowersTest, GiveThePinnedBits) {
    struct Case {
        const char* name;
        double (*function)(double);
        double x, result;
    };
    const Case cases[] = {
        {"Exp2", Exp2, 0.0, 0x1p+0},
        {"Exp2", Exp2, 1.0, 0x1p+1},
        {"Exp2", Exp2, 10.0, 0x1p+10},
        {"Exp2", Exp2, 0.5, 0x1.6a09e667f3bcdp+0},
        {"Exp2", Exp2, -4.0, 0x1p-4},
        {"Exp2", Exp2, 11.5, 0x1.6a09e667f3bcdp+11},
        {"Exp2", Exp2, 0x1p-6, 0x1.02c9a3e778061p+0},
        {"Exp2", Exp2, -0x1p-7, 0x1.fd3c22b8f71f1p-1},
        {"Exp2", Exp2, 0x1.d99999999999ap+1, 0x1.9fdf8bcce533ep+3},     // 3.7
        {"Exp2", Exp2, 0x1.fff3333333333p+9, 0x1.ddb680117aa8ep+1023},  // 1023.9
        {"Exp2", Exp2, -1022.0, 0x1p-1022},
        {"Exp2", Exp2, -1073.5, 0x0.0000000000001p-1022},
        {"Exp2", Exp2, -1074.0, 0x0.0000000000001p-1022},
        {"Exp2", Exp2, -1075.0, 0.0},  // half the smallest subnormal: ties to even
        {"Exp2", Exp2, -1080.5, 0.0},
        {"Exp2", Exp2, 1024.0, std::numeric_limits<double>::infinity()},
        {"Exp2", Exp2, -std::numeric_limits<double>::infinity(), 0.0},
        {"Exp2", Exp2, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
        {"Exp10", Exp10, 0.0, 0x1p+0},
        {"Exp10", Exp10, 1.0, 0x1.4p+3},
        {"Exp10", Exp10, 2.0, 0x1.9p+6},
        {"Exp10", Exp10, -1.0, 0x1.999999999999ap-4},
        {"Exp10", Exp10, 0x1.3333333333333p-1, 0x1.fd93c1f526ddfp+1},   // 0.6: +24 dB in the equalizer
        {"Exp10", Exp10, -0x1.3333333333333p-1, 0x1.0137987dd704cp-2},  // -0.6
        {"Exp10", Exp10, -0x1.3333333333333p-2, 0x1.009b9cf334252p-1},  // -0.3: -6 dB
        {"Exp10", Exp10, 0x1.999999999999ap-5, 0x1.1f3c99f6bc436p+0},   // 0.05: +1 dB
        {"Exp10", Exp10, 0x1.3333333333333p+2, 0x1.ecef7809921fp+15},   // 4.8
        {"Exp10", Exp10, -0x1.3333333333333p+2, 0x1.09e6a4f05e62bp-16},
        {"Exp10", Exp10, 300.0, 0x1.7e43c8800759cp+996},
        {"Exp10", Exp10, 308.25, 0x1.fa788589d81d3p+1023},
        {"Exp10", Exp10, -307.5, 0x1.6bd3d7ae36ea2p-1022},
        {"Exp10", Exp10, -0x1.434cccccccccdp+8, 0x0.0000000000001p-1022},  // -323.3
        {"Exp10", Exp10, 310.0, std::numeric_limits<double>::infinity()},
        {"Exp10", Exp10, -400.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBits(c.function(c.x), c.result))
            << c.name << "(" << std::hexfloat << c.x << ") = " << c.function(c.x) << ", pinned " << c.result;
    }
    EXPECT_TRUE(std::isnan(Exp2(std::nan(""))));
    EXPECT_TRUE(std::isnan(Exp10(std::nan(""))));
}

// Whole powers come out exact: 2^k over the normal range, 10^k as far as
// doubles hold them (10^22).
TEST(PowersTest, WholePowersAreExact) {
    for (int32_t k = -1022; k <= 1023; ++k) {
        ASSERT_EQ(Exp2(double(k)), std::ldexp(1.0, k)) << k;
    }
    double power = 1.0;
    for (int32_t k = 0; k <= 22; ++k, power *= 10.0) {
        EXPECT_EQ(Exp10(double(k)), power) << k;
    }
}

TEST(PowersTest, StayWithinOneUlpOfALongDoubleReference) {
    static_assert(std::numeric_limits<long double>::digits >= 64, "needs an 80-bit long double");
    MathArguments arguments(11);
    double worst2 = 0.0, worst10 = 0.0, worst2At = 0.0, worst10At = 0.0;
    for (int32_t i = 0; i < 1000000; ++i) {
        const double x = arguments.Exp2();
        const double e = Ulps(Exp2(x), std::exp2(static_cast<long double>(x)));
        if (e > worst2) worst2 = e, worst2At = x;
        const double y = arguments.Exp10();
        const double f = Ulps(Exp10(y), std::pow(10.0L, static_cast<long double>(y)));
        if (f > worst10) worst10 = f, worst10At = y;
    }
    EXPECT_LT(worst2, 1.0) << "at " << std::hexfloat << worst2At;
    EXPECT_LT(worst10, 1.0) << "at " << std::hexfloat << worst10At;
}

}  // namespace
