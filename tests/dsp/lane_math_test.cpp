#include "dsp/lane_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/lanes.h"
#include "tests/dsp/math_arguments.h"

#if defined(SONGPLAYER_HAS_LANES)

namespace {

using TwoLanes = Lanes<2>;

// Every argument beside every other in the two lanes, so that each lane
// takes the fast path while its neighbour falls back to the scalar code,
// and the other way round.
template <typename LaneFunction, typename ScalarFunction>
void ExpectPairsEqualScalar(const std::vector<double>& xs, LaneFunction lanes, ScalarFunction scalar,
                            const char* name) {
    for (const double a : xs) {
        for (const double b : xs) {
            alignas(16) double in[2] = {a, b};
            alignas(16) double out[2];
            lanes(TwoLanes::Load(in)).Store(out);
            ASSERT_EQ(std::bit_cast<uint64_t>(out[0]), std::bit_cast<uint64_t>(scalar(a))) << name << "(" << a << ")";
            ASSERT_EQ(std::bit_cast<uint64_t>(out[1]), std::bit_cast<uint64_t>(scalar(b))) << name << "(" << b << ")";
        }
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

// Each of the scalar sine's paths: the tiny return (signed zeros, a
// denormal), both kernels in each quarter, arguments next to multiples of
// pi/2 (more bits of pi/2), the limit of the medium reduction, huge ones,
// infinities and NaN.
TEST(LaneMathTest, SineGivesEachLaneTheScalarBits) {
    const std::vector<double> xs = {0.0,
                                    -0.0,
                                    0x1.56e1fc2f8f359p-997,
                                    0x1p-27,
                                    -0x1p-26,
                                    0.5,
                                    -1.0,
                                    2.0,
                                    3.5,
                                    -5.0,
                                    0x1.921fb54442d18p+1,
                                    0x1.921fb54442d18p+0,
                                    -0x1.921fb54442d18p+2,
                                    0x1.63p+8,
                                    0x1.9639p+16,
                                    0x1p20 * 1.5707963267948966,
                                    1.6470993291652855e6,
                                    0x1.6ac5b262ca1ffp+849,
                                    -1e300,
                                    kInf,
                                    -kInf,
                                    kNan};
    ExpectPairsEqualScalar(
        xs, [](TwoLanes x) { return Sin(x); }, [](double x) { return Sin(x); }, "Sin");
}

// The table's path for every index, the edges of the double range (the
// scalar code's own path from |x| = 1000 on), infinities and NaN.
TEST(LaneMathTest, PowerOfTwoGivesEachLaneTheScalarBits) {
    std::vector<double> xs = {0.0,     -0.0,   1.0,    -1.0,    0.5,     999.99, -999.99, 1000.0,
                              -1000.0, 1023.9, 1024.0, -1074.5, -1080.5, kInf,   -kInf,   kNan};
    for (int32_t j = 0; j < 64; ++j) xs.push_back(j / 64.0 - 3.0 + 1.0 / 256.0);
    ExpectPairsEqualScalar(
        xs, [](TwoLanes x) { return Exp2(x); }, [](double x) { return Exp2(x); }, "Exp2");
}

// The arguments the engine hands them, a hundred thousand pairs each.
TEST(LaneMathTest, ManyArgumentsGiveTheScalarBits) {
    MathArguments arguments(7);
    for (int32_t k = 0; k < 100000; ++k) {
        alignas(16) double sines[2] = {arguments.Sine(), arguments.Sine()};
        alignas(16) double powers[2] = {arguments.Exp2(), arguments.Exp2()};
        alignas(16) double sineOut[2], powerOut[2];
        Sin(TwoLanes::Load(sines)).Store(sineOut);
        Exp2(TwoLanes::Load(powers)).Store(powerOut);
        for (int32_t l = 0; l < 2; ++l) {
            ASSERT_EQ(std::bit_cast<uint64_t>(sineOut[l]), std::bit_cast<uint64_t>(Sin(sines[l]))) << sines[l];
            ASSERT_EQ(std::bit_cast<uint64_t>(powerOut[l]), std::bit_cast<uint64_t>(Exp2(powers[l]))) << powers[l];
        }
    }
}

}  // namespace

#endif
