/*
 * Tests Envelope's stages, Attack, Decay, Sustain, Release and Finished, with times in
 * milliseconds and one Advance per sample at globalSampleRate. The fixture resets the rate to
 * 44100 before each test because one test changes it. SamplesInState counts the samples a stage
 * lasts; the tests use it to show that stage lengths round up, that overshoot carries into the
 * next stage, and that a release always takes its full time from the current level.
 */
#include "dsp/envelope.h"

#include <gtest/gtest.h>

namespace {

// Runs the envelope until its state changes; returns the samples spent.
int SamplesInState(Envelope& envelope) {
    const EnvelopeState start = envelope.state;
    int samples = 0;
    // The 1,000,000 cap ends the loop if the state never changes.
    while (envelope.state == start && samples < 1000000) {
        envelope.Advance();
        ++samples;
    }
    return samples;
}

class EnvelopeTest : public testing::Test {
protected:
    void SetUp() override { globalSampleRate = 44100.0; }
};

TEST_F(EnvelopeTest, DefaultStageLengthsAt44100) {
    Envelope envelope;
    envelope.Start(1.0f, 5.0f, 0.5f, 1.5f);
    // At 44.1 samples per ms, the 1 ms attack climbs by 1/44.1 per sample. It takes 45 samples,
    // overshooting by 0.9 of a sample.
    for (int i = 0; i < 45; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(envelope.state, EnvelopeState::Attack);
        EXPECT_NEAR(envelope.Value(), i / 44.1, 1e-6);
        envelope.Advance();
    }
    ASSERT_EQ(envelope.state, EnvelopeState::Decay);
    // The overshoot past 1 ms is carried into the decay: it starts just below 1.
    EXPECT_LT(envelope.Value(), 1.0);
    EXPECT_GT(envelope.Value(), 0.99);
    // The 5 ms decay is 220.5 samples, and the carried 0.9 leaves it 220.
    EXPECT_EQ(SamplesInState(envelope), 220);
    EXPECT_EQ(envelope.state, EnvelopeState::Sustain);
    EXPECT_EQ(envelope.Value(), 0.5);
    envelope.Release();
    EXPECT_EQ(envelope.Value(), 0.5);
    // 1.5 ms × 44.1 = 66.15 samples, rounded up to 67.
    EXPECT_EQ(SamplesInState(envelope), 67);
    EXPECT_TRUE(envelope.IsFinished());
    EXPECT_EQ(envelope.Value(), 0.0);
}

TEST_F(EnvelopeTest, ReleaseDuringAttackFallsFromTheLevelReached) {
    Envelope envelope;
    envelope.Start(10.0f, 5.0f, 0.5f, 2.0f);
    while (envelope.Value() < 0.3) envelope.Advance();
    const double reached = envelope.Value();
    envelope.Release();
    EXPECT_FLOAT_EQ(float(envelope.Value()), float(reached));
    EXPECT_EQ(SamplesInState(envelope), 89);  // 2 ms at 44.1 samples per ms, rounded up
}

TEST_F(EnvelopeTest, ReleaseCurveIsParabolic) {
    Envelope envelope;
    envelope.Start(1.0f, 1.0f, 1.0f, 10.0f);
    while (envelope.state != EnvelopeState::Sustain) envelope.Advance();
    envelope.Release();
    // The release falls as (1 − t/T)², starting from level 1.
    for (int i = 0; i < 220; ++i) envelope.Advance();  // 4.98866 of 10 ms
    EXPECT_NEAR(envelope.Value(), (1 - 0.498866) * (1 - 0.498866), 1e-5);
}

TEST_F(EnvelopeTest, SecondReleaseRestartsFromCurrentValue) {
    Envelope fresh;
    fresh.Start(1.0f, 1.0f, 1.0f, 10.0f);
    fresh.Release();
    const int fullRelease = SamplesInState(fresh);
    // 10 ms × 44.1 = 441 samples.
    EXPECT_NEAR(fullRelease, 441, 1);  // 10 ms
    Envelope envelope;
    envelope.Start(1.0f, 1.0f, 1.0f, 10.0f);
    while (envelope.state != EnvelopeState::Sustain) envelope.Advance();
    envelope.Release();
    for (int i = 0; i < 200; ++i) envelope.Advance();
    const double level = envelope.Value();
    envelope.Release();
    EXPECT_FLOAT_EQ(float(envelope.Value()), float(level));
    // The level is lower, but the stage still runs the whole release time.
    EXPECT_EQ(SamplesInState(envelope), fullRelease);  // the full release time again
}

TEST_F(EnvelopeTest, ReleaseOfFinishedEnvelopeIsSilentButTakesItsTime) {
    Envelope envelope;
    envelope.Start(1.0f, 5.0f, 0.5f, 1.5f);
    // Releasing a finished envelope re-enters Release at level 0 and takes the full 1.5 ms.
    envelope.state = EnvelopeState::Finished;
    envelope.Release();
    EXPECT_EQ(envelope.state, EnvelopeState::Release);
    EXPECT_EQ(envelope.Value(), 0.0);
    EXPECT_EQ(SamplesInState(envelope), 67);
}

TEST_F(EnvelopeTest, SustainLevelsAtTheEdges) {
    Envelope zero;
    zero.Start(1.0f, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) zero.Advance();
    EXPECT_EQ(zero.state, EnvelopeState::Sustain);
    EXPECT_EQ(zero.Value(), 0.0);

    Envelope one;
    one.Start(1.0f, 5.0f, 1.0f, 1.0f);
    while (one.state == EnvelopeState::Attack) one.Advance();
    while (one.state == EnvelopeState::Decay) {
        // With a sustain of 1, the decay has nowhere to fall and holds at 1.
        ASSERT_EQ(one.Value(), 1.0);
        one.Advance();
    }
}

TEST_F(EnvelopeTest, StageShorterThanOneStepLastsOneSample) {
    Envelope envelope;
    envelope.Start(0.001f, 0.001f, 0.5f, 0.001f);
    // Attack and decay each last one sample. No release follows, so the envelope stays in Sustain.
    EXPECT_EQ(SamplesInState(envelope), 1);
    EXPECT_EQ(SamplesInState(envelope), 1);
    EXPECT_EQ(envelope.state, EnvelopeState::Sustain);
}

TEST_F(EnvelopeTest, FollowsTheEngineSampleRate) {
    // At 1000 Hz, a 4 ms attack is exactly 4 samples.
    globalSampleRate = 1000.0;  // one step is 1 ms
    Envelope envelope;
    envelope.Start(4.0f, 5.0f, 0.5f, 1.5f);
    EXPECT_EQ(SamplesInState(envelope), 4);
    globalSampleRate = 44100.0;
}

}  // namespace
