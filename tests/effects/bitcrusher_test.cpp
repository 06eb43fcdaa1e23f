/*
 * Checks the Bitcrusher effect through SetParameter and the shared helpers Channels, ProcessWhole
 * and ProcessInPieces. It covers amplitude quantisation to a grid set by BitReduction, a
 * sample-and-hold set by RateReduction whose phase carries across block boundaries, and Mix, which
 * blends the dry input with the held, quantised signal. The expected values are worked out by hand
 * and compared with exact float equality, so each one is built with the float rounding the
 * effect's result must match.
 */
#include "effects/bitcrusher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/effects/effect_test_helpers.h"

namespace {

TEST(Bitcrusher, QuantisesToTheGrid) {
    // Rounding goes to the nearest grid step, with ties going upwards. So 0.25 on a 0.5 grid gives
    // 0.5, while -0.25 gives 0. On the 2^-16 grid, 0.3 × 65536 = 19660.8 becomes 19661.
    const struct {
        const char* name;
        float bitReduction;
        float input;
        double expected;
    } cases[] = {
        {"defaults: 2^-16 grid", 0.0f, 0.3f, 19661.0 / 65536.0},
        {"defaults: negative", 0.0f, -0.3f, -19661.0 / 65536.0},
        {"half a step goes up", 0.0f, float(0.5 / 65536.0), 1.0 / 65536.0},
        {"minus half a step goes up too", 0.0f, float(-0.5 / 65536.0), 0.0},
        {"grid 0.5: 0.3", 1.0f, 0.3f, 0.5},
        {"grid 0.5: 0.2", 1.0f, 0.2f, 0.0},
        {"grid 0.5: 0.25 ties upwards", 1.0f, 0.25f, 0.5},
        {"grid 0.5: -0.25 ties upwards", 1.0f, -0.25f, 0.0},
        {"grid 0.5: -0.3", 1.0f, -0.3f, -0.5},
        // 2^-8.5 = 0.0027621358640099515; 0.01 is 3.62 steps.
        {"grid 2^-8.5", 0.5f, 0.01f, 4.0 * double(float(0.0027621358640099515))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitcrusher crusher;
        crusher.SetParameter(Bitcrusher::BitReduction, c.bitReduction);
        // Channels(2, input) fills two samples of each channel with the input. Checking the first
        // sample of channel 0 and the second of channel 1 covers both channels and both positions.
        Channels channels(2, c.input);
        ProcessWhole(crusher, channels);
        EXPECT_EQ(channels[0][0], float(c.expected));
        EXPECT_EQ(channels[1][1], float(c.expected));
    }
}

// Inputs on the 2^-16 grid pass the quantiser unchanged, so the output shows
// which input is being held.
std::vector<float> Ramp(int32_t n) {
    std::vector<float> x(size_t(n), 0.0f);
    // Sample i, counting from 1, carries i/1024, so the output times 1024 tells which sample is
    // held.
    for (int32_t i = 0; i < n; ++i) x[size_t(i)] = float((i + 1) / 1024.0);
    return x;
}

TEST(Bitcrusher, HoldPatternRunsOnAcrossBlocks) {
    // rateReduction 0.25: increment 0.75^2 = 0.5625, exact in binary. The
    // phase reaches 1 at samples 2, 4, 6, 8, 9, 11, 13, 15 and 16 (counting
    // from 1; the last one exactly 1), then the pattern repeats every 16.
    const int32_t takes[] = {2, 4, 6, 8, 9, 11, 13, 15, 16};
    const int32_t n = 64;
    std::vector<float> expected(size_t(n), 0.0f);
    int32_t held = 0;
    // held is the latest sample number at which the phase reached 1. Before the first take, at
    // sample 2, the output is the initial 0.
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t t : takes) {
            if ((i - 1) % 16 + 1 == t) held = i;
        }
        expected[size_t(i - 1)] = held == 0 ? 0.0f : float(held / 1024.0);
    }
    // Each split of the 64 samples must give identical output, so the phase and the held value
    // have to survive between calls.
    const std::vector<std::vector<int32_t>> pieceSizes = {{64}, {1}, {7}, {3, 1, 10}, {16}};
    for (const auto& pieces : pieceSizes) {
        SCOPED_TRACE(testing::Message() << "first piece " << pieces[0] << " of " << pieces.size());
        Bitcrusher crusher;
        crusher.SetParameter(Bitcrusher::RateReduction, 0.25f);
        Channels channels(n);
        channels[0] = Ramp(n);
        channels[1] = Ramp(n);
        ProcessInPieces(crusher, channels, pieces);
        EXPECT_EQ(channels[0], expected);
        EXPECT_EQ(channels[1], expected);
    }
}

TEST(Bitcrusher, QuarterRateHoldsEveryFourthSampleAndMixesTheDryPart) {
    // rateReduction 0.5: increment 0.25, so samples 4, 8, ... are taken.
    Bitcrusher crusher;
    crusher.SetParameter(Bitcrusher::RateReduction, 0.5f);
    crusher.SetParameter(Bitcrusher::Mix, 0.5f);
    Channels channels(9);
    channels[0] = Ramp(9);
    ProcessWhole(crusher, channels);
    for (int32_t i = 1; i <= 9; ++i) {
        const double x = i / 1024.0;
        // Samples 1–3 hold nothing, 4–7 hold sample 4, and 8–9 hold sample 8. For example, sample
        // 5 gives 0.5 × 5/1024 + 0.5 × 4/1024 = 4.5/1024.
        const double held = i >= 8 ? 8 / 1024.0 : i >= 4 ? 4 / 1024.0 : 0.0;
        EXPECT_EQ(channels[0][size_t(i - 1)], float(0.5 * x + 0.5 * held)) << "sample " << i;
    }
}

TEST(Bitcrusher, MixZeroPassesTheInputWhileTheHoldRunsOn) {
    Bitcrusher crusher;
    crusher.SetParameter(Bitcrusher::RateReduction, 0.5f);
    crusher.SetParameter(Bitcrusher::Mix, 0.0f);
    Channels dry(6);
    dry[0] = {0.1f, -0.2f, 0.3f, 0.123456f, -0.5f, 0.75f};
    const std::vector<float> input = dry[0];
    ProcessWhole(crusher, dry);
    EXPECT_EQ(dry[0], input);

    // Sample 4 was taken during the dry block, sample 8 is taken now.
    crusher.SetParameter(Bitcrusher::Mix, 1.0f);
    Channels wet(2);
    wet[0] = {0.25f, 0.5f};
    ProcessWhole(crusher, wet);
    // This is overall sample 7, still holding sample 4's value: 0.123456 rounded onto the 2^-16
    // grid.
    EXPECT_EQ(wet[0][0], float(std::floor(0.123456f * 65536.0 + 0.5) / 65536.0));
    EXPECT_EQ(wet[0][1], 0.5f);
}

TEST(Bitcrusher, FullRateReductionNeverTakesASample) {
    Bitcrusher crusher;
    // With full rate reduction the phase never reaches 1, so the default mix outputs the initial
    // held value 0 in place of the 0.7 input.
    crusher.SetParameter(Bitcrusher::RateReduction, 1.0f);
    Channels channels(100, 0.7f);
    ProcessWhole(crusher, channels);
    EXPECT_EQ(channels[0], std::vector<float>(100, 0.0f));
    EXPECT_EQ(channels[1], std::vector<float>(100, 0.0f));
}

}  // namespace
