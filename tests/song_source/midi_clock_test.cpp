// MidiClock: a tick's sample, exact through tempo changes and SMPTE
// divisions, an exact half to the even sample.
#include "tools/song_source/midi_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Sets only the timing fields the clock reads: ticks per beat (or ticks per frame once frames is
// nonzero), the frame rate, and the tempo list; tracks stay empty.
MidiFile Timing(int32_t division, std::vector<MidiFile::Tempo> tempos, int32_t frames = 0) {
    MidiFile file;
    file.division = division;
    file.framesPerSecond = frames;
    file.tempos = std::move(tempos);
    return file;
}

TEST(MidiClock, GivesEachTickItsNearestSample) {
    struct Case {
        const char* what;
        MidiFile file;
        int32_t rate;
        int64_t tick;
        std::optional<int32_t> samples;
    };
    // Worked case "before a change": 95 ticks at 96 a beat and 0.5 s a beat is 0.4947916 s, times
    // 44100 gives 21820.3125, so 21820. In the rounding cases 1 µs a beat over 16 ticks makes tick
    // 1000 last 62.5 µs, 0.5 samples at 8000 Hz. "25 frames of 40 ticks" is 1000 ticks a second,
    // so tick 1000 is one second.
    const std::vector<Case> cases = {
        {"no tempo: 120 bpm", Timing(96, {}), 44100, 96, 22050},
        {"a beat at 120 bpm", Timing(96, {{0, 500000}}), 44100, 96, 22050},
        {"229.6875 up", Timing(96, {{0, 500000}}), 44100, 1, 230},
        {"after a change", Timing(96, {{0, 500000}, {96, 250000}}), 44100, 192, 33075},
        {"before a change", Timing(96, {{0, 500000}, {96, 250000}}), 44100, 95, 21820},  // 21820.3125
        {"the later of two at one tick", Timing(96, {{0, 500000}, {0, 250000}}), 44100, 96, 11025},
        {"0.5 to 0", Timing(16, {{0, 1}}), 8000, 1000, 0},
        {"1.5 to 2", Timing(16, {{0, 1}}), 8000, 3000, 2},
        {"2.5 to 2", Timing(16, {{0, 1}}), 8000, 5000, 2},
        {"25 frames of 40 ticks", Timing(40, {{0, 250000}}, 25), 44100, 1000, 44100},
        {"29.97 frames", Timing(1, {}, 29), 44100, 30000, 44144100},
        {"past int32", Timing(96, {}), 44100, int64_t(1) << 40, std::nullopt},
    };
    for (const Case& c : cases) {
        // The expected value is an optional: nullopt where the sample lies past what an int32
        // holds, as with tick 2^40.
        EXPECT_EQ(MidiClock(c.file, c.rate).Samples(c.tick), c.samples) << c.what;
    }
    // The three-argument form takes division, microseconds a beat and rate directly; at 500000 µs
    // tick 96 is half a second, 22050 samples.
    EXPECT_EQ(MidiClock(96, 500000, 44100).Samples(96), 22050);
}

}  // namespace
