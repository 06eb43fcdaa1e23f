#include "dsp/sine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/dsp/math_arguments.h"
#include "tests/dsp/ulps.h"

namespace {

// One argument of each path, pinned to the bit: the small-argument return,
// the kernels near 0 and near pi/4, the reduction near multiples of pi/2
// (where it needs more bits of pi/2), the medium reduction up to and just
// past its limit, and the reduction with the bits of 2/pi up to the largest
// double (0x1.6ac5b262ca1ffp+849 lies closer to a multiple of pi/2 than any
// other double). Every value here is within 0.5 units in the last place of
// the true one (mpmath at 3000 bits); none was taken from a library.
TEST(SineTest, GivesThePinnedBitsOnEveryPath) {
    struct Case {
        double x, sin, cos;
    };
    const Case cases[] = {
        {0.0, 0.0, 0x1p+0},
        {-0.0, -0.0, 0x1p+0},
        {0x1.56e1fc2f8f359p-997, 0x1.56e1fc2f8f359p-997, 0x1p+0},
        {0x1p-27, 0x1p-27, 0x1p+0},
        {0x1p-26, 0x1p-26, 0x1.fffffffffffffp-1},
        {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
        {-0x1p+0, -0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
        {0x1.921fafc8b007ap-1, 0x1.6a09e28779cbp-1, 0x1.6a09ea486da3fp-1},     // 0.785398
        {0x1.921fafc8b007ap+1, 0x1.5ee4b2791a46fp-21, -0x1.ffffffffff87cp-1},  // 3.141592
        {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},                // pi
        {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},                 // pi/2
        {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1p+0},                // 2 pi
        {0x1.63p+8, -0x1.f9bd0307d1de3p-16, -0x1.fffffffc18e4cp-1},            // 355
        {0x1.9639p+16, -0x1.40efdf1eb8de7p-16, 0x1.fffffffe6da77p-1},          // 103993
        {-0x1.dp+2, -0x1.a56adb62a27b9p-1, 0x1.22c6f50dc3fbep-1},
        {0x1.f44p+9, 0x1.fd948c50a7a0dp-1, 0x1.8dbff75eb664fp-4},
        {0x1.57e9p+16, 0x1.b0e39f78c2747p-1, 0x1.11680088d0ab3p-1},            // 88041
        {0x1.921fbp+20, -0x1.4b02e5be91e9ep-2, 0x1.e4831257a62dap-1},          // 1647099
        {0x1.921fcp+20, 0x1.3e479a61836ebp-1, 0x1.910d18d26c0d4p-1},           // 1647100
        {-0x1.2a05f2p+33, 0x1.f334c7896a4e3p-2, 0x1.bf098901c931ap-1},         // -1e10
        {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},  // 1e22
        {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61},
        {0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1},  // 1e300
        {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBits(Sin(c.x), c.sin))
            << "Sin(" << std::hexfloat << c.x << ") = " << Sin(c.x) << ", pinned " << c.sin;
        EXPECT_TRUE(SameBits(Cos(c.x), c.cos))
            << "Cos(" << std::hexfloat << c.x << ") = " << Cos(c.x) << ", pinned " << c.cos;
    }
}

TEST(SineTest, InfinitiesAndNaNGiveNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {inf, -inf, std::nan("")}) {
        EXPECT_TRUE(std::isnan(Sin(x))) << x;
        EXPECT_TRUE(std::isnan(Cos(x))) << x;
    }
}

// Within one unit in the last place of the true value over a million
// engine-like arguments, and symmetric: sin(-x) = -sin(x), cos(-x) = cos(x).
TEST(SineTest, StaysWithinOneUlpOfALongDoubleReference) {
    static_assert(std::numeric_limits<long double>::digits >= 64, "needs an 80-bit long double");
    MathArguments arguments(7);
    double worstSin = 0.0, worstCos = 0.0, worstSinAt = 0.0, worstCosAt = 0.0;
    for (int32_t i = 0; i < 1000000; ++i) {
        const double x = arguments.Sine();
        const double s = Ulps(Sin(x), std::sin(static_cast<long double>(x)));
        const double c = Ulps(Cos(x), std::cos(static_cast<long double>(x)));
        if (s > worstSin) worstSin = s, worstSinAt = x;
        if (c > worstCos) worstCos = c, worstCosAt = x;
        ASSERT_TRUE(SameBits(Sin(-x), -Sin(x))) << std::hexfloat << x;
        ASSERT_TRUE(SameBits(Cos(-x), Cos(x))) << std::hexfloat << x;
    }
    EXPECT_LT(worstSin, 1.0) << "at " << std::hexfloat << worstSinAt;
    EXPECT_LT(worstCos, 1.0) << "at " << std::hexfloat << worstCosAt;
}

}  // namespace
