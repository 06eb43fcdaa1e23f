/*
 * Checks FmSynth from its stored parameters out to its rendered samples. Tests either play notes
 * through the shared Play helper or drive NoteOn, NoteOff and Process by hand, then measure the
 * output (Peak, Amplitude, ZeroCrossingFrequency) or inspect single voices through VoiceAt.
 * Expected values are derived in the test itself: the operator ratio and voice count formulas,
 * Bessel sidebands for modulation, and finally a scalar re-computation of one voice that must
 * match the synth bit for bit. Tests that set globalSampleRate or randomSeed do so only after the
 * fixture is built.
 */
#include "instruments/fm_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/curves.h"
#include "dsp/envelope.h"
#include "dsp/powers.h"
#include "dsp/random.h"
#include "dsp/sine.h"
#include "instrument_test_helpers.h"
#include "instruments/fm_voice.h"

namespace {

class FmSynthTest : public ::testing::Test {
protected:
    // Casts the synth's voice entry to FmVoice. The index is not checked, so it must lie within
    // the synth's voices.
    FmVoice& VoiceAt(int32_t index) { return static_cast<FmVoice&>(*synth->voices[size_t(index)]); }

    GlobalsGuard globals;
    // Declared after the guard, so the guard is constructed first and destroyed after the synth.
    std::unique_ptr<FmSynth> synth = std::make_unique<FmSynth>();
};

// (0.8 * 0.4)^2 * 0.75 sustain * sqrt(0.5) centre pan.
constexpr double kDefaultSustainAmplitude = 0.1024 * 0.75 * 0.70710678;

TEST_F(FmSynthTest, DefaultsReadBackAsDocumented) {
    // Normalized defaults in parameter index order. There are 24 entries, which the parameterCount
    // check below also requires.
    const float expected[FmSynth::ParamCount] = {
        0.0f, 0.0f, 0.5f,      0.0f,  0.0f,  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f,
        0.0f, 0.0f, 0.028284f, 0.75f, 0.01f, 0.8f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
    };
    for (int32_t i = 0; i < FmSynth::ParamCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(synth->GetParameter(i), expected[i], 1e-6);
    }
    EXPECT_EQ(synth->parameterCount, 24);
}

TEST_F(FmSynthTest, EveryParameterReadsBackWhatWasSet) {
    for (int32_t i = 0; i < FmSynth::ParamCount; ++i) {
        SCOPED_TRACE(i);
        // A fresh synth per index, so no earlier set can leak into the value read back.
        FmSynth fresh;
        // 0.4 lands on a whole voice count (1 + 6 voices) for index 18.
        fresh.SetParameter(i, 0.4f);
        EXPECT_NEAR(fresh.GetParameter(i), 0.4f, 2e-6);
    }
}

TEST_F(FmSynthTest, ParametersAreStoredInTheirUnits) {
    synth->SetParameter(FmSynth::Op1Attack, 1.0f);
    // Stored values are in the synth's own units. A normalized 1.0 becomes 5001 here and 0.5
    // becomes 1251 for the release.
    EXPECT_EQ(synth->op1Attack, 5001.0f);
    synth->SetParameter(FmSynth::Op2Release, 0.5f);
    EXPECT_EQ(synth->op2Release, 1251.0f);
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceCount, 0.5f);  // 7.5 goes to 8
    // Voice count is 1 plus the rounded 15 times value: 0.5 gives 1 + 8 = 9, and 1.0 gives 1 + 15
    // = 16.
    EXPECT_EQ(synth->voiceCount, 9);
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceCount, 1.0f);
    EXPECT_EQ(synth->voiceCount, 16);
    EXPECT_NEAR(synth->GetParameter(int32_t(FmSynth::Common) + Instrument::VoiceCount), 1.0f, 1e-6);
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VibratoFreq, 1.0f);
    EXPECT_EQ(synth->vibratoFreq, 77.0);
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::PitchOffset, 0.25f);
    EXPECT_EQ(synth->pitchOffset, 0.25f);
}

TEST_F(FmSynthTest, IndicesOutsideTheTableChangeNothingAndReadOp1Harmonics) {
    synth->SetParameter(FmSynth::Op1Harmonics, 0.125f);
    FmSynth defaults;
    // Indices 24 and 25 lie just past the table and -1 lies before it. Each must leave every
    // parameter at its default when set, and must read back the Op1Harmonics value (0.125) when
    // got.
    for (int32_t index : {24, 25, -1, 1000}) {
        SCOPED_TRACE(index);
        FmSynth untouched;
        untouched.SetParameter(index, 0.9f);
        for (int32_t i = 0; i < FmSynth::ParamCount; ++i) {
            EXPECT_EQ(untouched.GetParameter(i), defaults.GetParameter(i)) << i;
        }
        EXPECT_EQ(synth->GetParameter(index), 0.125f);
    }
}

TEST_F(FmSynthTest, DefaultNoteIsASineAtTheNoteFrequencyWithTheStatedEnvelope) {
    const int32_t releaseAt = 4410;
    const Stereo out = Play(*synth, {{0, true, 69}, {releaseAt, false, 69}}, releaseAt + 200);

    EXPECT_EQ(out.left[0], 0.0f);  // the attack starts from 0
    // Note 69 plays at 440 Hz. Frequency and peak are measured from sample 1000, after the
    // envelope has settled, up to the release.
    EXPECT_NEAR(ZeroCrossingFrequency(out.left, 1000, releaseAt), 440.0, 0.05);
    EXPECT_NEAR(Peak(out.left, 1000, releaseAt), kDefaultSustainAmplitude, kDefaultSustainAmplitude * 2e-3);
    // The attack (1 ms) is still climbing at 0.5 ms; the decay to 0.75 is over by 6 ms.
    EXPECT_LT(Peak(out.left, 15, 25), 0.6 * 0.1024 * 0.70710678);
    EXPECT_GT(Peak(out.left, 40, 80), 0.9 * 0.1024 * 0.70710678);
    // Centre pan: both sides get sqrt(0.5).
    EXPECT_EQ(FirstDifference(out.left, out.right), -1);
    // A 1.5 ms release is 67 samples; after it the voice adds nothing.
    EXPECT_GT(Peak(out.left, releaseAt, releaseAt + 30), 0.01);
    // The window starts 67 samples after the release, the first sample on which the voice must be
    // silent.
    EXPECT_EQ(Peak(out.left, releaseAt + 67, releaseAt + 200), 0.0);
    EXPECT_FALSE(VoiceAt(0).sounding);
}

TEST_F(FmSynthTest, VoiceEndsOnTheSampleItsReleaseFinishes) {
    synth->NoteOn(69, 100, 0);
    std::vector<float> c0(512), c1(512), c2(512), c3(512);
    float* channels[4] = {c0.data(), c1.data(), c2.data(), c3.data()};
    // The same four buffers are passed as both input and output.
    synth->Process(0.0, channels, channels, 500);
    // Setting the release while the note is held changes only later notes.
    synth->SetParameter(FmSynth::Op2Release, 1.0f);
    synth->NoteOff(69, 0);
    // 66 release samples keep the voice sounding and the 67th ends it. The default 1.5 ms release
    // still applies, since the held note ignores the new release value.
    synth->Process(0.0, channels, channels, 66);
    EXPECT_TRUE(VoiceAt(0).sounding);
    synth->Process(0.0, channels, channels, 1);
    EXPECT_FALSE(VoiceAt(0).sounding);
}

TEST_F(FmSynthTest, NoteOffReleasesBothOperatorsFromTheLevelReached) {
    Play(*synth, {{0, true, 69}, {10, false, 69}}, 11);
    // Both attacks are 1 ms: ten steps of 1000 / 44100 ms reach 0.2268.
    EXPECT_EQ(VoiceAt(0).op1Env.state, EnvelopeState::Release);
    EXPECT_EQ(VoiceAt(0).op2Env.state, EnvelopeState::Release);
    // A 1 ms attack is 44.1 samples, so after 10 samples the level is 10 / 44.1.
    EXPECT_NEAR(VoiceAt(0).op1Env.releaseLevel, 10.0 / 44.1, 1e-5);
    EXPECT_NEAR(VoiceAt(0).op2Env.releaseLevel, 10.0 / 44.1, 1e-5);
}

TEST(FmVoiceRatio, WholeCoarseStepsPlusACubicFineCurve) {
    struct Case {
        double coarse, fine, ratio;
    } cases[] = {
        {0.0, 0.5, 1.0},     {1.0, 0.5, 33.0},    {0.0, 0.0, 1e-24},  {0.0, 1.0, 2.0},
        {0.5, 0.75, 17.125}, {0.5, 0.25, 16.875}, {0.0303, 0.5, 1.0}, {0.0304, 0.5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coarse " << c.coarse << " fine " << c.fine);
        EXPECT_DOUBLE_EQ(FmVoice::OperatorRatio(c.coarse, c.fine), c.ratio);
    }
}

TEST_F(FmSynthTest, CarrierRatioSetsThePitch) {
    // At 44000 Hz every frequency below fits a whole number of times into
    // the 8800-sample window, so the DFT has no leakage.
    globalSampleRate = 44000.0;
    struct Case {
        float coarse, fine;
        double hz;
    } cases[] = {
        {0.0f, 0.5f, 440.0}, {0.05f, 0.5f, 880.0}, {1.0f, 0.5f, 14520.0}, {0.0f, 1.0f, 880.0}, {0.0f, 0.75f, 495.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coarse " << c.coarse << " fine " << c.fine);
        FmSynth fm;
        fm.SetParameter(FmSynth::Op2Coarse, c.coarse);
        fm.SetParameter(FmSynth::Op2Fine, c.fine);
        const Stereo out = Play(fm, {{0, true, 69}}, 9800);
        EXPECT_NEAR(Amplitude(out.left, 1000, 9800, c.hz), kDefaultSustainAmplitude, kDefaultSustainAmplitude * 0.01);
        // Once the carrier is moved, nothing may remain at the note's own 440 Hz.
        if (c.hz != 440.0) {
            EXPECT_LT(Amplitude(out.left, 1000, 9800, 440.0), 1e-4);
        }
    }
}

TEST_F(FmSynthTest, RatioZeroLeavesTheCarrierAlmostSilent) {
    synth->SetParameter(FmSynth::Op2Fine, 0.0f);
    const Stereo out = Play(*synth, {{0, true, 69}}, 2000);
    // The phase stays within one hertz-sample of 0: sin of at most 1.4e-4 rad.
    EXPECT_LT(Peak(out.left, 0, 2000), 2e-5);
}

TEST_F(FmSynthTest, OddHarmonicsFollowTheSquareWaveSeries) {
    globalSampleRate = 44000.0;  // 440 Hz: exactly 100 samples per period
    const Stereo plain = Play(*synth, {{0, true, 69}}, 3000);
    FmSynth squareSynth;
    squareSynth.SetParameter(FmSynth::Op2Harmonics, 1.0f);
    const Stereo square = Play(squareSynth, {{0, true, 69}}, 3000);

    // Full harmonics add the third and fifth partials at 1/3 and 1/5 of the fundamental, while the
    // fundamental keeps the plain sustain amplitude.
    const double fundamental = Amplitude(square.left, 1000, 3000, 440.0);
    EXPECT_NEAR(fundamental, kDefaultSustainAmplitude, kDefaultSustainAmplitude * 1e-3);
    EXPECT_NEAR(Amplitude(square.left, 1000, 3000, 1320.0) / fundamental, 1.0 / 3.0, 1e-3);
    EXPECT_NEAR(Amplitude(square.left, 1000, 3000, 2200.0) / fundamental, 1.0 / 5.0, 1e-3);
    EXPECT_LT(Amplitude(square.left, 1000, 3000, 880.0) / fundamental, 1e-4);
    EXPECT_LT(Amplitude(plain.left, 1000, 3000, 1320.0) / fundamental, 1e-4);
}

TEST_F(FmSynthTest, ModulationDepthGivesBesselSidebands) {
    globalSampleRate = 44000.0;
    synth->SetParameter(FmSynth::ModDepth, 0.3f);
    const Stereo out = Play(*synth, {{0, true, 69}}, 3000);
    // Operator 1 (ratio 1, sustain 1) modulates with index 0.3^2 * 13.25
    // rad: sin(t + b sin t) = sum of J_n(b) sin((1 + n) t).
    const double b = double(float(0.09)) * 13.25;
    // Negative-order sidebands fold back with a sign. Using J_-n = (-1)^n J_n and sin(-x) = -sin
    // x, the n = -2 term lands on 440 Hz as -J2, n = -3 on 880 Hz as +J3, and n = -4 on 1320 Hz as
    // -J4.
    const double first = std::cyl_bessel_j(0.0, b) - std::cyl_bessel_j(2.0, b);
    const double second = std::cyl_bessel_j(1.0, b) + std::cyl_bessel_j(3.0, b);
    const double third = std::cyl_bessel_j(2.0, b) - std::cyl_bessel_j(4.0, b);
    const double a1 = Amplitude(out.left, 1000, 3000, 440.0);
    EXPECT_NEAR(a1, kDefaultSustainAmplitude * std::fabs(first), kDefaultSustainAmplitude * 1e-3);
    EXPECT_NEAR(Amplitude(out.left, 1000, 3000, 880.0) / a1, std::fabs(second / first), 2e-3);
    EXPECT_NEAR(Amplitude(out.left, 1000, 3000, 1320.0) / a1, std::fabs(third / first), 2e-3);
}

TEST_F(FmSynthTest, UnisonVoicesGetTheirDetuneAndPan) {
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceCount, 2.0f / 15.0f);  // 3 voices
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceDetune, 0.2f);
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceSpread, 1.0f);
    Play(*synth, {{0, true, 60}}, 1);
    // Three voices with detune 0.2 are spread evenly from 0.2 down to 0, and a spread of 1 pans
    // them from 1 down to 0.
    const float detunes[] = {0.2f, 0.1f, 0.0f};
    const float pans[] = {1.0f, 0.5f, 0.0f};
    for (int32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(VoiceAt(v).sounding);
        EXPECT_EQ(VoiceAt(v).note, 60);
        EXPECT_FLOAT_EQ(VoiceAt(v).detune, detunes[v]);
        EXPECT_FLOAT_EQ(VoiceAt(v).pan, pans[v]);
    }
    // Only voiceCount voices start, so the fourth stays silent.
    EXPECT_FALSE(VoiceAt(3).sounding);
}

TEST_F(FmSynthTest, PanOfZeroIsHardLeft) {
    synth->SetParameter(int32_t(FmSynth::Common) + Instrument::VoiceSpread, 1.0f);  // a single voice sits at 1 - spread
    const Stereo out = Play(*synth, {{0, true, 69}}, 1000);
    EXPECT_EQ(Peak(out.right, 0, 1000), 0.0);
    // At pan 0 the left gain is sqrt(1 - 0) = 1, so the peak is the sustain level without the
    // sqrt(0.5) centre factor.
    EXPECT_NEAR(Peak(out.left, 500, 1000), 0.1024 * 0.75, 0.1024 * 0.75 * 2e-3);
}

TEST_F(FmSynthTest, EachNoteStartDrawsOneNoiseValueForItsStartPhase) {
    VoiceAt(0).NoteOn(69, 100, 0.0f, 0.5f);
    EXPECT_EQ(randomSeed, 22695477);
    // Both operators take the same start phase, so one draw serves them both.
    EXPECT_EQ(VoiceAt(0).op1Phase, 222 * double(0.003921569f));
    EXPECT_EQ(VoiceAt(0).op2Phase, 222 * double(0.003921569f));
}

// One voice computed step by step from the written formulas, with every
// parameter away from its default.
TEST_F(FmSynthTest, OneVoiceMatchesTheFormulasBitForBit) {
    // Every parameter is moved off its default. The reference below reads its values straight from
    // this table.
    const float x[FmSynth::ParamCount] = {0.3f,  0.1f, 0.6f,  0.4f,  0.35f, 0.05f, 0.1f,  0.6f,
                                          0.08f, 0.7f, 0.04f, 0.45f, 0.3f,  0.03f, 0.07f, 0.8f,
                                          0.05f, 0.9f, 0.0f,  0.3f,  0.8f,  0.5f,  0.4f,  0.25f};
    for (int32_t i = 0; i < FmSynth::ParamCount; ++i) synth->SetParameter(i, x[i]);
    const int32_t releaseAt = 2000, length = 3000;
    // Reset before both the synth's render and the reference, so their single start-phase draws
    // return the same value.
    randomSeed = 1;
    const Stereo out = Play(*synth, {{0, true, 62}, {releaseAt, false, 62}}, length, 64);

    randomSeed = 1;
    const double pi = 3.141592, sr = 44100.0;
    Envelope env1, env2;
    // Operator envelopes built from x[5..8] and x[13..16].
    env1.Start(ParamToEnvTime(0.05f), ParamToEnvTime(0.1f), 0.6f, ParamToEnvTime(0.08f));
    env2.Start(ParamToEnvTime(0.03f), ParamToEnvTime(0.07f), 0.8f, ParamToEnvTime(0.05f));
    const double start = Random();
    double phase1 = start, phase2 = start, out1 = 0.0, out2 = 0.0, vibrato = 0.0;
    const double vibratoStep = ParamToVibratoFreq(0.5f) / sr;
    const double f1 = double(0.4f) * double(0.4f) * 0.5 + 1e-24;
    const double f2 = double(0.3f) * double(0.3f) * 0.5 + 1e-24;
    const float depth = float(double(0.35f) * double(0.35f) + double(1e-20f));
    const float gain = float((double(0.9f) * double(0.4f)) * (double(0.9f) * double(0.4f)));
    // With one voice its unison position is 0, so spread 0.8 gives a pan of 0.5 - 0.6 * 0.5 = 0.2.
    const float pan = float(0.5 + (2.0 * double(0.8f) - 1.0) * -0.5);  // one voice: t = 0
    const float left = float(std::sqrt(1.0 - pan)), right = float(std::sqrt(double(pan)));
    // Note 62 plus pitch offset 0.25 times 24 semitones gives 68.
    const double base = 62.0 + double(0.25f) * 24.0;
    const double c1 = (double(0.6f) - 0.5) * 2.0, c2 = (double(0.45f) - 0.5) * 2.0;
    // Operator ratios follow the same formula that the FmVoiceRatio test checks.
    const double q1 = 3.0 + 1.0 + c1 * c1 * c1 + 1e-24;  // floor(0.1 * 32.99) = 3
    const double q2 = 1.0 + 1.0 + c2 * c2 * c2 + 1e-24;  // floor(0.04 * 32.99) = 1
    auto odd = [](double a) { return Sin(5.0 * a) * 0.2 + Sin(3.0 * a) * 0.3333333333333333; };

    std::vector<float> expectLeft(length, 0.0f), expectRight(length, 0.0f);
    for (int32_t i = 0; i < length; ++i) {
        if (i == releaseAt) {
            env1.Release();
            env2.Release();
        }
        // Operator 1 feeds back its own previous output. The phase is kept in hertz-samples and
        // turned into radians here.
        const double a1 = f1 * out1 + 1e-24 + phase1 / sr * 2.0 * pi;
        out1 = env1.Value() * (double(0.3f) * odd(a1) + Sin(a1) + 1e-24) * 13.25;
        // The carrier's own feedback is scaled by 13.25, like operator 1's output. It is then
        // phase-modulated by operator 1's output, which already carries that factor.
        const double a2 = 13.25 * f2 * out2 + 1e-24 + phase2 / sr * 2.0 * pi + double(depth) * out1;
        out2 = env2.Value() * (double(0.7f) * odd(a2) + Sin(a2) + 1e-24);
        const double s = out2 * gain;
        expectLeft[size_t(i)] = float(0.0f + s * left);  // added to a cleared channel
        expectRight[size_t(i)] = float(0.0f + s * right);
        env2.Advance();
        // The voice ends when the carrier's envelope finishes, so the remaining samples stay zero.
        if (env2.IsFinished()) break;
        // The frequency for the next sample is computed after this sample's output, so sample 0
        // uses only the start phase.
        const double f = 440.0 * Exp2((base + Sin(vibrato) * double(0.4f) - 69.0) * 0.08333333333333333);
        phase1 += q1 * f;
        phase2 += q2 * f;
        vibrato += vibratoStep;
        env1.Advance();
    }
    // Guards against a reference that is silent, or that never ends, making the bit comparison
    // meaningless.
    EXPECT_GT(Peak(expectLeft, 0, releaseAt), 0.05);
    EXPECT_EQ(Peak(expectLeft, length - 100, length), 0.0);  // ended inside the window
    EXPECT_EQ(FirstDifference(out.left, expectLeft), -1);
    EXPECT_EQ(FirstDifference(out.right, expectRight), -1);
}

}  // namespace
