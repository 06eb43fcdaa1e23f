// Broken sources: each error names the line and column of the fault and says
// what was expected there.
#include <gtest/gtest.h>

#include <string>

#include "tests/song_source/source_test_helpers.h"

namespace {

using source_test::Build;

// One broken source and what its error must show: the place is matched exactly, but the message
// only as a substring, so a case can name just the telling part of a longer message.
struct Case {
    const char* name;
    std::string source;
    // The test prefixes "song.txt:" and appends ": ", so "1:7" can never match an error at "1:70".
    const char* where;    // "line:column"
    // Searched for anywhere in error.message; text before or after it is free.
    const char* message;  // part of the message
};

// Tempo and length are both required, as the "no tempo" and "no length" cases show; so most cases
// append their body here.
const std::string kHead = "tempo 120\nlength 2 bars\n";

TEST(SongErrors, NameTheLineColumnAndWhatWasExpected) {
    // Columns count from 1 and point at the faulty token. For example, in "bad track name", "track
    // " is 6 characters, so "9lives" starts at 3:7. In "unclosed quote", "    sample = " takes 13
    // columns, the quote sits at 14 and "my kick.wav" fills 15..25, so the error is at 5:26, the
    // line's end. In "grid longer than the pattern", six steps of a quarter beat each run 3/2
    // beats, more than the 1-beat length.
    const Case cases[] = {
        {"tempo out of range", "tempo 1200\n", "1:7", "expected a tempo in beats per minute (a whole number 1..999)"},
        {"no tempo", "length 2 bars\ntrack a\n", "1:1", "the song has no tempo"},
        {"no length", "tempo 120\ntrack a\n", "1:1", "the song has no length"},
        {"no tracks", kHead, "1:1", "the song has no tracks"},
        {"length unit", "tempo 120\nlength 2 bras\n", "2:10", "expected s, bars or beats after the number"},
        {"unknown statement", kHead + "tempi 3\n", "3:1", "expected tempo, rate, length, beatsPerBar, pattern or"},
        {"song setting in a track", kHead + "track a\n  tempo 100\n", "4:3", "is a song setting"},
        {"bad track name", kHead + "track 9lives\n", "3:7", "expected a track name"},
        {"same track twice", kHead + "track a\ntrack a\n", "4:7", "a second track named \"a\""},
        {"unknown device", kHead + "track a\n  device fmm\n", "4:10",
         "unknown device type \"fmm\"; expected one of fm, subtractive, sampler,"},
        {"misspelt parameter", kHead + "track a\n  device subtractive\n    cutof = 800 Hz\n", "5:5",
         "unknown parameter \"cutof\" for subtractive; did you mean \"cutoff\"?"},
        {"wrong unit", kHead + "track a\n  device subtractive\n    cutoff = 800 ms\n", "5:18",
         "cutoff takes the unit Hz"},
        {"out of range", kHead + "track a\n  device eq\n    band1Gain = 30 dB\n", "5:17", "band1Gain takes -24..24 dB"},
        {"set twice", kHead + "track a\n  device fm\n    volume = 0.5\n    volume = 0.6\n", "6:5",
         "volume is already set on line 5"},
        {"beyond the stored values", kHead + "track a\n  device fm\n    values = 3\n    volume = 0.5\n", "6:5",
         "stores 3 values (values = 3), so volume (index 17) is not among them"},
        {"setting without a device", kHead + "track a\n  gain 0.5\n  cutoff = 3\n", "5:3",
         "belongs right under a device line"},
        {"missing value", kHead + "track a\n  device fm\n    volume =\n", "5:13", "expected a value after \"=\""},
        {"bad grid step", kHead + "pattern p\n  grid C4 . H4\n", "4:13", "expected a step: a note such as C#3"},
        {"grid longer than the pattern", kHead + "pattern p\n  length 1 beats\n  grid C4 . . . . .\n", "5:3",
         "this grid runs 3/2 beats, longer than the pattern's length of 1 beats"},
        {"note without length", kHead + "pattern p\n  note 1:1 C4\n", "4:14", "expected the note's length"},
        {"beat beyond the bar", kHead + "track a\n  event 3:5 on C4\n", "4:9",
         "beat 5 in \"3:5\": a bar has beats 1..4"},
        {"tick beyond the beat", kHead + "track a\n  event 1:1:96 on C4\n", "4:9", "tick 96"},
        {"bad event kind", kHead + "track a\n  event 1:1 start C4\n", "4:13", "expected on, off or kind"},
        {"sample position in a play", kHead + "pattern p\n  grid C4\ntrack a\n  play p at @100\n", "6:13",
         "sample positions (@N) belong to events and automation points"},
        {"unknown pattern", kHead + "track a\n  play chorus\n", "4:8", "no pattern named \"chorus\""},
        {"misspelt pattern", kHead + "pattern hook\n  grid C4\ntrack a\n  play hooc\n", "6:8",
         "no pattern named \"hooc\"; did you mean \"hook\"?"},
        {"misspelt track", kHead + "track bass\ntrack b\n  input Bas\n", "5:9",
         "no track named \"Bas\"; did you mean \"bass\"?"},
        {"a whole number past its range", kHead + "track a\n  device fm\n    voiceCount = 17\n", "5:18",
         "voiceCount takes 1..16 voices, found \"17\""},
        {"transposed out of range", kHead + "pattern p\n  grid G9\ntrack a\n  play p transpose 200\n", "6:8",
         "transposing note 127 by 200 gives 327, outside 0..255"},
        {"input from below", kHead + "track a\n  input b\ntrack b\n", "4:9", "track \"b\" is not above this one"},
        {"input from nowhere", kHead + "track a\ntrack b\n  input zz\n", "5:9", "no track named \"zz\""},
        {"input gain", kHead + "track a\ntrack b\n  input a loud\n", "5:11", "expected a gain"},
        {"automate an unknown device", kHead + "track a\n  device fm\n  automate eq cutoff\n    1:1 0.5\n", "5:12",
         "no device named \"eq\" in track \"a\" (it has fm)"},
        {"automate an ambiguous device", kHead + "track a\n  device eq\n  device eq\n  automate eq band1Q\n    1 1\n",
         "6:12", "2 devices of this track are called \"eq\"; name them"},
        {"automation without points", kHead + "track a\n  device fm\n  automate fm volume\n", "5:12",
         "expected points under this automate line"},
        {"points out of order", kHead + "track a\n  device fm\n  automate fm volume\n    2:1 0.5\n    1:3 0.2\n", "7:5",
         "this point comes before the one above it"},
        {"point without automate", kHead + "track a\n  2:1 0.5\n", "4:3", "belongs right under an automate line"},
        {"a point before the song's start", kHead + "track a\n  device fm\n  automate fm volume\n    -1:1 0.5\n", "6:5",
         "a position has no sign: bars and beats count from 1 (1:1 is the song's first beat"},
        {"a point with a plus", kHead + "track a\n  device fm\n  automate fm volume\n    +2:1 0.5\n", "6:5",
         "a position has no sign"},
        {"a point without its bar", kHead + "track a\n  device fm\n  automate fm volume\n    :2 0.5\n", "6:5",
         "expected a position BAR:BEAT:TICK such as 3:2:48 (bars and beats from 1, 96 ticks a beat), found \":2\""},
        {"a point at bar 0", kHead + "track a\n  device fm\n  automate fm volume\n    0:1 0.5\n", "6:5",
         "bar 0 in \"0:1\": bars count from 1"},
        {"an event before the start", kHead + "track a\n  event -1:1 on C4\n", "4:9", "a position has no sign"},
        {"sampler parameter", kHead + "track a\n  device sampler\n    volume = 1\n", "5:5",
         "a sampler has no parameter \"volume\""},
        {"missing sample", kHead + "track a\n  device sampler\n    sample = missing.wav\n", "5:14",
         "cannot read the sample \"missing.wav\" (missing.wav): No such file or directory"},
        {"sample not a WAV", kHead + "track a\n  device sampler\n    sample = text.wav\n", "5:14",
         "the sample \"text.wav\": not a WAV file (no RIFF/WAVE header); expected a WAV file (8, 16, 24 or 32-bit, or "
         "float; any channels and rate) or a GSM 6.10 WAV file"},
        {"unclosed quote", kHead + "track a\n  device sampler\n    sample = \"my kick.wav\n", "5:26",
         "unclosed quote: expected a closing \""},
    };
    // text.wav exists but is only five bytes with no RIFF/WAVE header, so it reaches the header
    // check. missing.wav is not in the map, so Build's reader returns "No such file or directory",
    // which the error quotes.
    const source_test::Files files = {{"text.wav", {'h', 'e', 'l', 'l', 'o'}}};
    for (const Case& c : cases) {
        // One loop runs every case, so the case name is attached to any failure to show which one
        // broke.
        SCOPED_TRACE(c.name);
        const source_test::Built built = Build(c.source, files);
        // An ASSERT inside the loop returns from the whole test, so a case that builds stops the
        // cases after it from running.
        ASSERT_FALSE(built.ok);
        // For example, "4:7" becomes "song.txt:4:7: ", which must be the very start of Where().
        const std::string expected = std::string("song.txt:") + c.where + ": ";
        // Compares a prefix of the same length; on a mismatch, the full text is printed.
        EXPECT_EQ(built.Where().substr(0, expected.size()), expected) << built.Where();
        EXPECT_NE(built.error.message.find(c.message), std::string::npos) << built.Where();
    }
}

// Past the range, a level may be reached normalised on purpose; a count may
// not, so only the first is told of "norm".
TEST(SongErrors, OnlyContinuousSettingsSuggestNorm) {
    // A voice count of 17 is past the whole-number range 1..16, and its message must not mention
    // "norm" anywhere.
    const source_test::Built count = Build(kHead + "track a\n  device fm\n    voiceCount = 17\n", {});
    ASSERT_FALSE(count.ok);
    EXPECT_EQ(count.error.message.find("norm"), std::string::npos) << count.Where();
    // A gain of 30 dB is past -24..24 dB; this message must offer the same setting written as a
    // quoted norm value.
    const source_test::Built level = Build(kHead + "track a\n  device eq\n    band1Gain = 30 dB\n", {});
    ASSERT_FALSE(level.ok);
    EXPECT_NE(level.error.message.find("\"1.5 norm\""), std::string::npos) << level.Where();
}

// A recording in a form nothing here decodes.
TEST(SongErrors, UnknownSampleFormatSaysWhatIsTaken) {
    // A valid 100-sample, 440 Hz, 16-bit WAV at 44100 Hz, so the only fault is the tag written
    // next.
    std::vector<uint8_t> wav = source_test::SineWav(100);
    // Low byte first, as WAV stores its numbers.
    wav[20] = 0x34;  // format tag 0x1234
    wav[21] = 0x12;
    // In "    sample = ", the value starts at column 14: the opening quote, which is where the
    // error must point.
    const source_test::Built built =
        Build(kHead + "track a\n  device sampler\n    sample = \"st.wav\"\n", {{"st.wav", wav}});
    ASSERT_FALSE(built.ok);
    // find returning 0 means the message begins with the place and the quoted file name.
    EXPECT_EQ(built.Where().find("song.txt:5:14: the sample \"st.wav\": "), 0u) << built.Where();
    // The error ends with the list of formats that are taken, the same as for a file with no WAV
    // header.
    EXPECT_NE(built.Where().find("; expected a WAV file (8, 16, 24 or 32-bit, or float; any channels and rate) or a "
                                 "GSM 6.10 WAV file"),
              std::string::npos)
        << built.Where();
}

}  // namespace
