// songtool render and play --from-bar N: the song starts at bar N as a
// sequencer starts from its cursor.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using FromBar = ToolFixture;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A bar is 16,000 samples. Before bar 3: a held note, a long pattern note
// and echoes; from bar 3 on: hits, a release of the held note, and an
// automation that holds, then jumps at bar 4.
const char* kWhole =
    "tempo 120\nrate 8000\nlength 5 bars\n"
    "pattern long\n  note 1:1 C4 2\n"
    "pattern hits\n  grid C5 . E5 . | G5 . . . | . . . . | . . . .\n  length 1 bars\n"
    "track lead\n  device fm\n    op2Release = 300 ms\n  device delay\n    feedback = 0.6\n"
    "  event 2:1 on A4\n  event 3:2 off A4\n  play long at 2:3\n  play hits at 3 times 2\n"
    "  automate fm volume\n    1:1 0.3 norm\n    4:1 0.3 norm\n    4:1 0.9 norm\n"
    "track master\n  input lead\n";

// The same song as written by someone who started it at bar 3.
const char* kFromBar3 =
    "tempo 120\nrate 8000\nlength 3 bars\n"
    "pattern hits\n  grid C5 . E5 . | G5 . . . | . . . . | . . . .\n  length 1 bars\n"
    "track lead\n  device fm\n    op2Release = 300 ms\n  device delay\n    feedback = 0.6\n"
    "  play hits at 1 times 2\n"
    "  automate fm volume\n    1:1 0.3 norm\n    2:1 0.3 norm\n    2:1 0.9 norm\n"
    "track master\n  input lead\n";

TEST_F(FromBar, StartsFreshWithoutWhatBeganBefore) {
    WriteFile("whole.txt", Text(kWhole));
    WriteFile("late.txt", Text(kFromBar3));
    const Result from = Songtool("render --from-bar 3 whole.txt from.wav");
    ASSERT_EQ(from.exitCode, 0) << from.err;
    EXPECT_NE(from.err.find("selection: from bar 3 (4.000 .. 10.000 s, a fresh start)\n"), std::string::npos)
        << from.err;
    const Result late = Songtool("render late.txt late.wav");
    ASSERT_EQ(late.exitCode, 0) << late.err;
    EXPECT_EQ(ReadFile("from.wav").size(), 44u + 4 * 48000);
    EXPECT_TRUE(ReadFile("from.wav") == ReadFile("late.wav"));

    // The exact export of the same bars keeps what rang on into them.
    ASSERT_EQ(Songtool("render --bars 3-5 whole.txt exact.wav").exitCode, 0);
    EXPECT_EQ(ReadFile("exact.wav").size(), ReadFile("from.wav").size());
    EXPECT_FALSE(ReadFile("exact.wav") == ReadFile("from.wav"));

    // With a solo and into stems, as from the start.
    ASSERT_EQ(Songtool("render --from-bar 3 --solo lead whole.txt lead.wav").exitCode, 0);
    ASSERT_EQ(Songtool("render --stems late late.txt").exitCode, 0);
    EXPECT_TRUE(ReadFile("lead.wav") == ReadFile("late/00-lead.wav"));
    ASSERT_EQ(Songtool("render --from-bar 3 --stems from whole.txt").exitCode, 0);
    EXPECT_TRUE(ReadFile("from/00-lead.wav") == ReadFile("late/00-lead.wav"));
}

TEST_F(FromBar, BadBarsSayWhy) {
    WriteFile("whole.txt", Text(kWhole));
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--from-bar 0 whole.txt",
         "--from-bar takes the bar to start at, counted from 1, such as --from-bar 9; "
         "found \"0\""},
        {"--from-bar 3-4 whole.txt", "found \"3-4\""},
        {"--from-bar 6 whole.txt", "bar 6 starts after the end of the song, which has 5 bars"},
        {"--from-bar 3 --bars 3-4 whole.txt", "usage: songtool render"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Songtool(std::string("render ") + c.arguments + " out.wav");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(Exists("out.wav"));
    }
}

// Play renders from the bar as it plays, rather than the whole stretch first.
TEST_F(FromBar, PlayStartsAtTheBar) {
    WriteFile("whole.txt", Text(kWhole));
    const Result played = Run("SDL_AUDIODRIVER=dummy timeout -k 2 20 " SONGTOOL_PATH, "play --from-bar 5 whole.txt");
    EXPECT_EQ(played.exitCode, 0) << played.err;
    EXPECT_NE(played.err.find("playing from bar 5 (8.000 .. 10.000 s, a fresh start)\n"), std::string::npos)
        << played.err;
    EXPECT_EQ(played.err.find("rendering first"), std::string::npos) << played.err;
}

// Auditioning fills its ring from the bar before the output starts: the
// bar's first hit comes within a quarter second of output (SDL plays a
// device buffer of 1024 frames of silence while the ring fills), not after
// a ring of silence. SDL's disk driver writes the output's frames (8000 a
// second here) to a file as it plays them.
TEST_F(FromBar, PlayIsHeardWithinHalfASecond) {
    WriteFile("whole.txt", Text(kWhole));
    const Result played = Run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw timeout -k 2 20 " SONGTOOL_PATH,
                              "play --from-bar 3 whole.txt");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const Bytes raw = ReadFile("out.raw");
    size_t first = 0;
    while (first + 4 <= raw.size() && raw[first] == 0 && raw[first + 1] == 0 && raw[first + 2] == 0 &&
           raw[first + 3] == 0) {
        first += 4;
    }
    ASSERT_LT(first, raw.size()) << "no sound at all";
    EXPECT_LT(first / 4, 2000u) << "the first sound came " << first / 4 / 8000.0 << " s into the output";
}

// Playback stops only once the output has taken the last sample: what the
// output received holds the render of the same selection whole, its end
// included, and only silence after it. The song ends on a held chord at
// full level, so a cut end shows.
TEST_F(FromBar, PlayDeliversTheLastSamples) {
    WriteFile("held.txt", Text("tempo 240\nrate 8000\nlength 2 bars\ntrack lead\n  device fm\n    volume = 1\n"
                               "  event 1:1 on C4\n  event 1:1 on G4\n  event 2:1 on E5\ntrack master\n"
                               "  input lead\n"));
    for (const char* selection : {"", "--from-bar 2 ", "--bars 2-2 "}) {
        SCOPED_TRACE(selection);
        const Result rendered = Songtool(std::string("render ") + selection + "held.txt held.wav");
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
        const Bytes wav = ReadFile("held.wav");
        ASSERT_GT(wav.size(), 44u);
        const Bytes song(wav.begin() + 44, wav.end());
        const Result played = Run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw timeout -k 2 20 " SONGTOOL_PATH,
                                  std::string("play ") + selection + "held.txt");
        ASSERT_EQ(played.exitCode, 0) << played.err;
        const Bytes raw = ReadFile("out.raw");
        // Where the song's first sound lies in the output.
        const auto sounding = [](const Bytes& bytes) {
            size_t at = 0;
            while (at < bytes.size() && bytes[at] == 0) ++at;
            return at / 4 * 4;
        };
        ASSERT_LT(sounding(song), song.size());
        ASSERT_LT(sounding(raw), raw.size()) << "no sound at all";
        ASSERT_GE(sounding(raw), sounding(song));
        const size_t offset = sounding(raw) - sounding(song);
        ASSERT_GE(raw.size(), offset + song.size())
            << "the output stopped " << (offset + song.size() - raw.size()) / 4 / 8000.0 << " s before the song's end";
        EXPECT_TRUE(std::equal(song.begin(), song.end(), raw.begin() + std::ptrdiff_t(offset)));
        EXPECT_TRUE(std::all_of(raw.begin() + std::ptrdiff_t(offset + song.size()), raw.end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

}  // namespace
