#include "dsp/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SequenceFromSeedOne) {
    randomSeed = 1;
    // Seeds: 22695477, 22695477^2 mod 2^32 (signed), ... worked out by hand;
    // the values are seed mod 255 (truncating) times the float 1/255.
    const int32_t expected[] = {222, 247, 250};
    for (int32_t r : expected) EXPECT_EQ(Random(), r * double(0.003921569f));
    Random();
    EXPECT_EQ(Random(), -30 * double(0.003921569f));  // a negative seed gives a negative value
}

TEST(Random, StaysWithinRangeAndOdd) {
    randomSeed = 1;
    for (int i = 0; i < 100000; ++i) {
        const double r = Random();
        ASSERT_LE(r, 254 * double(0.003921569f));
        ASSERT_GE(r, -254 * double(0.003921569f));
        ASSERT_EQ(randomSeed & 1, 1);
    }
    randomSeed = 1;
}

}  // namespace
