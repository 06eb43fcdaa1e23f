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

// Skipping ahead lands where drawing would, for every count up to a few
// thousand and for large counts checked in steps.
TEST(Random, SkipLandsWhereDrawingWould) {
    for (const int32_t start : {1, -7, 22695477, INT32_MAX}) {
        int32_t drawn = start;
        for (int64_t k = 0; k <= 5000; ++k) {
            ASSERT_EQ(SkipRandom(start, k), drawn) << "from " << start << " after " << k << " draws";
            NextRandom(drawn);
        }
        EXPECT_EQ(SkipRandom(SkipRandom(start, 123456), 654321), SkipRandom(start, 777777));
    }
}

}  // namespace
