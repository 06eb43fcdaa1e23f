// The warnings of songtool build: each mistake in a small source, with the
// place it is reported at, and a clean song that draws none.
#include "tools/song_source/song_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/song_compiler.h"

namespace {

using source_test::Warnings;

// Two bars means the song ends at bar 3 beat 1, the end the warnings below report.
const std::string kHead = "tempo 120\nlength 2 bars\n";  // one bar is 2 s, 88,200 samples

// Each body must build without error and draw exactly one warning, whose text starts with the
// expected place and message.
TEST(SongWarnings, EachMistakeIsPointedOutWhereItIs) {
    struct Case {
        const char* name;
        std::string body;      // after kHead: lines 3 on
        std::string expected;  // the one warning: its place and the start of its message
    };
    const Case cases[] = {
        {"a track that reaches no output",
         "track lost\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\ntrack master\n",
         "3:7: warning: track \"lost\" reaches no output"},
        {"a repeated pattern of 3 beats",
         "pattern p\n  length 3 beats\n  grid C4 . . .\ntrack master\n  device fm\n  play p times 2\n",
         "8:8: warning: pattern \"p\" is 3 beats long, not whole bars of 4"},
        {"a repeated pattern of 6 beats: a bar and a half",
         "pattern p\n  length 6 beats\n  grid C4\ntrack master\n  device fm\n  play p times 2\n",
         "8:8: warning: pattern \"p\" is 6 beats long"},
        {"the same note twice at once",
         "track master\n  device fm\n  event 1:1 on C4\n  event 1:1 on C4\n  event 1:2 off C4\n",
         "6:3: warning: duplicated note: C4 starts twice at bar 1 beat 1 on track \"master\""},
        {"a note that starts while it sounds",
         "pattern p\n  grid E4 . . . . . . .\ntrack master\n  device fm\n  play p\n  event 1:2 on E4\n",
         "8:3: warning: overlapping notes: E4 starts at bar 1 beat 2 on track \"master\" while the one from bar 1 "
         "beat 1 still sounds"},
        {"a note after the end",
         "track master\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n  event 3:2 on D4\n  event 3:3 off D4\n",
         "7:3: warning: a note starts after the song's end (bar 3 beat 2; the song ends at bar 3 beat 1)"},
        {"a note where the song ends", "track master\n  device fm\n  play p at 3\npattern p\n  grid C4\n",
         "5:8: warning: a note starts where the song ends (bar 3 beat 1): it is never heard"},
        {"an automation point after the end",
         "track master\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n  automate fm volume\n    1:1 0.5\n"
         "    4:1 0.2\n",
         "9:5: warning: an automation point after the song's end (bar 4 beat 1"},
        {"a side-chain without a compressor listening",
         "track kick\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\ntrack master\n  sidechain kick\n"
         "  device compressor\n",
         "8:13: warning: a side-chain input, but no compressor of track \"master\" listens to it"},
        {"a compressor listening to no side-chain", "track master\n  device compressor duck\n    sideChain = on\n",
         "4:10: warning: the compressor \"duck\" of track \"master\" listens to the side-chain (sideChain = on), but "
         "the track has no side-chain input, so it never compresses"},
        {"a sampler without a recording", "track master\n  device sampler\n  event 1:1 on C4\n",
         "4:10: warning: the sampler \"sampler\" of track \"master\" has no recording and is silent"},
        {"a note never released",
         "track master\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n  event 2:1 on C4\n  event 2:1 on E4\n"
         "  event 2:2 off E4\n",
         "7:3: warning: a stuck note: C4 starts at bar 2 beat 1 on track \"master\" and nothing releases it"},
        {"a note below hearing", "pattern p\n  grid C-1\ntrack master\n  device subtractive\n  play p\n",
         "7:8: warning: C-1 (note 0, 8.2 Hz) on track \"master\" lies below what anyone hears (20 Hz)"},
        {"a note above hearing", "pattern p\n  grid E10\ntrack master\n  device fm\n  play p\n",
         "7:8: warning: E10 (note 136, 21096 Hz) on track \"master\" lies above what anyone hears"},
        {"a transposed note that aliases", "pattern p\n  grid A3\ntrack master\n  device fm\n  play p transpose 81\n",
         "7:8: warning: F#10 (note 138, 23680 Hz) on track \"master\" lies above half the sample rate (22050 Hz): "
         "it aliases"},
        {"the highest note", "track master\n  device fm\n  event 1:1 on D#20\n  event 1:2 off D#20\n",
         "5:3: warning: D#20 (note 255,"},
        {"a voice count past its range",
         "track master\n  device fm\n    voiceCount = 1.5 norm\n  event 1:1 on C4\n  event 1:2 off C4\n",
         "5:18: warning: voiceCount = 1.5 norm lies outside 0..1: it gives "},
        {"notes without an instrument", "track master\n  device reverb\n  event 1:2 on C4\n",
         "5:3: warning: notes on track \"master\", which has no instrument"},
        {"an instrument without notes", "track master\n  device delay\n  device subtractive pad\n",
         "5:10: warning: the instrument \"pad\" of track \"master\" never plays"},
    };
    // Warnings itself expects the build to succeed and gives each warning as "line:column:
    // message", in order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> warnings = Warnings(kHead + c.body);
        // When the count is wrong, every warning is printed so the extra or missing one shows.
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        // A result of 0 means the warning begins with the expected text; anything after it is not
        // checked.
        EXPECT_EQ(warnings[0].find(c.expected), 0u) << warnings[0];
    }
}

// Positions in messages are read back from samples, which rounding to whole
// samples may put a fraction early: a bar line still reads as beat 1 of its
// bar, whatever the tempo.
TEST(SongWarnings, PositionsAtBarLinesReadAsWritten) {
    const std::string body =
        "length 24 bars\n"
        "pattern hook\n  grid C4 . . .\n"
        "track lead\n  device fm\n"
        "  event 8:4:48 on C4\n"                                 // line 7: still sounding at bar 9
        "  play hook at 9\n"                                     // line 8
        "  play hook at 25\n"                                    // line 9
        "  play hook at 9999\n"                                  // line 10
        "  automate fm volume\n    1:1 0.5\n    26:3:48 0.2\n";  // point on line 13
    // At 44100 Hz, 120 gives a whole 22050 samples a beat, while 122, 128 and 137 do not (128
    // gives 20671.875), so bar lines round to whole samples.
    for (const int tempo : {120, 122, 128, 137}) {
        SCOPED_TRACE(tempo);
        const std::vector<std::string> warnings = Warnings("tempo " + std::to_string(tempo) + "\n" + body);
        const std::vector<std::string> expected = {
            "8:8: warning: overlapping notes: C4 starts at bar 9 beat 1 on track \"lead\" while the one from bar 8 "
            "beat 4.50 still sounds",
            "9:8: warning: a note starts where the song ends (bar 25 beat 1): it is never heard",
            "10:8: warning: a note starts after the song's end (bar 9999 beat 1; the song ends at bar 25 beat 1): it "
            "is never heard",
            "13:5: warning: an automation point after the song's end (bar 26 beat 3.50; the song ends at bar 25 beat "
            "1)",
        };
        // Compares the count, the order and every character of all four warnings.
        EXPECT_EQ(warnings, expected);
    }
}

// The same song is built twice, once collecting warnings and once without, and the two outputs are
// compared.
TEST(SongWarnings, ACleanSongDrawsNoneAndTheBytesStayTheSame) {
    // Back-to-back notes, a repeated pattern of whole bars, a side-chain a
    // compressor listens to (or whose switch is automated), a bus, a note
    // that ends exactly at the song's end.
    const std::string clean =
        kHead +
        "pattern p\n  grid C4 C4 - C4 | C4 . . . | . . . . | . . E4 E4\n  grid E4\n"
        "track kick\n  device fm\n  play p times 2\n"
        "track bass\n  sidechain kick\n  device subtractive\n  device compressor\n    sideChain = on\n"
        "  play p times 2 transpose -24\n"
        "track pad\n  sidechain kick\n  device fm\n  device compressor\n  event 2:4 on G4\n  event 3:1 off G4\n"
        "  automate compressor sideChain\n    1:1 on\n"
        "track bus\n  input pad\n  device reverb\n"
        "track master\n  input kick\n  input bass\n  input bus\n";
    std::vector<uint8_t> withWarnings;
    // No warnings are expected, and withWarnings receives the song data.
    EXPECT_EQ(Warnings(clean, &withWarnings), std::vector<std::string>{});
    std::vector<uint8_t> plain;
    SourceError error;
    // The reader refuses every file; this song names no sample, so it is never asked for one.
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string*) { return false; };
    // Called without a warnings vector, so no warnings are gathered here.
    ASSERT_TRUE(SongCompiler::Build(clean, "", noFiles, &plain, &error));
    // Collecting warnings must not change a single byte of the song data.
    EXPECT_EQ(withWarnings, plain);
}

TEST(SongWarnings, APatternPlayedManyTimesSaysItOnce) {
    const std::vector<std::string> warnings = Warnings(
        kHead + "pattern p\n  note 1:1 C4 1/2\n  note 1:1 C4 1/2\ntrack master\n  device fm\n  play p times 2\n");
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0].find("8:8: warning: duplicated note: C4 starts twice at bar 1 beat 1"), 0u) << warnings[0];
}

}  // namespace
