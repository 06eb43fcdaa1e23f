/*
 * Tests the Distortion effect by setting its five parameters, running a buffer through it with
 * ProcessWhole and comparing the output samples with expected values. A table of cases covers
 * clipping, folding, the three shape settings, the drive gain and the dry/wet mix. Further tests
 * check that the drive gain is stored as a float while the arithmetic is done in double, that mix
 * 0 gives exactly the input over the threshold, and that a zero threshold of either sign gives
 * silence.
 */
#include "effects/distortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/effects/effect_test_helpers.h"

namespace {

// One table row: the five parameter values, the single value that fills every sample, and the
// output expected for each sample of channels 0 and 1.
struct ShapeCase {
    const char* name;
    float drive, threshold, fold, mix, shape;  // parameter values
    float input;
    double expected;
};

// Expected values worked out by hand from the shaping rules; the tolerance
// covers the 32-bit constants and the rounding of the output.
const ShapeCase kShapeCases[] = {
    {"defaults pass a small input", 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5},
    {"defaults clip above", 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, 2.0f, 0.8},
    {"defaults clip below", 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, -3.0f, -0.8},
    {"fold mirrors the overshoot", 0.2f, 1.0f, 0.3f, 1.0f, 0.0f, 1.5f, 0.85},
    {"fold lands beyond the far edge", 0.2f, 1.0f, 0.3f, 1.0f, 0.0f, -10.0f, 1.0},
    {"full fold above", 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, 1.5f, 0.5},
    {"full fold below", 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, -1.25f, -0.75},
    {"fold leaves the window alone", 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, 0.9f, 0.9},
    {"negative fold is a plain clip", 0.2f, 1.0f, -0.5f, 1.0f, 0.0f, 1.5f, 1.0},
    {"boosted", 0.2f, 1.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.785398},
    {"boosted clips at +1", 0.2f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0},
    {"boosted clips at -1", 0.2f, 1.0f, 0.0f, 1.0f, 0.5f, -1.0f, -1.0},
    {"boosted ignores fold", 0.2f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.392699},
    {"cubic keeps the sign", 0.2f, 1.0f, 0.0f, 1.0f, 1.0f, -0.5f, -0.125},
    {"cubic clips", 0.2f, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 1.0},
    {"cubic works on input / threshold", 0.2f, 0.5f, 0.0f, 1.0f, 1.0f, 0.25f, 0.0625},
    {"drive 0 is a gain of 0.8", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.4},
    {"drive 0.1 is a gain of 0.9", 0.1f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.45},
    {"drive 0.3 is a gain of 2.25", 0.3f, 1.0f, 0.0f, 1.0f, 0.0f, 0.2f, 0.45},
    {"drive 0.5 is a gain of 12.25", 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.04f, 0.49},
    {"drive 1 is a gain of 81", 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0.81},
    {"the dry part is input / threshold", 0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5 * 0.5 + 0.5 * 2.0},
    {"mix 0 doubles at threshold 0.5", 0.2f, 0.5f, 0.0f, 0.0f, 0.0f, 0.3f, 0.6},
};

TEST(Distortion, ShapesFoldAndDriveOnBothChannels) {
    for (const ShapeCase& c : kShapeCases) {
        // Puts the case name into any failure message, so a failing row can be told apart inside
        // the single loop.
        SCOPED_TRACE(c.name);
        // A fresh device for each case, so settings and filter state from the previous row cannot
        // leak into this one.
        Distortion distortion;
        distortion.SetParameter(Distortion::Drive, c.drive);
        distortion.SetParameter(Distortion::Threshold, c.threshold);
        distortion.SetParameter(Distortion::Fold, c.fold);
        distortion.SetParameter(Distortion::Mix, c.mix);
        distortion.SetParameter(Distortion::Shape, c.shape);
        // Three samples, all four channels filled with the input value; only channels 0 and 1 are
        // checked below.
        Channels channels(3, c.input);
        ProcessWhole(distortion, channels);
        for (size_t ch = 0; ch < 2; ++ch) {
            for (float y : channels[ch]) EXPECT_NEAR(y, c.expected, 1e-6) << "channel " << ch;
        }
    }
}

TEST(Distortion, DriveGainIsRoundedToFloatAndTheArithmeticIsDouble) {
    // drive 0.3: g = ((0.3 - 0.2) * 5)^2 * 5 + 1 in double, with 0.2 and 0.3
    // as 32-bit floats, then stored as a float. With threshold 1 and mix 1
    // the output is exactly g * input, rounded once.
    const double t = (double(0.3f) - double(0.2f)) * 5.0;
    const double exact = t * t * 5.0 + 1.0;
    const float g = float(exact);
    std::vector<float> inputs;
    // Counts inputs where multiplying by the exact double gain rounds to a different float than
    // multiplying by the float gain; the assertion below needs more than 10, so the sweep can
    // really tell the two gains apart.
    int32_t telling = 0;  // inputs where an unrounded gain would show
    for (int32_t i = -400; i <= 400; ++i) {
        // 801 inputs from -0.44 to 0.44 in steps of 0.0011, with zero among them.
        const float x = float(i * 0.0011);
        inputs.push_back(x);
        if (float(exact * x) != float(double(g) * x)) ++telling;
    }
    ASSERT_GT(telling, 10);

    Distortion distortion;
    distortion.SetParameter(Distortion::Drive, 0.3f);
    distortion.SetParameter(Distortion::Threshold, 1.0f);
    Channels channels(int32_t(inputs.size()));
    channels[0] = inputs;
    ProcessWhole(distortion, channels);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Exact equality rather than a tolerance: one rounding of double(g) * x is the only
        // behaviour accepted.
        ASSERT_EQ(channels[0][i], float(double(g) * inputs[i])) << "input " << inputs[i];
    }
}

TEST(Distortion, MixZeroReturnsTheInputOverTheThresholdExactly) {
    Distortion distortion;
    distortion.SetParameter(Distortion::Threshold, 0.5f);
    distortion.SetParameter(Distortion::Mix, 0.0f);
    // Threshold 0.5 means dividing by a power of two, which is exact for these values, so
    // EXPECT_EQ can be used even for the tiny 1e-30 and for zero.
    const std::vector<float> inputs = {0.3f, -0.7f, 1.9f, 1e-30f, 0.0f};
    Channels channels(int32_t(inputs.size()));
    channels[0] = inputs;
    channels[1] = inputs;
    ProcessWhole(distortion, channels);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        EXPECT_EQ(channels[0][i], 2.0f * inputs[i]);
        EXPECT_EQ(channels[1][i], 2.0f * inputs[i]);
    }
}

TEST(Distortion, ZeroThresholdSilencesInsteadOfDividingByZero) {
    // Both signed zeros are tried, with every mix and the largest drive, so no path can divide by
    // the threshold.
    const float thresholds[] = {0.0f, -0.0f};
    const float mixes[] = {1.0f, 0.5f, 0.0f};
    const std::vector<float> inputs = {0.0f, 0.5f, -2.0f, 1e-30f};
    for (float threshold : thresholds) {
        for (float mix : mixes) {
            SCOPED_TRACE(testing::Message() << "threshold " << threshold << " mix " << mix);
            Distortion distortion;
            distortion.SetParameter(Distortion::Threshold, threshold);
            distortion.SetParameter(Distortion::Mix, mix);
            distortion.SetParameter(Distortion::Drive, 1.0f);
            Channels channels(int32_t(inputs.size()));
            channels[0] = inputs;
            channels[1] = inputs;
            ProcessWhole(distortion, channels);
            for (size_t i = 0; i < inputs.size(); ++i) {
                // EXPECT_EQ against 0.0f also accepts -0.0f, because the two compare equal.
                EXPECT_EQ(channels[0][i], 0.0f) << "input " << inputs[i];
                EXPECT_EQ(channels[1][i], 0.0f) << "input " << inputs[i];
            }
        }
    }
}

}  // namespace
