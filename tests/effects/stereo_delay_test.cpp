#include "effects/stereo_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "dsp/random.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

// Before an echo the output holds only the 1e-20 offsets.
constexpr double kAudible = 1e-6;

// At 128 beats per minute a sixteenth note is 117.1875 ms; at 44,100
// samples per second the lengths below are ms × 44.1, ties to even.
class StereoDelayTest : public testing::Test {
protected:
    StereoDelayTest() {
        delay.SetSampleRate(44100.0f);
        delay.SetTempo(128);
        // A single clean echo per line: no feedback, echo only, filters wide open.
        delay.SetParameter(StereoDelay::Feedback, 0.0f);
        delay.SetParameter(StereoDelay::Mix, 1.0f);
        delay.SetParameter(StereoDelay::HighPassFreq, 0.0f);
        delay.SetParameter(StereoDelay::LowPassFreq, 1.0f);
    }

    GlobalsGuard globals;
    StereoDelay delay;
};

TEST_F(StereoDelayTest, EchoComesOneLineLengthLater) {
    const struct {
        const char* name;
        float steps, offset;  // parameter values
        int32_t length;       // samples
    } cases[] = {
        {"three sixteenths (default)", 0.1875f, 0.0f, 15504},
        {"16 steps + 200 ms, 91507.5 rounds to even", 1.0f, 1.0f, 91508},
        {"one sixteenth", 0.0625f, 0.0f, 5168},
        {"100 ms alone", 0.0f, 0.5f, 4410},
        {"nothing: one sample", 0.0f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StereoDelay fresh;
        fresh.SetParameter(StereoDelay::Feedback, 0.0f);
        fresh.SetParameter(StereoDelay::Mix, 1.0f);
        fresh.SetParameter(StereoDelay::LowPassFreq, 1.0f);
        // Left with the case's settings; right one sixteenth longer.
        fresh.SetParameter(StereoDelay::LeftSteps, c.steps);
        fresh.SetParameter(StereoDelay::LeftOffset, c.offset);
        fresh.SetParameter(StereoDelay::RightSteps, 0.0625f);
        fresh.SetParameter(StereoDelay::RightOffset, 0.0f);
        Channels channels(std::max(c.length, 5168) + 50);
        channels[0][0] = 1.0f;
        channels[1][0] = 1.0f;
        ProcessInPieces(fresh, channels, {4410});
        EXPECT_EQ(FirstAbove(channels[0], kAudible), c.length);
        EXPECT_EQ(FirstAbove(channels[1], kAudible), 5168);
    }
}

// Energies of the first three left echoes of a left impulse, without
// cross-feed, and the peak of the right channel.
struct Echoes {
    double energies[3];
    double rightPeak;
};

Echoes RenderEchoes(float feedback) {
    StereoDelay delay;
    delay.SetParameter(StereoDelay::Feedback, feedback);
    delay.SetParameter(StereoDelay::Mix, 1.0f);
    Channels channels(3 * 15504 + 500);
    channels[0][0] = 1.0f;
    ProcessInPieces(delay, channels, {1000});
    Echoes echoes{};
    for (int32_t k = 0; k < 3; ++k) {
        const auto from = channels[0].begin() + (k + 1) * 15504 - 5;
        echoes.energies[k] = std::inner_product(from, from + 500, from, 0.0);
    }
    echoes.rightPeak = PeakIn(channels[1], 0, int32_t(channels[1].size()));
    return echoes;
}

TEST_F(StereoDelayTest, EachRepeatIsScaledByTheFeedbackAndStaysOnItsChannel) {
    // Every repeat passes the filters once more, so compare each against the
    // same repeat at full feedback: the amplitude ratio is
    // feedback^(repeat - 1), the energy ratio its square.
    const Echoes full = RenderEchoes(1.0f);
    EXPECT_GT(full.energies[2], 0.01);
    for (float feedback : {0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE(feedback);
        const Echoes echoes = RenderEchoes(feedback);
        double scale = 1.0;
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(echoes.energies[k], scale * full.energies[k], 1e-5 * full.energies[k]) << "repeat " << k + 1;
            scale *= double(feedback) * feedback;
        }
        EXPECT_LT(echoes.rightPeak, kAudible);
    }
}

TEST_F(StereoDelayTest, FullCrossFeedPingPongs) {
    // Left one sixteenth (5168 samples), right two (10336).
    delay.SetParameter(StereoDelay::LeftSteps, 0.0625f);
    delay.SetParameter(StereoDelay::RightSteps, 0.125f);
    delay.SetParameter(StereoDelay::Feedback, 1.0f);
    delay.SetParameter(StereoDelay::CrossFeed, 1.0f);
    Channels channels(32000);
    channels[0][0] = 1.0f;
    ProcessInPieces(delay, channels, {256});
    // Each echo's faint high-pass tail has died away long before the next.
    EXPECT_EQ(FirstAbove(channels[0], kAudible), 5168);
    EXPECT_EQ(FirstAbove(channels[1], kAudible), 5168 + 10336);
    EXPECT_EQ(FirstAbove(channels[0], kAudible, 5168 + 10000), 2 * 5168 + 10336);
    EXPECT_EQ(FirstAbove(channels[1], kAudible, 5168 + 10336 + 10000), 2 * 5168 + 2 * 10336);
}

TEST_F(StereoDelayTest, NewLengthClearsTheLine) {
    const struct {
        const char* name;
        float steps;
        int32_t tempo;
        bool echoSurvives;
    } cases[] = {
        {"unchanged", 0.1875f, 128, true},
        {"another value that rounds to 3 steps", 0.19f, 128, true},
        {"4 steps", 0.25f, 128, false},
        {"tempo 120", 0.1875f, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StereoDelay fresh;
        fresh.SetTempo(128);
        fresh.SetParameter(StereoDelay::Feedback, 0.0f);
        fresh.SetParameter(StereoDelay::Mix, 1.0f);
        Channels first(100);
        first[0][0] = 1.0f;
        ProcessWhole(fresh, first);
        fresh.SetParameter(StereoDelay::LeftSteps, c.steps);
        fresh.SetTempo(c.tempo);
        Channels rest(25000);
        ProcessInPieces(fresh, rest, {4410});
        if (c.echoSurvives) {
            EXPECT_EQ(FirstAbove(rest[0], kAudible), 15504 - 100);
        } else {
            EXPECT_LT(PeakIn(rest[0], 0, 25000), 1e-6);
        }
    }
}

TEST_F(StereoDelayTest, MixZeroPassesTheInputWhileTheLinesKeepFilling) {
    delay.SetParameter(StereoDelay::Mix, 0.0f);
    Channels dry(4);
    dry[0] = {1.0f, -0.5f, 0.0f, 1e-30f};
    dry[1] = {0.0f, 0.0f, -1.0f, 0.25f};
    ProcessWhole(delay, dry);
    EXPECT_EQ(dry[0], (std::vector<float>{1.0f, -0.5f, 1e-20f, float(1e-30f + double(1e-20f))}));
    EXPECT_EQ(dry[1], (std::vector<float>{1e-20f, 1e-20f, -1.0f, 0.25f}));

    delay.SetParameter(StereoDelay::Mix, 1.0f);
    Channels wet(21000);
    ProcessInPieces(delay, wet, {1000});
    // The right line is 4 × 117.1875 ms = 20671.875, that is 20672 samples.
    EXPECT_EQ(FirstAbove(wet[0], kAudible), 15504 - 4);
    EXPECT_EQ(FirstAbove(wet[1], kAudible), 2 + 20672 - 4);
}

}  // namespace
