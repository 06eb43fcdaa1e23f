#include "dsp/sine_memo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Asked again and again, in an order that revisits arguments after others
// have taken their slots, the memo always answers what Sin does for
// exactly the same bits: neighbours one unit apart, zeros of both signs,
// and the NaN that marks an empty slot included.
TEST(SineMemoTest, AlwaysAnswersWhatSinGivesForTheSameBits) {
    std::vector<double> arguments = {0.0,
                                     -0.0,
                                     1.0,
                                     std::nextafter(1.0, 2.0),
                                     std::nextafter(1.0, 0.0),
                                     3.141592,
                                     1e-300,
                                     -7.25,
                                     1e6,
                                     INFINITY,
                                     std::nan(""),
                                     std::bit_cast<double>(~uint64_t(0))};
    for (int32_t i = 0; i < 20000; ++i) arguments.push_back(0.37 * i);  // more than the memo holds
    SineMemo memo;
    for (int32_t round = 0; round < 3; ++round) {
        for (const double x : arguments) {
            const double got = memo.Sin(x), want = Sin(x);
            if (!SameBits(got, want) && !(std::isnan(got) && std::isnan(want))) {
                ADD_FAILURE() << "sin(" << x << "): memo " << got << ", Sin " << want << " in round " << round;
                return;
            }
        }
    }
}

// A fresh memo's empty slots answer the sine of the marking NaN, not 0.
TEST(SineMemoTest, AFreshMemoAnswersTheMarkerItselfCorrectly) {
    SineMemo memo;
    const double marker = std::bit_cast<double>(~uint64_t(0));
    EXPECT_TRUE(std::isnan(memo.Sin(marker)));
}

}  // namespace
