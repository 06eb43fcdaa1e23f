// Warnings of what is heard: routing mistakes that build but lose or double
// a track's sound (what is sent or fed into a track with an instrument,
// which replaces it; a track that reaches the same track twice), and notes
// heard as the track's synths tune them (pitchOffset, unison detune, an
// oscillator's coarse tuning, the fm carrier's ratio), and the fm
// sidebands they reach.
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
        {"an fm carrier at twice the note", "fm\n    op2Ratio = 2", "C7", "warning: C7 (note 96, heard at 4186 Hz"},
        {"an fm modulator at twice the note, modulating nothing", "fm\n    op1Ratio = 2", "C7", ""},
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

TEST(PitchWarnings, FmSidebandsPastHalfTheRateAreNamed) {
    // At 8000 Hz, half the rate is 4000 Hz. With both ratios 1, modDepth d
    // makes index 13.25 d² (0.3: 1.1925; 0.5: 3.3125) and the highest
    // partial counted lies at (1 + index) times the note plus once more the
    // modulator: C6 (1046.5 Hz) with modDepth 0.5 at 5.3125 x 1046.5 =
    // 5560 Hz. Feedback f makes a feedback index of 6.625 f² (0.3: 0.59625),
    // which divides the deviation (modulator) or the carrier's peak (carrier)
    // by 1 minus it.
    const struct {
        const char* name;
        const char* settings;  // of the fm synth
        const char* note;
        std::string expected;  // the one warning's start, or "" for none
    } cases[] = {
        {"deep modulation of C6", "modDepth = 0.5", "C6",
         "warning: C6 (note 84, fm sidebands up to 5560 Hz: carrier 1047 Hz, modulator 1047 Hz at index 3.3) on "
         "track \"master\" pass half the sample rate (4000 Hz): they fold back"},
        {"the same two octaves lower: 1390 Hz", "modDepth = 0.5", "C4", ""},
        {"a light index: 2.53 x 1046.5 = 2648 Hz", "modDepth = 0.2", "C6", ""},
        {"an index under 0.1 makes no sidebands worth hearing", "modDepth = 0.05", "C7", ""},
        {"a low carrier under a modulator four times the note: (1 + 4 x 1.1925) + 4 = 9.77 x 523.25",
         "modDepth = 0.3\n    op1Ratio = 4", "C5",
         "warning: C5 (note 72, fm sidebands up to 5112 Hz: carrier 523 Hz, modulator 2093 Hz at index 1.2)"},
        {"modDepth 0.3 on C6 alone: 3341 Hz", "modDepth = 0.3", "C6", ""},
        {"the modulator's feedback: 1 + 1.1925 / 0.40375 + 1 = 4.95 x 1046.5", "modDepth = 0.3\n    op1Feedback = 0.3",
         "C6", "warning: C6 (note 84, fm sidebands up to 5184 Hz"},
        {"the carrier's feedback: (1 + 1.1925) / 0.40375 + 1 = 6.43 x 1046.5", "modDepth = 0.3\n    op2Feedback = 0.3",
         "C6", "warning: C6 (note 84, fm sidebands up to 6729 Hz"},
        {"a feedback index past 1 is noise, no pitch to fold", "modDepth = 0.5\n    op1Feedback = 0.5", "C6", ""},
        {"modDepth 0.3 on C5 alone: 1670 Hz", "modDepth = 0.3", "C5", ""},
        {"the modulator's odd harmonics: 1 + 3 x 1.1925 + 5 = 9.58 x 523.25", "modDepth = 0.3\n    op1Harmonics = 1",
         "C5", "warning: C5 (note 72, fm sidebands up to 5011 Hz"},
        {"the carrier's fifth harmonic: 5 x (1 + 1.1925) + 1 = 11.96 x 523.25",
         "modDepth = 0.3\n    op2Harmonics = 0.5", "C5", "warning: C5 (note 72, fm sidebands up to 6259 Hz"},
        {"a carrier itself past half the rate: that warning alone", "modDepth = 0.5", "C8",
         "warning: C8 (note 108, 4186 Hz) on track \"master\" lies above half the sample rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> warnings =
            Warnings(std::string("tempo 120\nrate 8000\nlength 1 bars\ntrack master\n  device fm\n    ") + c.settings +
                     "\n  event 1:1 on " + c.note + "\n  event 1:2 off " + c.note + "\n");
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
