#include "effects/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/random.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

// Line lengths at 44,100 samples per second, room size 0: line 4 is 132
// samples, line 3 is 573. An impulse on the left enters lines 4..7; line 4
// is heard on the right 132 samples later and feeds line 3, which is read
// after its write (572 samples back) and heard on the left.
constexpr int32_t kFirstRight = 132;
constexpr int32_t kFirstLeft = 132 + 572;
constexpr double kAudible = 1e-9;  // far above the 1e-20 offsets

class ReverbTest : public testing::Test {
protected:
    ReverbTest() {
        reverb.SetSampleRate(44100.0f);
        reverb.SetParameter(Reverb::RoomSize, 0.0f);
        reverb.SetParameter(Reverb::Mix, 1.0f);
    }

    GlobalsGuard globals;
    Reverb reverb;
};

TEST_F(ReverbTest, FirstArrivalsOfALeftImpulse) {
    Channels channels(2000);
    channels[0][0] = 1.0f;
    ProcessInPieces(reverb, channels, {256});
    EXPECT_EQ(FirstAbove(channels[1], kAudible), kFirstRight);
    EXPECT_EQ(FirstAbove(channels[0], kAudible), kFirstLeft);
    // The left copy has been through the loop once more, scaled by the
    // feedback (0.88), with the same shape.
    for (int32_t j = 0; j < 100; ++j) {
        const double right = channels[1][size_t(kFirstRight + j)];
        ASSERT_NEAR(channels[0][size_t(kFirstLeft + j)], double(0.88f) * right, 1e-6 * std::fabs(right) + 1e-12)
            << "sample " << j << " of the arrival";
    }
    // A quarter of the filtered impulse: the filters leave well below 1.
    EXPECT_GT(PeakIn(channels[1], kFirstRight, kFirstRight + 50), 0.01);
    EXPECT_LT(PeakIn(channels[1], kFirstRight, kFirstRight + 50), 0.25);
}

TEST_F(ReverbTest, RoomSizeScalesTheLinesAndOutOfRangeSizesTakeTheNearestFactor) {
    const struct {
        float set;
        int32_t firstRight;  // length of line 4
    } cases[] = {
        {0.0f, 132},
        {0.25f, 132},  // 0.5 rounds to 0
        {0.5f, 662},
        {0.75f, 1323},  // 1.5 rounds to 2
        {1.0f, 1323},
        {5.0f, 1323},
        {-3.0f, 132},
        {std::numeric_limits<float>::quiet_NaN(), 132},
        // Too large for an int32: the conversion saturates to INT32_MIN, like
        // the processor's, and the nearest factor is the first.
        {std::numeric_limits<float>::infinity(), 132},
        {1e10f, 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Reverb fresh;
        fresh.SetParameter(Reverb::Mix, 1.0f);
        fresh.SetParameter(Reverb::RoomSize, c.set);
        Channels channels(1400);
        channels[0][0] = 1.0f;
        ProcessWhole(fresh, channels);
        EXPECT_EQ(FirstAbove(channels[1], kAudible), c.firstRight);
    }
}

TEST_F(ReverbTest, NewRoomSizeCutsTheReverberationOff) {
    // By sample 3000 the input filters have settled but the loops still ring.
    const struct {
        float roomSize;
        bool ringsOn;
    } cases[] = {{0.0f, true}, {0.1f, true}, {0.5f, false}, {1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roomSize);
        Reverb fresh;
        fresh.SetParameter(Reverb::RoomSize, 0.0f);
        fresh.SetParameter(Reverb::Mix, 1.0f);
        Channels first(3000);
        first[0][0] = 1.0f;
        ProcessWhole(fresh, first);
        fresh.SetParameter(Reverb::RoomSize, c.roomSize);
        Channels rest(8000);
        ProcessInPieces(fresh, rest, {1000});
        if (c.ringsOn) {
            EXPECT_GT(PeakIn(rest[0], 0, 8000), 0.001);
            EXPECT_GT(PeakIn(rest[1], 0, 8000), 0.001);
        } else {
            EXPECT_LT(PeakIn(rest[0], 0, 8000), kAudible);
            EXPECT_LT(PeakIn(rest[1], 0, 8000), kAudible);
        }
    }
}

TEST_F(ReverbTest, EachRoundTripScalesByTheFeedbackSquared) {
    // Lines 4 and 3 form a loop of 132 + 572 samples: the left arrival at 704
    // comes back 704 samples later, twice through the feedback. Nothing is
    // filtered inside the loop, so the shape is kept.
    const struct {
        float set;
        double feedback;
    } cases[] = {{1.0f, 1.0}, {0.88f, 0.94}, {0.0f, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Reverb fresh;
        fresh.SetParameter(Reverb::RoomSize, 0.0f);
        fresh.SetParameter(Reverb::Mix, 1.0f);
        fresh.SetParameter(Reverb::Feedback, c.set);
        Channels channels(1500);
        channels[0][0] = 1.0f;
        ProcessWhole(fresh, channels);
        size_t peak = kFirstLeft;
        for (size_t i = kFirstLeft; i < kFirstLeft + 100; ++i) {
            if (std::fabs(channels[0][i]) > std::fabs(channels[0][peak])) peak = i;
        }
        const double first = channels[0][peak];
        // The loop of lines 5 and 2 still rings faintly at the second arrival.
        EXPECT_NEAR(channels[0][peak + 704], c.feedback * c.feedback * first, 0.01 * std::fabs(first));
    }
}

// Peak of the right output in two windows 90,000 samples apart after a left
// impulse.
std::pair<double, double> EarlyAndLatePeaks(float feedback) {
    Reverb reverb;
    reverb.SetParameter(Reverb::RoomSize, 0.0f);
    reverb.SetParameter(Reverb::Mix, 1.0f);
    reverb.SetParameter(Reverb::Feedback, feedback);
    Channels channels(110000);
    channels[0][0] = 1.0f;
    ProcessInPieces(reverb, channels, {4410});
    return {PeakIn(channels[1], 10000, 20000), PeakIn(channels[1], 100000, 110000)};
}

TEST_F(ReverbTest, FullFeedbackRingsOnAndLessDecays) {
    const auto [early, late] = EarlyAndLatePeaks(1.0f);
    EXPECT_GT(early, 0.01);
    EXPECT_GT(late, 0.5 * early);
    EXPECT_LT(late, 2.0 * early);

    // Feedback 0.94: the slowest loop (lines 1 and 6, 1939 samples) makes at
    // least 41 round trips between the windows, 0.94^82 < 0.01.
    const auto [early94, late94] = EarlyAndLatePeaks(0.88f);
    EXPECT_GT(early94, 0.001);
    EXPECT_LT(late94, 0.01 * early94);
}

TEST_F(ReverbTest, MixZeroPassesTheInputWhileTheLinesKeepFilling) {
    reverb.SetParameter(Reverb::Mix, 0.0f);
    Channels dry(500);
    randomSeed = 1;
    for (size_t i = 0; i < 500; ++i) {
        dry[0][i] = float(Random());
        dry[1][i] = float(Random());
    }
    const Channels input = dry;
    ProcessWhole(reverb, dry);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < 500; ++i) {
            ASSERT_NEAR(dry[c][i], input.data[c][i], 1e-7) << "channel " << c << " sample " << i;
        }
    }

    // The last dry samples are heard once the mix opens.
    reverb.SetParameter(Reverb::Mix, 1.0f);
    Channels wet(200);
    ProcessWhole(reverb, wet);
    EXPECT_GT(PeakIn(wet[0], 0, 200), 0.001);
    EXPECT_GT(PeakIn(wet[1], 0, 200), 0.001);
}

}  // namespace
