/*
 * Checks the curves between normalised 0–1 parameters and real units: envelope times, frequencies,
 * vibrato rate, voice count, bipolar ranges and integer steps. It also checks saturating rounding
 * and note-to-frequency conversion. Several inverses take the reciprocal of the range rather than
 * the range itself.
 */
#include "dsp/curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FloatCase {
    const char* name;
    float actual;
    double expected;
    double tolerance;
};

TEST(Curves, ForwardAndInverseValues) {
    // The values fit t = 1 + 5000·x² ms, so 1.5 ms gives sqrt(0.5/5000) = 0.01. Frequency fits 20
    // + 19980·x², so 1000 Hz gives sqrt(980/19980) ≈ 0.2215. BipolarToParam and StepToParam take
    // 1/range, for example 0.0625 = 1/16, so step 3 gives 0.1875.
    const FloatCase cases[] = {
        {"ParamToEnvTime(0)", ParamToEnvTime(0.0f), 1.0, 0.0},
        {"ParamToEnvTime(1)", ParamToEnvTime(1.0f), 5001.0, 0.0},
        {"EnvTimeToParam(1)", EnvTimeToParam(1.0f), 0.0, 0.0},
        {"EnvTimeToParam(5)", EnvTimeToParam(5.0f), 0.0282843, 1e-6},
        {"EnvTimeToParam(1.5)", EnvTimeToParam(1.5f), 0.01, 1e-7},
        {"ParamToFrequency(0)", ParamToFrequency(0.0f), 20.0, 0.0},
        {"ParamToFrequency(1)", ParamToFrequency(1.0f), 20000.0, 0.0},
        {"FrequencyToParam(20)", FrequencyToParam(20.0f), 0.0, 0.0},
        {"FrequencyToParam(1000)", FrequencyToParam(1000.0f), 0.2214702, 1e-7},
        {"FrequencyToParam(20000)", FrequencyToParam(20000.0f), 1.0, 1e-7},
        {"VibratoFreqToParam(7)", VibratoFreqToParam(7.0), 0.0, 0.0},
        {"VibratoFreqToParam(77)", VibratoFreqToParam(77.0), 1.0, 1e-7},
        {"VoiceCountToParam(1)", VoiceCountToParam(1), 0.0, 0.0},
        {"VoiceCountToParam(16)", VoiceCountToParam(16), 1.0, 1e-6},
        {"ParamToBipolar(0.5, 24)", ParamToBipolar(0.5f, 24.0f), 0.0, 0.0},
        {"ParamToBipolar(1, 36)", ParamToBipolar(1.0f, 36.0f), 36.0, 0.0},
        {"ParamToBipolar(0, 12)", ParamToBipolar(0.0f, 12.0f), -12.0, 0.0},
        {"BipolarToParam(0, 24)", BipolarToParam(0.0f, 0.041666668f), 0.5, 0.0},
        {"BipolarToParam(36, 36)", BipolarToParam(36.0f, 0.027777778f), 1.0, 1e-7},
        {"StepToParam(3, 16)", StepToParam(3, 0.0625f), 0.1875, 0.0},
        {"StepToParam(2, 3)", StepToParam(2, 0.33333334f), 0.6666667, 1e-7},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.actual, c.expected, c.tolerance);
    }
}

// The values fit 70·(x² + 0.1): 0 gives 7 and 1 gives 77.
TEST(Curves, VibratoRate) {
    EXPECT_DOUBLE_EQ(ParamToVibratoFreq(0.0f), 7.0);
    EXPECT_DOUBLE_EQ(ParamToVibratoFreq(1.0f), 77.0);
    // 7 * (1/70) - 0.1 lands a hair below zero: the guard returns 0.
    EXPECT_EQ(VibratoFreqToParam(ParamToVibratoFreq(0.0f)), 0.0f);
    // Rates below 7 fall under the guard and return 0 rather than NaN.
    EXPECT_EQ(VibratoFreqToParam(3.0), 0.0f);
}

TEST(Curves, WholeStepsRoundTiesToEven) {
    struct Case {
        float x;
        int32_t steps;
        int32_t expected;
    };
    // x·steps is rounded with ties to even: 0.25·2 = 0.5 → 0, 0.75·2 = 1.5 → 2, 0.09375·16 = 1.5 →
    // 2 and 0.03125·16 = 0.5 → 0.
    const Case cases[] = {
        {0.25f, 2, 0}, {0.75f, 2, 2},     {0.5f, 3, 2},      {0.1f, 3, 0},     {1.0f, 3, 3},
        {0.5f, 16, 8}, {0.03125f, 16, 0}, {0.09375f, 16, 2}, {1.0f, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", steps " << c.steps);
        EXPECT_EQ(ParamToStep(c.x, c.steps), c.expected);
    }
}

TEST(Curves, VoiceCount) {
    // The count is 1 + round(15·x), with ties to even.
    EXPECT_EQ(ParamToVoiceCount(0.0f), 1);
    EXPECT_EQ(ParamToVoiceCount(0.5f), 9);  // 7.5 goes to 8
    EXPECT_EQ(ParamToVoiceCount(1.0f), 16);
    EXPECT_EQ(ParamToVoiceCount(0.1f), 3);  // 1.5 goes to 2
}

TEST(Curves, OutOfRangeValuesDoNotOverflow) {
    // Out-of-range parameter values saturate instead of overflowing int32.
    EXPECT_EQ(ParamToStep(1e30f, 16), INT32_MIN);
    EXPECT_EQ(ParamToStep(std::nanf(""), 2), INT32_MIN);
    EXPECT_EQ(RoundToInt(2147483647.0), 2147483647);
    EXPECT_EQ(RoundToInt(-2147483648.0), INT32_MIN);
}

TEST(Curves, NoteToFrequency) {
    // Equal temperament with note 69 at 440 Hz and 12 notes per octave. Fractional notes bend by
    // fractions of a semitone.
    EXPECT_EQ(NoteToFrequency(69), 440.0);
    EXPECT_EQ(NoteToFrequency(81), 880.0);
    EXPECT_EQ(NoteToFrequency(57), 220.0);
    EXPECT_NEAR(NoteToFrequency(60), 261.6255653, 1e-6);
    EXPECT_NEAR(NoteToFrequency(69.5), 440.0 * std::pow(2.0, 1.0 / 24.0), 1e-9);
}

}  // namespace
