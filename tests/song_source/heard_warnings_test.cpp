// Warnings of what is heard: routing mistakes that build but lose or double
// a track's sound (what is sent or fed into a track with an instrument,
// which replaces it; a track that reaches the same track twice), and notes
// heard as the track's synths tune them (pitchOffset, unison detune, an
// oscillator's coarse tuning, the fm carrier's ratio).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/song_compiler.h"

namespace {

using source_test::Warnings;

// Lines 1-6: a pad playing a note.
const std::string kPad = "tempo 120\nlength 1 bars\ntrack pad\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n";
// A track "lead" with an instrument, its lines from `routing` on.
const std::string kLead = "  device fm\n  event 1:1 on E4\n  event 1:2 off E4\n";

TEST(RoutingWarnings, LostAndDoubledSoundIsPointedOut) {
    const struct {
        const char* name;
        std::string rest;      // from line 7
        std::string expected;  // the one warning, or "" for none
    } cases[] = {
        {"a send into an instrument's track", "track lead\n" + kLead + "send pad to lead\ntrack master\n  input lead\n",
         "11:6: warning: track \"lead\" plays an instrument, which replaces the sound that comes in: \"pad\" is not "
         "heard through it"},
        {"an input of an instrument's track", "track lead\n  input pad\n" + kLead + "track master\n  input lead\n",
         "8:9: warning: track \"lead\" plays an instrument"},
        {"the same send twice",
         "track verb\n  device reverb\nsend pad to verb\nsend pad to verb -6 dB\ntrack master\n  input verb\n",
         "10:6: warning: \"pad\" already reaches \"verb\" (line 9): the two add up"},
        {"a send to where an input already takes it", "track master\n  input pad\nsend pad to master\n",
         "9:6: warning: \"pad\" already reaches \"master\" (line 8)"},
        {"the same input twice", "track master\n  input pad\n  input pad\n",
         "9:9: warning: \"pad\" already reaches \"master\" (line 8)"},
        {"a bus with one send, and the side-chain of an instrument's track: clean",
         "track verb\n  device reverb\nsend pad to verb\ntrack lead\n  sidechain pad\n" + kLead +
             "  device compressor\n    sideChain = on\ntrack master\n  input verb\n  input lead\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> warnings = Warnings(kPad + c.rest);
        if (c.expected.empty()) {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_EQ(warnings[0].find(c.expected), 0u) << warnings[0];
    }
}

TEST(PitchWarnings, TheNoteIsHeardAsTheSynthTunesIt) {
    // At 8000 Hz, half the rate is 4000 Hz: B7 (3951 Hz) just below it, C7
    // (2093 Hz) an octave under.
    const struct {
        const char* name;
        const char* device;    // the master's synth and its settings
        const char* note;      // the note played, at line 6 (or later)
        std::string expected;  // the one warning's start, or "" for none
    } cases[] = {
        {"an fm note as written", "fm", "C7", ""},
        {"an fm pitchOffset of an octave", "fm\n    pitchOffset = 12 st", "C7",
         "warning: C7 (note 96, heard at 4186 Hz as the synth's pitchOffset, detune and tuning move it) on track "
         "\"master\" lies above half the sample rate (4000 Hz)"},
        {"an fm carrier at twice the note", "fm\n    op1Ratio = 2", "C7", "warning: C7 (note 96, heard at 4186 Hz"},
        {"a subtractive oscillator an octave up", "subtractive\n    osc1Coarse = 12 st", "C7",
         "warning: C7 (note 96, heard at 4186 Hz"},
        {"a silent oscillator an octave up", "subtractive\n    osc2Coarse = 12 st", "C7", ""},
        {"B7 as written", "fm", "B7", ""},
        {"B7 with a unison voice a semitone up", "fm\n    voiceCount = 2\n    voiceDetune = 1 st", "B7",
         "warning: B7 (note 107, heard at 4186 Hz"},
        {"B7 with one voice: detune does nothing", "fm\n    voiceDetune = 1 st", "B7", ""},
        {"two octaves of pitchOffset on C6", "fm\n    pitchOffset = 24 st", "C6",
         "warning: C6 (note 84, heard at 4186 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("tempo 120\nrate 8000\nlength 1 bars\ntrack master\n  device ") +
                                   c.device + "\n  event 1:1 on " + c.note + "\n  event 1:2 off " + c.note + "\n";
        const std::vector<std::string> warnings = Warnings(source);
        if (c.expected.empty()) {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(c.expected), std::string::npos) << warnings[0];
    }
}

// A sampler plays each start through whatever the release: a note started
// again without an `off` is a hit, not an overlap; on a synth it is one.
TEST(RoutingWarnings, ASamplerHitStartedAgainIsNoOverlap) {
    for (const char* device : {"sampler", "fm"}) {
        SCOPED_TRACE(device);
        const std::vector<std::string> warnings =
            Warnings(std::string("tempo 120\nlength 1 bars\ntrack master\n  device ") + device +
                     "\n  event 1:1 on C4\n  event 1:2 on C4\n  event 1:3 off C4\n");
        const bool overlap = testing::PrintToString(warnings).find("overlapping notes") != std::string::npos;
        EXPECT_EQ(overlap, std::string(device) == "fm") << testing::PrintToString(warnings);
    }
}

// A pattern played past the song's end names its first lost note and how
// many more there are, once for its play line.
TEST(RoutingWarnings, APatternPastTheEndCountsItsLostNotes) {
    const std::vector<std::string> warnings = Warnings(
        "tempo 120\nlength 1 bars\npattern p\n  grid C4 D4 E4 F4\ntrack master\n  device fm\n"
        "  play p at 1:4:48\n");
    const std::vector<std::string> expected = {
        "7:8: warning: a note starts where the song ends (bar 2 beat 1) and 1 more from this line, up to bar 2 "
        "beat 1.25: they are never heard"};
    EXPECT_EQ(warnings, expected);
}

}  // namespace
