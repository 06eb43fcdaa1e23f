// Instrument::DrawsNoise decides which tracks must render in track order on
// several threads: whenever Process moves the shared noise sequence on, it
// must have said so before; where nothing can draw it says no, or every
// track would wait for the one before it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "devices/instrument.h"
#include "dsp/globals.h"
#include "instrument_test_helpers.h"
#include "instruments/fm_synth.h"
#include "instruments/gsm_sampler.h"
#include "instruments/subtractive_synth.h"

namespace {

enum class Kind { Fm, Subtractive, Sampler };

std::unique_ptr<Instrument> Make(Kind kind, float noise) {
    if (kind == Kind::Fm) return std::make_unique<FmSynth>();
    if (kind == Kind::Sampler) return std::make_unique<GsmSampler>();
    auto synth = std::make_unique<SubtractiveSynth>();
    synth->SetParameter(SubtractiveSynth::NoiseLevel, noise);
    return synth;
}

TEST(DrawsNoiseTest, SaysSoBeforeEveryBlockInWhichTheNoiseMovesOn) {
    struct Case {
        const char* what;
        Kind kind;
        float noise;
        int32_t noteAt;  // offset of a note start into the first block; -1 for none
        bool drawsInFirst, drawsInSecond;
    };
    const Case cases[] = {
        {"FM, nothing playing", Kind::Fm, 0.0f, -1, false, false},
        {"FM, a note starting in the first block", Kind::Fm, 0.0f, 40, true, false},
        {"FM, a note starting in the second block", Kind::Fm, 0.0f, 130, false, true},
        {"FM, a note starting on the first block's last sample", Kind::Fm, 0.0f, 99, true, false},
        {"subtractive without noise, a note", Kind::Subtractive, 0.0f, 0, false, false},
        {"subtractive with noise, nothing playing", Kind::Subtractive, 0.3f, -1, false, false},
        {"subtractive with noise, a note in the second block", Kind::Subtractive, 0.3f, 150, false, true},
        {"subtractive with noise, a note", Kind::Subtractive, 0.3f, 10, true, true},
        {"sampler, a note", Kind::Sampler, 0.0f, 0, false, false},
    };
    constexpr int32_t kBlock = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalsGuard globals;
        std::unique_ptr<Instrument> instrument = Make(c.kind, c.noise);
        if (c.noteAt >= 0) instrument->NoteOn(60, 100, c.noteAt);
        std::array<std::vector<float>, 4> channels;
        for (auto& channel : channels) channel.assign(kBlock, 0.0f);
        float* pointers[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
        const bool draws[2] = {c.drawsInFirst, c.drawsInSecond};
        for (int32_t block = 0; block < 2; ++block) {
            SCOPED_TRACE(block);
            const bool said = instrument->DrawsNoise(kBlock);
            const int32_t before = randomSeed;
            instrument->Process(block * kBlock / globalSampleRate, pointers, pointers, kBlock);
            const bool drew = randomSeed != before;
            // The test's own expectation, from what each instrument draws.
            ASSERT_EQ(drew, draws[block]) << "the case expects the wrong thing";
            if (drew) {
                EXPECT_TRUE(said) << "the noise moved on, unannounced";
            }
            // A noise-free subtractive synth never has to wait for another
            // track, nor an FM synth in a block where no note starts. (The
            // sampler may say yes when a note starts: it is not asked.)
            if ((c.kind == Kind::Subtractive && c.noise == 0.0f) || (c.kind == Kind::Fm && !drew)) {
                EXPECT_FALSE(said);
            }
        }
    }
}

}  // namespace
