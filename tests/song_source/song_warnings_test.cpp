// The warnings of songtool build: each mistake in a small source, with the
// place it is reported at, and a clean song that draws none.
#include "tools/song_source/song_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/song_source/song_compiler.h"

namespace {

// "line:column: message" for each warning, in order.
std::vector<std::string> Warnings(const std::string& text, std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> data;
    SourceError error;
    std::vector<SourceError> warnings;
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string* reason) {
        *reason = "no files here";
        return false;
    };
    EXPECT_TRUE(SongCompiler::Build(text, "", noFiles, &data, &error, &warnings)) << error.Text("song.txt");
    if (bytes) *bytes = data;
    std::vector<std::string> lines;
    for (const SourceError& w : warnings) {
        lines.push_back(std::to_string(w.line) + ":" + std::to_string(w.column) + ": " + w.message);
    }
    return lines;
}

const std::string kHead = "tempo 120\nlength 2 bars\n";  // one bar is 2 s, 88,200 samples

TEST(SongWarnings, EachMistakeIsPointedOutWhereItIs) {
    struct Case {
        const char* name;
        std::string body;      // after kHead: lines 3 on
        std::string expected;  // the one warning: its place and the start of its message
    };
    const Case cases[] = {
        {"a track that reaches no output",
         "track lost\n  device fm\n  event 1:1 on C4\ntrack master\n",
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
         "track master\n  device fm\n  event 1:1 on C4\n  event 3:1 on D4\n",
         "6:3: warning: a note starts after the song's end (bar 3 beat 1; the song ends at bar 3 beat 1)"},
        {"an automation point after the end",
         "track master\n  device fm\n  event 1:1 on C4\n  automate fm volume\n    1:1 0.5\n    4:1 0.2\n",
         "8:5: warning: an automation point after the song's end (bar 4 beat 1"},
        {"a side-chain without a compressor listening",
         "track kick\n  device fm\n  event 1:1 on C4\ntrack master\n  sidechain kick\n  device fm\n"
         "  event 1:1 on C4\n  device compressor\n",
         "7:13: warning: a side-chain input, but no compressor of track \"master\" listens to it"},
        {"notes without an instrument",
         "track master\n  device reverb\n  event 1:2 on C4\n",
         "5:3: warning: notes on track \"master\", which has no instrument"},
        {"an instrument without notes",
         "track master\n  device delay\n  device subtractive pad\n",
         "5:10: warning: the instrument \"pad\" of track \"master\" never plays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> warnings = Warnings(kHead + c.body);
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_EQ(warnings[0].find(c.expected), 0u) << warnings[0];
    }
}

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
    EXPECT_EQ(Warnings(clean, &withWarnings), std::vector<std::string>{});
    std::vector<uint8_t> plain;
    SourceError error;
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string*) { return false; };
    ASSERT_TRUE(SongCompiler::Build(clean, "", noFiles, &plain, &error));
    EXPECT_EQ(withWarnings, plain);
}

TEST(SongWarnings, APatternPlayedManyTimesSaysItOnce) {
    const std::vector<std::string> warnings =
        Warnings(kHead + "pattern p\n  note 1:1 C4 1/2\n  note 1:1 C4 1/2\ntrack master\n  device fm\n  play p times 2\n");
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0].find("8:8: warning: duplicated note: C4 starts twice at bar 1 beat 1"), 0u) << warnings[0];
}

}  // namespace
