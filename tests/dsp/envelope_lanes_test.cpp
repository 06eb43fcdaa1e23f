#include "dsp/envelope_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "dsp/lanes.h"

#if defined(SONGPLAYER_HAS_LANES)

namespace {

// Two envelopes in lanes against the same two stepped alone, sample by
// sample: every pairing of stages (one lane crossing into its next stage
// while the other holds, finishing, sustaining), bit for bit.
TEST(EnvelopeLanesTest, EachLaneStepsAsItsEnvelopeAlone) {
    struct Setup {
        float attack, decay, sustain, release;
        int32_t releaseAfter;  // samples; -1 never
    };
    const Setup setups[] = {
        {1.0f, 5.0f, 0.5f, 1.5f, -1},     // through attack and decay into sustain
        {3.3f, 2.1f, 0.25f, 0.7f, 60},    // released in sustain, finishes
        {2.0f, 40.0f, 0.8f, 3.0f, 50},    // released in its decay
        {30.0f, 5.0f, 0.0f, 0.2f, 20},    // released in its attack, finishes within a sample or two
        {1.0f, 1.0f, 1.0f, 5001.0f, 10},  // a long release
        {0.01f, 0.01f, 0.3f, 0.01f, 1},   // stages shorter than a sample
    };
    const double step = 1000.0 / 44100.0;
    for (const Setup& a : setups) {
        for (const Setup& b : setups) {
            std::array<Envelope, 2> alone;
            alone[0].Start(a.attack, a.decay, a.sustain, a.release);
            alone[1].Start(b.attack, b.decay, b.sustain, b.release);
            std::array<Envelope, 2> saved = alone;
            EnvelopeLanes<Lanes<2>> lanes;
            lanes.Load([&](size_t l) -> Envelope& { return saved[l]; });
            for (int32_t i = 0; i < 300; ++i) {
                if (i == a.releaseAfter || i == b.releaseAfter) {
                    // A release comes between renders: put the lanes back, release, load again.
                    lanes.Save([&](size_t l) -> Envelope& { return saved[l]; });
                    if (i == a.releaseAfter) alone[0].Release(), saved[0].Release();
                    if (i == b.releaseAfter) alone[1].Release(), saved[1].Release();
                    lanes.Load([&](size_t l) -> Envelope& { return saved[l]; });
                }
                alignas(16) double values[2];
                lanes.Value().Store(values);
                for (size_t l = 0; l < 2; ++l) {
                    ASSERT_EQ(std::bit_cast<uint64_t>(values[l]), std::bit_cast<uint64_t>(alone[l].Value()))
                        << "lane " << l << ", sample " << i;
                }
                lanes.Advance(step);
                alone[0].Advance(step);
                alone[1].Advance(step);
            }
            lanes.Save([&](size_t l) -> Envelope& { return saved[l]; });
            for (size_t l = 0; l < 2; ++l) {
                EXPECT_EQ(saved[l].state, alone[l].state);
                EXPECT_EQ(std::bit_cast<uint32_t>(saved[l].time), std::bit_cast<uint32_t>(alone[l].time));
            }
        }
    }
}

}  // namespace

#endif
