/*
 * Tests SubtractiveSynth at three levels. The first is how parameters are stored and read back.
 * The second measures each part alone: the sinc-pulse oscillator and its wrap, noise, the four
 * filter types, and the envelopes moving cutoff and pitch. The third compares whole-voice renders
 * bit for bit with the formulas written out by hand. Most measurements run at 44000 Hz, where the
 * test notes last a whole number of samples per period. randomSeed is reset before building a
 * synth because each voice draws its start phases from the shared sequence during construction.
 */
#include "instruments/subtractive_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/curves.h"
#include "dsp/envelope.h"
#include "dsp/powers.h"
#include "dsp/random.h"
#include "dsp/sine.h"
#include "dsp/sv_filter.h"
#include "instrument_test_helpers.h"
#include "instruments/sinc_oscillator.h"
#include "instruments/subtractive_voice.h"

namespace {

using P = SubtractiveSynth::Param;

class SubtractiveSynthTest : public ::testing::Test {
protected:
    // Voices are held as base pointers; the cast assumes that every voice of a SubtractiveSynth is
    // a SubtractiveVoice.
    static SubtractiveVoice& VoiceOf(SubtractiveSynth& synth, int32_t index) {
        return static_cast<SubtractiveVoice&>(*synth.voices[size_t(index)]);
    }

    // Resets the sample rate and seed around each test, since several tests change them.
    GlobalsGuard globals;
};

TEST_F(SubtractiveSynthTest, DefaultsReadBackAsDocumented) {
    SubtractiveSynth synth;
    // Forty values, indexed by parameter number, ten to a row.
    const float expected[SubtractiveSynth::ParamCount] = {
        0.0f, 0.5f,      1.0f, 0.0f,  0.0f, 0.0f,      0.5f,      0.0f,    0.0f,  0.0f,  // oscillators 1 and 2
        0.0f, 0.5f,      0.0f, 0.0f,  0.0f, 0.0f,      0.0f,      0.9995f, 0.0f,  0.5f,
        0.0f, 0.028284f, 0.5f, 0.01f, 0.0f, 0.028284f, 1.0f,      0.01f,   0.5f,  0.0f,  // envelopes, volume
        0.0f, 0.5f,      0.0f, 0.0f,  0.0f, 0.0f,      0.028284f, 0.5f,    0.01f, 0.5f,
    };
    for (int32_t i = 0; i < SubtractiveSynth::ParamCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(synth.GetParameter(i), expected[i], 1e-5);
    }
    EXPECT_EQ(synth.parameterCount, 40);
}

// Each parameter is set on a fresh synth, so an earlier set cannot affect the read-back.
TEST_F(SubtractiveSynthTest, EveryParameterReadsBackWhatWasSet) {
    for (int32_t i = 0; i < SubtractiveSynth::ParamCount; ++i) {
        SCOPED_TRACE(i);
        SubtractiveSynth fresh;
        fresh.SetParameter(i, 0.4f);
        // The filter type has four steps: 1.2 goes to 1.
        EXPECT_NEAR(fresh.GetParameter(i), i == P::FilterType ? 1.0f / 3.0f : 0.4f, 2e-6);
    }
}

// The fields hold converted units while GetParameter returns the 0..1 value. Widths and damping
// are stored as 1 - x. Cutoff runs from 20 Hz at 0 to 20000 Hz at 1. The pitch envelope amount
// runs from -36 to +36 semitones, with 0 at 0.5.
TEST_F(SubtractiveSynthTest, ParametersAreStoredInTheirUnits) {
    SubtractiveSynth synth;
    struct Case {
        int32_t index;
        float x;
        const float* field;
        float stored;
    } cases[] = {
        {P::Osc1Width, 0.3f, &synth.osc1Width, 0.7f},
        {P::Osc3Width, 1.0f, &synth.osc3Width, 0.0f},
        {P::FilterDamping, 0.25f, &synth.filterDamping, 0.75f},
        {P::Cutoff, 1.0f, &synth.cutoff, 20000.0f},
        {P::Cutoff, 0.0f, &synth.cutoff, 20.0f},
        {P::AmpRelease, 1.0f, &synth.ampRelease, 5001.0f},
        {P::PitchAttack, 0.5f, &synth.pitchAttack, 1251.0f},
        {P::PitchEnvAmount, 1.0f, &synth.pitchEnvAmount, 36.0f},
        {P::PitchEnvAmount, 0.0f, &synth.pitchEnvAmount, -36.0f},
        {P::PitchEnvAmount, 0.5f, &synth.pitchEnvAmount, 0.0f},
        {P::Volume, 0.3f, &synth.volume, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " x " << c.x);
        synth.SetParameter(c.index, c.x);
        EXPECT_FLOAT_EQ(*c.field, c.stored);
    }
    // The filter type is x * 3 rounded to the nearest step. For example, 0.25 gives 0.75, which
    // goes to 1, and 0.5 gives 1.5, which goes up to 2. GetParameter reads back type / 3.
    const std::pair<float, int32_t> types[] = {{0.1f, 0}, {0.5f, 2}, {1.0f, 3}, {0.25f, 1}, {0.6f, 2}};
    for (const auto& [x, type] : types) {
        SCOPED_TRACE(x);
        synth.SetParameter(P::FilterType, x);
        EXPECT_EQ(synth.filterType, type);
    }
    // The common parameters follow the forty synth ones. A voice count of 0.5 stores 9 voices,
    // matching the (voices - 1) / 15 setting that NoiseRender uses.
    synth.SetParameter(int32_t(P::Common) + Instrument::VoiceCount, 0.5f);
    EXPECT_EQ(synth.voiceCount, 9);
    synth.SetParameter(int32_t(P::Common) + Instrument::VibratoFreq, 1.0f);
    EXPECT_EQ(synth.vibratoFreq, 77.0);
}

// For each bad index, a fresh synth must still equal the defaults on all forty parameters. The
// shaped synth must read back its Osc1Shape of 0.625 through the bad index.
TEST_F(SubtractiveSynthTest, IndicesOutsideTheTableChangeNothingAndReadOsc1Shape) {
    SubtractiveSynth defaults;
    SubtractiveSynth shaped;
    shaped.SetParameter(P::Osc1Shape, 0.625f);
    for (int32_t index : {40, 41, -1}) {
        SCOPED_TRACE(index);
        SubtractiveSynth untouched;
        untouched.SetParameter(index, 0.9f);
        for (int32_t i = 0; i < SubtractiveSynth::ParamCount; ++i) {
            EXPECT_EQ(untouched.GetParameter(i), defaults.GetParameter(i)) << i;
        }
        EXPECT_EQ(shaped.GetParameter(index), 0.625f);
    }
}

// First draws 3 * VoicePoolSize values from seed 1. A synth built from seed 1 must end on the same
// seed, so construction takes exactly those draws: three per voice, in voice order, for osc1, osc2
// and osc3. Voice 255 is checked, so the pool holds at least 256 voices.
TEST_F(SubtractiveSynthTest, EachVoiceDrawsThreeStartPhasesInOrder) {
    std::vector<double> draws;
    for (int32_t i = 0; i < 3 * Instrument::VoicePoolSize; ++i) draws.push_back(Random());
    const int32_t seedAfter = randomSeed;
    randomSeed = 1;
    SubtractiveSynth synth;
    EXPECT_EQ(randomSeed, seedAfter);
    for (int32_t v : {0, 1, 255}) {
        SCOPED_TRACE(v);
        SubtractiveVoice& voice = VoiceOf(synth, v);
        EXPECT_EQ(voice.osc1.phase, 2.0 * 3.141592 * draws[size_t(3 * v)]);
        EXPECT_EQ(voice.osc2.phase, 2.0 * 3.141592 * draws[size_t(3 * v + 1)]);
        EXPECT_EQ(voice.osc3.phase, 2.0 * 3.141592 * draws[size_t(3 * v + 2)]);
        EXPECT_EQ(voice.osc1.integrator, 0.0);
    }
    EXPECT_EQ(draws[0], 222 * double(0.003921569f));
}

// An oscillator alone, measured at 44000 Hz where 440 Hz is exactly 100
// samples long, after the integrator has settled.
struct OscillatorCase {
    float shape, width;
};

// Runs a bare SincOscillator at note 69. The first settle samples, while the leaky integrator
// finds its level, are thrown away; the next length samples are kept.
std::vector<float> RunOscillator(OscillatorCase c, int32_t settle, int32_t length) {
    SincOscillator osc;
    std::vector<float> out;
    for (int32_t i = 0; i < settle + length; ++i) {
        const double y = osc.NextSample(c.shape, c.width, 69.0);
        if (i >= settle) out.push_back(float(y));
    }
    return out;
}

// Share of samples above the middle of the range: the duty cycle of a pulse.
double HighShare(const std::vector<float>& x) {
    // The threshold is halfway between the minimum and the maximum, so the share does not depend
    // on the pulse's offset or height.
    double lo = x[0], hi = x[0];
    for (float v : x) lo = std::min(lo, double(v)), hi = std::max(hi, double(v));
    int32_t high = 0;
    for (float v : x) high += v > (lo + hi) / 2;
    return double(high) / double(x.size());
}

// At 44000 Hz, 1000 samples hold exactly ten 440 Hz periods, so Amplitude is exact at each
// harmonic. Harmonics 2 and 3 at 1/2 and 1/3 of the fundamental are a sawtooth's series. 660 Hz
// lies between harmonics and should be empty.
TEST_F(SubtractiveSynthTest, SawtoothHasTheNoteFundamentalAHarmonicSeriesAndLittleDc) {
    globalSampleRate = 44000.0;
    const std::vector<float> saw = RunOscillator({0.0f, 0.5f}, 5000, 1000);
    const double a1 = Amplitude(saw, 0, 1000, 440.0);
    EXPECT_GT(a1, 0.2);
    EXPECT_NEAR(Amplitude(saw, 0, 1000, 880.0) / a1, 1.0 / 2.0, 0.02);
    EXPECT_NEAR(Amplitude(saw, 0, 1000, 1320.0) / a1, 1.0 / 3.0, 0.02);
    EXPECT_LT(Amplitude(saw, 0, 1000, 660.0) / a1, 1e-3);  // nothing between harmonics
    // Without the drift term the mean would sit near 5.
    EXPECT_LT(std::fabs(Mean(saw, 0, 1000)), 0.05 * (2.0 * Peak(saw, 0, 1000)));
}

TEST_F(SubtractiveSynthTest, PulseWidthSetsTheDutyCycle) {
    globalSampleRate = 44000.0;
    struct Case {
        float width;
        double high;
    } cases[] = {{0.5f, 0.5}, {0.25f, 0.75}, {0.75f, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<float> pulse = RunOscillator({1.0f, c.width}, 5000, 1000);
        EXPECT_NEAR(HighShare(pulse), c.high, 0.03);
        EXPECT_GT(Amplitude(pulse, 0, 1000, 440.0), 0.2);
    }
    // Equal halves: odd harmonics only, in the square wave's 1/n series.
    const std::vector<float> square = RunOscillator({1.0f, 0.5f}, 5000, 1000);
    const double a1 = Amplitude(square, 0, 1000, 440.0);
    EXPECT_LT(Amplitude(square, 0, 1000, 880.0) / a1, 0.05);  // the halves differ by a sample
    EXPECT_NEAR(Amplitude(square, 0, 1000, 1320.0) / a1, 1.0 / 3.0, 0.02);
    // The sawtooth ignores the width.
    EXPECT_EQ(FirstDifference(RunOscillator({0.0f, 0.2f}, 0, 500), RunOscillator({0.0f, 0.7f}, 0, 500)), -1);
}

// With its level at 0, osc1 must not run at all: its phase stays put for 100 samples while osc2's
// moves on. Once its level is raised, 10 samples advance its phase by exactly 10, since the phase
// counts in samples.
TEST_F(SubtractiveSynthTest, SilentOscillatorKeepsItsPhaseAndResumesFromIt) {
    SubtractiveSynth synth;
    synth.SetParameter(P::Osc1Level, 0.0f);
    synth.SetParameter(P::Osc2Level, 1.0f);
    SubtractiveVoice& voice = VoiceOf(synth, 0);
    const double phase1 = voice.osc1.phase, phase2 = voice.osc2.phase;
    std::vector<float> c0(256), c1(256), c2(256), c3(256);
    float* channels[4] = {c0.data(), c1.data(), c2.data(), c3.data()};
    synth.NoteOn(69, 100, 0);
    synth.Process(0.0, channels, channels, 100);
    EXPECT_EQ(voice.osc1.phase, phase1);
    EXPECT_NE(voice.osc2.phase, phase2);
    synth.SetParameter(P::Osc1Level, 1.0f);
    synth.Process(0.0, channels, channels, 10);
    EXPECT_NEAR(voice.osc1.phase, phase1 + 10.0, 1e-9);  // 440 Hz: no wrap in 10 samples
}

// Noise only, two unison voices panned hard apart so each side carries one.
Stereo NoiseRender(int32_t voices, int32_t seed) {
    SubtractiveSynth synth;
    synth.SetParameter(P::Osc1Level, 0.0f);
    synth.SetParameter(P::NoiseLevel, 1.0f);
    synth.SetParameter(int32_t(P::Common) + Instrument::VoiceCount, float(voices - 1) / 15.0f);
    synth.SetParameter(int32_t(P::Common) + Instrument::VoiceSpread, 1.0f);  // voice 0 right, the last voice left
    // The seed is set after construction, so the playback noise starts from seed whatever draws
    // the voices' start phases took.
    randomSeed = seed;
    return Play(synth, {{0, true, 69}}, 200);
}

TEST_F(SubtractiveSynthTest, NoiseTakesTheSharedSequenceInVoiceOrder) {
    const Stereo two = NoiseRender(2, 1);
    const int32_t seedAfterTwo = randomSeed;
    const Stereo first = NoiseRender(1, 1);
    const int32_t seedAfterOne = randomSeed;
    const Stereo second = NoiseRender(1, seedAfterOne);
    // Voice 0 renders its whole piece (draws 1..200) before voice 1 (201..400).
    EXPECT_EQ(FirstDifference(two.right, first.left), -1);
    EXPECT_EQ(FirstDifference(two.left, second.left), -1);
    // Both paths take 400 draws in all, so they end on the same seed.
    EXPECT_EQ(seedAfterTwo, randomSeed);
    EXPECT_GT(Peak(two.left, 0, 200), 0.01);
    // No noise level, no draws.
    SubtractiveSynth quiet;
    randomSeed = 1;
    Play(quiet, {{0, true, 69}}, 200);
    EXPECT_EQ(randomSeed, 1);
}

// Sawtooth at 110 Hz (400 samples at 44000 Hz) through each filter type:
// ratios of harmonics, filtered against the open default filter.
struct Harmonics {
    // Amplitudes at harmonics 1, 9, 10, 11 and 32 of 110 Hz.
    double h1, h9, h10, h11, h32;
};

// Note 45 is 110 Hz. The window 2000..10000 holds 8000 samples, exactly 20 periods of 400,
// measured after the attack has passed.
Harmonics RenderHarmonics(float filterTypeParam, double cutoffHz) {
    SubtractiveSynth synth;
    synth.SetParameter(P::FilterType, filterTypeParam);
    // The stored cutoff is 20 + 19980 x^2, so x = sqrt((hz - 20) / 19980). For example, 300 Hz
    // gives x of about 0.118.
    synth.SetParameter(P::Cutoff, std::sqrt(float(cutoffHz - 20.0) / 19980.0f));
    const Stereo out = Play(synth, {{0, true, 45}}, 10000);
    auto at = [&](double hz) { return Amplitude(out.left, 2000, 10000, hz); };
    return {at(110.0), at(990.0), at(1100.0), at(1210.0), at(3520.0)};
}

// The cutoff that puts the filter's centre on hz: the filter runs at twice
// the rate with a coefficient of 1.5 sin(pi f / 2 sr).
double CutoffForCentre(double hz) {
    // Sets 1.5 sin(pi c / 2 sr) equal to 2 sin(pi hz / 2 sr) and solves for c. For 1100 Hz this
    // gives a cutoff of about 1467 Hz.
    const double pi = 3.14159265358979323846, sr = 44000.0;
    return 2.0 * sr / pi * std::asin(4.0 / 3.0 * std::sin(pi * hz / (2.0 * sr)));
}

// Each filter is judged by its harmonic ratios divided by the open filter's, so the sawtooth's own
// 1/n falloff cancels out. The low-pass at 300 Hz must cut harmonic 32 (3520 Hz) more than a
// hundredfold, and the high-pass at 3000 Hz must cut the fundamental the same way. The band-pass
// centred on 1100 Hz must lift harmonic 10. The notch there must sink harmonic 10 to under a fifth
// of its neighbours.
TEST_F(SubtractiveSynthTest, EachFilterTypeAttenuatesWhereItShould) {
    globalSampleRate = 44000.0;
    const Harmonics open = RenderHarmonics(0.0f, 19980.0);
    EXPECT_NEAR(open.h10 / open.h1, 0.1, 0.01);  // a sawtooth, barely touched

    const Harmonics low = RenderHarmonics(0.0f, 300.0);
    EXPECT_LT((low.h32 / low.h1) / (open.h32 / open.h1), 0.01);
    const Harmonics high = RenderHarmonics(1.0f / 3.0f, 3000.0);
    EXPECT_LT((high.h1 / high.h32) / (open.h1 / open.h32), 0.01);
    const Harmonics band = RenderHarmonics(2.0f / 3.0f, CutoffForCentre(1100.0));
    EXPECT_GT((band.h10 / band.h1) / (open.h10 / open.h1), 4.0);
    EXPECT_GT((band.h10 / band.h32) / (open.h10 / open.h32), 2.0);
    const Harmonics notch = RenderHarmonics(1.0f, CutoffForCentre(1100.0));
    EXPECT_LT((notch.h10 / notch.h9) / (open.h10 / open.h9), 0.2);
    EXPECT_LT((notch.h10 / notch.h11) / (open.h10 / open.h11), 0.2);
}

// Cutoff 0.1 gives 20 + 19980 * 0.01 = 219.8 Hz. The amount x sets a depth of 19980 (2x - 1) Hz,
// so 1.0 adds up to 19980 Hz and 0.5 adds nothing. Sustain 1 holds the envelope at its peak.
TEST_F(SubtractiveSynthTest, FilterEnvelopeMovesTheCutoffWithinItsLimits) {
    globalSampleRate = 44000.0;
    const Harmonics open = RenderHarmonics(0.0f, 19980.0);
    struct Case {
        float amount;
        bool bright;
    } cases[] = {{1.0f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        SubtractiveSynth synth;
        synth.SetParameter(P::Cutoff, 0.1f);  // about 220 Hz
        synth.SetParameter(P::FilterEnvAmount, c.amount);
        synth.SetParameter(P::FilterSustain, 1.0f);
        const Stereo out = Play(synth, {{0, true, 45}}, 10000);
        const double ratio = Amplitude(out.left, 2000, 10000, 3520.0) / Amplitude(out.left, 2000, 10000, 110.0);
        if (c.bright) {
            // 219.8 + 19980 is above the 19980 Hz limit and is held there, so the ratio matches
            // the open filter to within 10%.
            EXPECT_NEAR(ratio, open.h32 / open.h1, 0.1 * open.h32 / open.h1);
        } else {
            EXPECT_LT(ratio, 0.01 * open.h32 / open.h1);
        }
    }
    // Fully downwards the cutoff stops at 0 Hz: the low-pass freezes at the
    // tiny level it reached in the first samples of the attack.
    SubtractiveSynth closed;
    closed.SetParameter(P::Cutoff, 0.1f);
    closed.SetParameter(P::FilterEnvAmount, 0.0f);
    closed.SetParameter(P::FilterSustain, 1.0f);
    // With amount 0 the depth is -19980 Hz. Once the envelope passes about 219.8 / 19980 = 0.011,
    // the cutoff drops below 0 and is held at 0.
    const Stereo out = Play(closed, {{0, true, 45}}, 3000);
    EXPECT_LT(Peak(out.left, 300, 3000), 1e-6);
}

// Renders a note on a synth with the given settings, its voices built from
// noise seed 1 so that every render starts from the same phases.
Stereo RenderFromSeedOne(std::initializer_list<std::pair<int32_t, float>> settings, int32_t length) {
    randomSeed = 1;
    SubtractiveSynth synth;
    for (const auto& [index, x] : settings) synth.SetParameter(index, x);
    return Play(synth, {{0, true, 45}}, length);
}

TEST_F(SubtractiveSynthTest, CutoffBeyondItsLimitsActsAsTheLimit) {
    // 20000 Hz is held at 19980 Hz, the default.
    const Stereo top = RenderFromSeedOne({{P::Cutoff, 1.0f}}, 2000);
    const Stereo limit = RenderFromSeedOne({}, 2000);
    EXPECT_EQ(FirstDifference(top.left, limit.left), -1);
    // From 20 Hz, any downward swing is held at 0 Hz from the second sample
    // of the attack on, whatever its depth.
    const Stereo deep = RenderFromSeedOne({{P::Cutoff, 0.0f}, {P::FilterEnvAmount, 0.0f}}, 2000);
    // At 20 Hz, amount 0.2 gives a depth of 19980 * -0.6 = -11988 Hz. This falls below 0 once the
    // envelope passes about 0.0017, so it ends up at the same 0 Hz as the full swing.
    const Stereo shallow = RenderFromSeedOne({{P::Cutoff, 0.0f}, {P::FilterEnvAmount, 0.2f}}, 2000);
    EXPECT_EQ(FirstDifference(deep.left, shallow.left), -1);
    EXPECT_GT(Peak(deep.left, 0, 2000), 0.0);
}

// Note 33 is 55 Hz. An amount of 1.0 with sustain 1 holds the pitch 36 semitones, three octaves,
// higher, at 440 Hz. The window from 1200 to 10000 holds whole periods of both 55 Hz and 440 Hz.
TEST_F(SubtractiveSynthTest, PitchEnvelopeMovesThePitch) {
    globalSampleRate = 44000.0;
    SubtractiveSynth plain;
    const Stereo base = Play(plain, {{0, true, 33}}, 10000);  // 55 Hz
    SubtractiveSynth raised;
    raised.SetParameter(P::PitchEnvAmount, 1.0f);  // +36 semitones at envelope 1
    raised.SetParameter(P::PitchSustain, 1.0f);
    const Stereo up = Play(raised, {{0, true, 33}}, 10000);
    EXPECT_GT(Amplitude(base.left, 1200, 10000, 55.0), 0.05);
    EXPECT_LT(Amplitude(up.left, 1200, 10000, 55.0), 1e-3);
    EXPECT_GT(Amplitude(up.left, 1200, 10000, 440.0), 0.05);
}

// The filter and pitch releases last 5 s, yet the voice ends when the amplitude envelope finishes.
// After 66 release samples all three envelopes are still releasing and the voice still sounds; one
// more sample ends it. The filter envelope releases from its sustain level of 1.
TEST_F(SubtractiveSynthTest, ReleaseEndsTheVoiceWithTheAmplitudeEnvelope) {
    SubtractiveSynth synth;
    synth.SetParameter(P::FilterRelease, 1.0f);  // 5 s
    synth.SetParameter(P::PitchRelease, 1.0f);
    SubtractiveVoice& voice = VoiceOf(synth, 0);
    std::vector<float> c0(512), c1(512), c2(512), c3(512);
    float* channels[4] = {c0.data(), c1.data(), c2.data(), c3.data()};
    synth.NoteOn(69, 100, 0);
    synth.Process(0.0, channels, channels, 500);
    synth.NoteOff(69, 0);
    synth.Process(0.0, channels, channels, 66);  // a 1.5 ms release is 67 samples
    EXPECT_EQ(voice.ampEnv.state, EnvelopeState::Release);
    EXPECT_EQ(voice.filterEnv.state, EnvelopeState::Release);
    EXPECT_EQ(voice.pitchEnv.state, EnvelopeState::Release);
    EXPECT_EQ(voice.filterEnv.releaseLevel, 1.0f);  // from the filter sustain
    EXPECT_TRUE(voice.sounding);
    synth.Process(0.0, channels, channels, 1);
    EXPECT_FALSE(voice.sounding);
}

// One voice computed step by step from the written formulas, with every
// parameter away from its default.
TEST_F(SubtractiveSynthTest, OneVoiceMatchesTheFormulasBitForBit) {
    // Every parameter gets its own value, by index. The model below uses these same values at
    // their positions.
    const float x[SubtractiveSynth::ParamCount] = {0.3f,  0.4f, 0.9f, 0.2f,  0.3f,  1.0f,  0.7f,  0.6f, 0.5f,  0.1f,
                                                   0.5f,  0.2f, 0.4f, 0.0f,  0.9f,  0.3f,  0.7f,  0.3f, 0.6f,  0.8f,
                                                   0.05f, 0.1f, 0.7f, 0.06f, 0.08f, 0.12f, 0.3f,  0.1f, 0.7f,  0.0f,
                                                   0.0f,  0.3f, 0.6f, 0.5f,  0.1f,  0.04f, 0.09f, 0.2f, 0.07f, 0.6f};
    // The seed is set to 1 before construction, so voice 0 draws the same start phases as the
    // model's oscillators below.
    randomSeed = 1;
    SubtractiveSynth synth;
    for (int32_t i = 0; i < SubtractiveSynth::ParamCount; ++i) synth.SetParameter(i, x[i]);
    const int32_t releaseAt = 2500, length = 4000;
    randomSeed = 1;
    // Blocks of 64 put the release inside a block: 2500 = 39 * 64 + 4, so it arrives at offset 4.
    const Stereo out = Play(synth, {{0, true, 57}, {releaseAt, false, 57}}, length, 64);

    const double pi = 3.141592, sr = 44100.0;
    struct Osc {
        double phase = 0.0, integrator = 0.0;
        // The same steps as SincOscillator's sample. The half period p is in samples. A sinc pulse
        // sits at phase p and, scaled by the shape, a second one at the width point is subtracted;
        // the drift term k is scaled by 1 - shape. The sum feeds a leaky integrator.
        double Next(float a, float w, double c, double sr, double pi) {
            // At c = 69, p = 22050 / 440, about 50.11 samples, so the period t is about 100.2
            // samples: one 440 Hz cycle at 44100 Hz.
            const double p = (sr * 0.5) / (440.0 * Exp2((c - 69.0) * 0.08333333333333333));
            const double t = 2.0 * p, k = -0.498 / p;
            const double e = std::fmod(w * t + phase, t) - p;
            phase = std::fmod(phase + 1.0, t);
            const double d = phase - p;
            // Within 1e-7 of a pulse centre the sinc is taken as 1, which avoids 0 / 0.
            const double s1 = (d >= -1e-7 && d <= 1e-7) ? 1.0 : Sin(pi * d) / (pi * d);
            const double s2 = (e >= -1e-7 && e <= 1e-7) ? 1.0 : Sin(pi * e) / (pi * e);
            integrator = s1 + (1.0 - a) * k + 0.998 * integrator - a * s2;
            return integrator;
        }
    } osc[3];
    // Draws the three phases from seed 1, as voice 0 did when it was built.
    randomSeed = 1;
    for (Osc& o : osc) o.phase = 2.0 * pi * Random();
    // Reset again so that the model's noise draws start from seed 1, as the synth's did in Play.
    randomSeed = 1;
    Envelope amp, filterEnv, pitchEnv;
    amp.Start(ParamToEnvTime(0.05f), ParamToEnvTime(0.1f), 0.7f, ParamToEnvTime(0.06f));
    filterEnv.Start(ParamToEnvTime(0.08f), ParamToEnvTime(0.12f), 0.3f, ParamToEnvTime(0.1f));
    pitchEnv.Start(ParamToEnvTime(0.04f), ParamToEnvTime(0.09f), 0.2f, ParamToEnvTime(0.07f));
    SvFilter filter;
    filter.type = SvFilterType::Band;  // 3 * 0.7 = 2.1 goes to 2
    filter.damping = float(1.0 - double(0.6f));
    // 0.3 * (19980 * 0.3) + 20 = 1818.2 Hz.
    const float cutoff = float(double(0.3f) * (19980.0f * double(0.3f)) + 20.0f);
    // (2 * 0.6 - 1) * 36 = 7.2 semitones at full envelope.
    const float pitchAmount = float((2.0 * double(0.6f) - 1.0) * 36.0);
    const float widths[3] = {float(1.0 - double(0.4f)), float(1.0 - double(0.7f)), float(1.0 - double(0.2f))};
    const float shapes[3] = {0.3f, 1.0f, 0.5f};
    const double offsets[3] = {4.0 + double(0.3f), 12.0 + double(0.1f), 0.0 + double(0.9f)};  // floor(coarse * 24.99)
    // Levels are squared; for example, 0.9 gives 0.81.
    const float levels[3] = {float(double(0.9f) * double(0.9f)), float(double(0.6f) * double(0.6f)),
                             float(double(0.4f) * double(0.4f))};
    const float noise = float(double(0.3f) * double(0.3f));
    const float gain = float((double(0.7f) * double(0.4f)) * (double(0.7f) * double(0.4f)) * -16.0);
    // pan = 0.5 + (0.6 - 1) * -0.5 = 0.7, so left = sqrt(0.3) ≈ 0.548 and right = sqrt(0.7) ≈
    // 0.837.
    const float pan = float(0.5 + (2.0 * double(0.3f) - 1.0) * -0.5);
    const float left = float(std::sqrt(1.0 - pan)), right = float(std::sqrt(double(pan)));
    const double vibratoStep = ParamToVibratoFreq(0.6f) / sr;
    double vibrato = 0.0;

    std::vector<float> expectLeft(length, 0.0f), expectRight(length, 0.0f);
    for (int32_t i = 0; i < length; ++i) {
        // Releasing at the top of the step lets sample 2500 use the released envelopes, as the
        // NoteOff at that offset does.
        if (i == releaseAt) {
            amp.Release();
            filterEnv.Release();
            pitchEnv.Release();
        }
        // Full filter envelope adds 19980 * (2 * 0.8 - 1) = 11988 Hz before the clamp to 0..19980.
        double c = cutoff + filterEnv.Value() * 19980.0 * (2.0 * double(0.8f) - 1.0);
        filter.frequency = float(std::min(std::max(c, 0.0), 19980.0));
        const double p =
            pitchEnv.Value() * pitchAmount + (0.0 + 57) + Sin(vibrato) * double(0.5f) + double(0.1f) * 24.0;
        float mix = 0.0f;
        // The floats are summed in oscillator order and the noise is added last, since any other
        // rounding order would change the bits.
        for (int32_t o = 0; o < 3; ++o)
            mix = float(mix + osc[o].Next(shapes[o], widths[o], p + offsets[o], sr, pi) * levels[o]);
        mix = float(mix + Random() * noise);
        const float y = float(filter.Process(mix));
        const double s = amp.Value() * y * gain;
        expectLeft[size_t(i)] = float(0.0f + s * left);  // added to a cleared channel
        expectRight[size_t(i)] = float(0.0f + s * right);
        // The amplitude envelope advances first. Once it finishes, the loop stops and the
        // remaining samples stay zero, so vibrato and the other envelopes only step while the
        // voice lives.
        amp.Advance();
        if (amp.IsFinished()) break;
        vibrato += vibratoStep;
        filterEnv.Advance();
        pitchEnv.Advance();
    }
    EXPECT_GT(Peak(expectLeft, 0, releaseAt), 0.05);
    EXPECT_EQ(Peak(expectLeft, length - 100, length), 0.0);  // ended inside the window
    EXPECT_EQ(FirstDifference(out.left, expectLeft), -1);
    EXPECT_EQ(FirstDifference(out.right, expectRight), -1);
}

// The oscillator against the formulas written out with fmod and both pulses,
// bit for bit: the sawtooth's skipped pulse and the wrap without fmod must
// change nothing, from a negative start phase through many period wraps, at
// a steady pitch and a moving one, with widths at and beyond the ends.
TEST_F(SubtractiveSynthTest, OscillatorMatchesTheFormulasWithFmodBitForBit) {
    struct Case {
        float shape, width;
        double startPhase, pitch, pitchStep;  // semitones; step per sample
    };
    // The cases cover negative start phases, widths of 0 and 1 and outside 0..1, a shape of -0.0,
    // and rising and falling pitch. They also include note 135, whose period is about 2.2 samples,
    // so the phase wraps almost every other sample.
    const Case cases[] = {
        {0.0f, 0.5f, -2.9, 69.0, 0.0},   {0.0f, 0.0f, 0.0, 30.0, 0.0},    {0.0f, 1.0f, 1.5, 100.0, 0.0},
        {-0.0f, 0.3f, -0.4, 57.3, 1e-4}, {0.0f, 1.7f, 3.0, 120.0, -1e-3}, {1.0f, 0.5f, -1.0, 69.0, 0.0},
        {0.5f, 0.25f, 2.2, 45.0, 2e-4},  {1.0f, -0.5f, 0.7, 81.0, 0.0},   {0.0f, 0.5f, 0.0, 135.0, 0.0},
    };
    for (const Case& c : cases) {
        SincOscillator osc;
        osc.phase = c.startPhase;
        double phase = c.startPhase, integrator = 0.0;
        const double pi = 3.141592, sr = 44100.0;
        for (int32_t i = 0; i < 20000; ++i) {
            // Pitch moves in a straight line: over 20000 samples, a step of 1e-4 gains 2 semitones
            // and -1e-3 loses 20.
            const double pitch = c.pitch + i * c.pitchStep;
            const double p = (sr * 0.5) / (440.0 * Exp2((pitch - 69.0) * 0.08333333333333333));
            const double t = 2.0 * p, k = -0.498 / p;
            const double e = std::fmod(c.width * t + phase, t) - p;
            phase = std::fmod(phase + 1.0, t);
            const double d = phase - p;
            const double s1 = (d >= -1e-7 && d <= 1e-7) ? 1.0 : Sin(pi * d) / (pi * d);
            const double s2 = (e >= -1e-7 && e <= 1e-7) ? 1.0 : Sin(pi * e) / (pi * e);
            integrator = s1 + (1.0 - c.shape) * k + 0.998 * integrator - c.shape * s2;
            const double got = osc.NextSample(c.shape, c.width, pitch);
            // Compared by bytes rather than ==, so 0.0 and -0.0 count as different. Both the
            // output and the stored phase must match.
            if (std::memcmp(&got, &integrator, sizeof got) != 0 || std::memcmp(&osc.phase, &phase, sizeof phase) != 0) {
                ADD_FAILURE() << "shape " << c.shape << " width " << c.width << " pitch " << c.pitch << ": sample " << i
                              << " gave " << got << ", formula " << integrator;
                // Stops at the first mismatch in a case, so one fault gives one message.
                break;
            }
        }
    }
}

// The wrap gives fmod's bits: inside one period, one period above it,
// below zero, and far outside (where it falls back to fmod).
TEST_F(SubtractiveSynthTest, WrapGivesFmodsBits) {
    const double m = 100.2345678901;
    // Exact multiples of m and values one step below them, negatives, the smallest subnormal, huge
    // values, NaN and infinity.
    const double xs[] = {0.0,
                         -0.0,
                         1.0,
                         m - 1e-12,
                         m,
                         m + 1e-9,
                         2 * m - 1e-9,
                         2 * m,
                         3.5 * m,
                         -0.5,
                         -m + 1e-9,
                         -m,
                         -2.5 * m,
                         1e300,
                         -1e300,
                         5e-324,
                         std::nextafter(m, 0.0),
                         std::nextafter(2 * m, 0.0),
                         std::nan(""),
                         INFINITY};
    // The moduli include 0, a negative value, infinity and NaN. Here fmod gives NaN or returns x
    // unchanged, and Wrap must match it.
    const double ms[] = {m, 1.0, 1e-300, 0.0, -m, INFINITY, std::nan("")};
    for (const double mod : ms) {
        for (const double x : xs) {
            const double want = std::fmod(x, mod), got = SincOscillator::Wrap(x, mod);
            // NaN results only need to both be NaN, since their sign and payload bits may differ.
            const bool same = std::memcmp(&want, &got, sizeof want) == 0 || (std::isnan(want) && std::isnan(got));
            EXPECT_TRUE(same) << "Wrap(" << x << ", " << mod << ") = " << got << ", fmod " << want;
        }
    }
}

}  // namespace
