/*
 * Checks the Compressor effect through SetParameter, SetSampleRate and the shared processing
 * helpers. The behaviours covered are a look-ahead delay of 2 ms less one sample, a hard-knee gain
 * law, a detector that moves by fixed steps per sample during attack and release, and a SideChain
 * switch that selects which channel pair drives the detector. Parameters take normalised values;
 * the constants map round settings onto them, and the expected outputs follow from those settings
 * by hand. Comparisons are exact where the output is just delayed or scaled by a power of two, and
 * approximate where a gain is computed.
 */
#include "effects/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/random.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

// Parameter values for round settings, worked out from the curves by hand.
constexpr float kThresholdMinus12 = 2.0f / 3.0f;  // (x - 1) × 36 = -12 dB: level 0.25
// These levels double for every 6 dB exactly, so -12 dB is 0.25 and -36 dB is 2^-6, not the
// 10^(dB/20) values.
constexpr float kThresholdMinus36 = 0.0f;         // level 2^-6 = 0.015625
constexpr float kThreshold0 = 1.0f;               // level 1
constexpr float kRatio2 = 0.0f;                   // x² × 18 + 2
// From x² × 18 + 2: 18/9 + 2 = 4.
constexpr float kRatio4 = 1.0f / 3.0f;
constexpr float kRatio20 = 1.0f;
constexpr float kFastestAttack = 0.0f;  // 0.2 ms
constexpr float kPlus6 = 0.75f;         // (2x - 1) × 12 = +6 dB: factor 2
constexpr float kMinus6 = 0.25f;        // factor 0.5

// At 44,100 samples per second a 2 ms line holds 88 samples; the audio is
// read back 87 samples after it was written.
constexpr int32_t kLookAhead = 87;

class CompressorTest : public testing::Test {
protected:
    // Every test here counts samples at 44,100 per second, and kLookAhead assumes that rate.
    CompressorTest() { compressor.SetSampleRate(44100.0f); }

    GlobalsGuard globals;
    Compressor compressor;
};

TEST_F(CompressorTest, DefaultsOnlyDelay) {
    Channels channels(1000);
    randomSeed = 1;
    // The seed is fixed, so the noise, and with it any failure, is the same on each run.
    for (size_t i = 0; i < 1000; ++i) {
        channels[0][i] = float(Random());
        channels[1][i] = float(Random());
    }
    const Channels input = channels;
    // Uneven pieces, including a single sample, make the delay line's position carry across calls.
    ProcessInPieces(compressor, channels, {100, 37, 1, 250});
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < 1000; ++i) {
            const float expected = i < kLookAhead ? 0.0f : input.data[c][i - kLookAhead];
            ASSERT_EQ(channels[c][i], expected) << "channel " << c << " sample " << i;
        }
    }
}

TEST_F(CompressorTest, LookAheadIsTheLineLengthMinusOne) {
    const struct {
        float rate;
        int32_t delay;  // 2 ms in samples, minus one
    } cases[] = {{44100.0f, 87}, {48000.0f, 95}, {22050.0f, 43}, {8000.0f, 15}};
    // 22,050 gives 44.1 samples for 2 ms; the test expects a delay of 43, one less than a
    // 44-sample line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Compressor fresh;
        fresh.SetSampleRate(c.rate);
        Channels channels(200);
        channels[0][0] = 0.5f;
        channels[1][0] = -0.5f;
        ProcessWhole(fresh, channels);
        EXPECT_EQ(FirstAbove(channels[0], 0.0), c.delay);
        EXPECT_EQ(channels[0][size_t(c.delay)], 0.5f);
        EXPECT_EQ(channels[1][size_t(c.delay)], -0.5f);
    }
}

TEST_F(CompressorTest, NewSampleRateClearsTheLookAhead) {
    Channels first(10);
    first[0][0] = 0.5f;
    ProcessWhole(compressor, first);
    // Only 10 samples have passed, so the impulse is still inside the line when the rate changes;
    // it must never come out.
    compressor.SetSampleRate(48000.0f);
    Channels rest(200);
    ProcessWhole(compressor, rest);
    EXPECT_EQ(PeakIn(rest[0], 0, 200), 0.0);
}

TEST_F(CompressorTest, HardKneeGainLaw) {
    const struct {
        const char* name;
        float threshold, ratio, inputGain, outputGain;  // parameter values
        float level;                                    // constant input
        double expected;                                // steady output
    } cases[] = {
        {"-12 dB, 4:1, peak 0.65", kThresholdMinus12, kRatio4, 0.5f, 0.5f, 0.65f, 0.35},
        {"-12 dB, 4:1, negative peak", kThresholdMinus12, kRatio4, 0.5f, 0.5f, -0.65f, -0.35},
        {"-12 dB, 4:1, full scale", kThresholdMinus12, kRatio4, 0.5f, 0.5f, 1.0f, 0.25 + 0.75 / 4},
        {"-12 dB, 4:1, below the threshold", kThresholdMinus12, kRatio4, 0.5f, 0.5f, 0.2f, 0.2},
        {"-12 dB, 20:1, peak 0.65", kThresholdMinus12, kRatio20, 0.5f, 0.5f, 0.65f, 0.25 + 0.4 / 20},
        {"0 dB, 20:1, peak 2", kThreshold0, kRatio20, 0.5f, 0.5f, 2.0f, 1.0 + 1.0 / 20},
        {"-36 dB, 2:1, peak 0.5", kThresholdMinus36, kRatio2, 0.5f, 0.5f, 0.5f, 0.015625 + 0.484375 / 2},
        {"input +6 dB stays below 0 dB", kThreshold0, kRatio2, kPlus6, kMinus6, 0.4f, 0.4},
        {"input +6 dB crosses 0 dB", kThreshold0, kRatio2, kPlus6, kMinus6, 0.75f, 0.5 * (1.0 + 0.5 / 2)},
        {"output -6 dB alone", kThreshold0, kRatio2, 0.5f, kMinus6, 0.75f, 0.375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Compressor fresh;
        fresh.SetParameter(Compressor::Threshold, c.threshold);
        fresh.SetParameter(Compressor::Ratio, c.ratio);
        fresh.SetParameter(Compressor::InputGain, c.inputGain);
        fresh.SetParameter(Compressor::OutputGain, c.outputGain);
        fresh.SetParameter(Compressor::AttackTime, kFastestAttack);
        Channels channels(400, c.level);
        ProcessInPieces(fresh, channels, {128});
        // Checking only the last sample leaves time for the 87-sample look-ahead and the 0.2 ms
        // attack. For example, 0.65 at -12 dB and 4:1 gives 0.25 + 0.4/4 = 0.35.
        EXPECT_NEAR(channels[0][399], c.expected, 1e-5);
        EXPECT_NEAR(channels[1][399], c.expected, 1e-5);
    }
}

// With the threshold at -36 dB and 20:1, a detector level L above it gives
// the gain (T + (L - T) / 20) / L.
double GainAt(double level) {
    // 0.015625 is the -36 dB threshold, 2^-6.
    const double t = 0.015625;
    return level > t ? (t + (level - t) / 20.0) / level : 1.0;
}

TEST_F(CompressorTest, DetectorIsASlewLimiter) {
    compressor.SetParameter(Compressor::Threshold, kThresholdMinus36);
    compressor.SetParameter(Compressor::Ratio, kRatio20);
    // Channel 1 carries a faint tone whose gain shows the detector level;
    // channel 0 jumps to full scale at sample 100 and to 0.5 at sample 300.
    const int32_t n = 5400;
    Channels channels(n);
    // Channel 1 is constant, so the 87-sample delay of the audio doesn't show, and its gain at
    // each sample reflects the detector at that same sample.
    for (int32_t i = 0; i < n; ++i) {
        channels[1][size_t(i)] = 1e-4f;
        channels[0][size_t(i)] = i < 100 ? 0.0f : i < 300 ? 1.0f : 0.5f;
    }
    ProcessInPieces(compressor, channels, {64});

    // Attack time 1 ms: 1000 / 44100 / 1 = 0.022675738 per sample, so from
    // (almost) 0 the level needs 45 samples to reach 1, and stops there.
    const double attackStep = 0.022675738;
    for (int32_t i = 100; i < 300; ++i) {
        // The level starts from channel 1's own 1e-4, and the first attack step is already in
        // effect at sample 100.
        const double level = std::min(1e-4 + (i - 99) * attackStep, 1.0);
        ASSERT_NEAR(channels[1][size_t(i)] / 1e-4, GainAt(level), 2e-5 * GainAt(level)) << "sample " << i;
    }
    // After 44 steps the level is 0.9978 at sample 143; after 45 it would be 1.0205, so it is
    // clamped to 1 at 144. The gain therefore still falls at 143 and 144 and stays flat
    // afterwards.
    EXPECT_LT(channels[1][143], channels[1][142]);
    EXPECT_GT(channels[1][143], channels[1][144]);
    EXPECT_EQ(channels[1][144], channels[1][145]);

    // Release 200 ms (the default): down by 0.000113379 per sample, never below the peak.
    const double releaseStep = 1000.0 / 44100.0 / 200.0;
    for (int32_t i = 300; i < n; ++i) {
        const double level = std::max(1.0 - (i - 299) * releaseStep, 0.5);
        ASSERT_NEAR(channels[1][size_t(i)] / 1e-4, GainAt(level), 1e-3 * GainAt(level)) << "sample " << i;
    }
    // Falling from 1 to 0.5 takes about 4,410 samples, so the level stops near sample 4,709 and
    // the last 200 samples share one gain.
    EXPECT_EQ(channels[1][size_t(n - 1)], channels[1][size_t(n - 200)]);
}

TEST_F(CompressorTest, SideChainChoosesWhichChannelsTheDetectorHears) {
    const struct {
        bool sideChain;
        size_t loud;      // the channel that carries full scale
        bool compressed;  // whether the faint channel 1 is turned down
    } cases[] = {
        {false, 0, true}, {false, 2, false}, {false, 3, false}, {true, 0, false}, {true, 2, true}, {true, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side-chain " << c.sideChain << ", loud channel " << c.loud);
        Compressor fresh;
        fresh.SetParameter(Compressor::SideChain, c.sideChain ? 1.0f : 0.0f);
        fresh.SetParameter(Compressor::Threshold, kThresholdMinus12);
        fresh.SetParameter(Compressor::Ratio, kRatio4);
        fresh.SetParameter(Compressor::AttackTime, kFastestAttack);
        Channels channels(400, 0.1f);
        // The loud channel is written last, so it can overwrite channel 2 or 3.
        channels[2].assign(400, 0.0f);
        channels[3].assign(400, 0.0f);
        channels[c.loud].assign(400, 1.0f);
        const Channels input = channels;
        ProcessInPieces(fresh, channels, {100});
        // Full scale gives the gain (0.25 + 0.75 / 4) / 1.
        EXPECT_NEAR(channels[1][399], c.compressed ? 0.1 * 0.4375 : 0.1, 1e-6);
        // Channels 2 and 3 feed only the detector and come out untouched.
        EXPECT_EQ(channels[2], input.data[2]);
        EXPECT_EQ(channels[3], input.data[3]);
    }
}

TEST_F(CompressorTest, SilentSideChainPassesLoudAudioScaledOnlyByTheOutputGain) {
    // At 0.5 the side chain counts as on here. Channels 2 and 3 stay silent, so the detector hears
    // nothing, and even 4.0 is only scaled by the +6 dB output gain, exactly doubled.
    compressor.SetParameter(Compressor::SideChain, 0.5f);
    compressor.SetParameter(Compressor::Threshold, kThresholdMinus36);
    compressor.SetParameter(Compressor::OutputGain, kPlus6);
    Channels channels(300);
    for (size_t i = 0; i < 300; ++i) {
        channels[0][i] = 4.0f;
        channels[1][i] = i % 2 == 0 ? -3.0f : 3.0f;
    }
    const Channels input = channels;
    ProcessWhole(compressor, channels);
    // The check starts at kLookAhead, because the first samples come from the empty line.
    for (size_t i = kLookAhead; i < 300; ++i) {
        ASSERT_EQ(channels[0][i], 2.0f * input.data[0][i - kLookAhead]) << "sample " << i;
        ASSERT_EQ(channels[1][i], 2.0f * input.data[1][i - kLookAhead]) << "sample " << i;
    }
}

}  // namespace
