// swing as drum machines count it: where the off-beat step of each pair
// lands, in percent of the pair. The old scale (a delay in percent of a
// step) is refused with the value it now has, and dump writes the new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/song_dumper.h"

namespace {

const std::string kHead = "tempo 120\nlength 1 bars\n";
const std::string kTail = "track master\n  device fm\n  play p\n";

// Each percent gives the notes placed by hand at the ticks it means (96 a
// beat: a pair of sixteenths is 48 ticks, so each percent point of the
// pair is 0.48 ticks).
TEST(Swing, PercentIsWhereTheOffBeatLandsInItsPair) {
    const struct {
        const char* swing;
        const char* offBeat;  // the second sixteenth's start
        const char* first;    // the first sixteenth's length, to the second
        const char* second;   // and the second's, to the next pair
    } cases[] = {
        {"swing 50", "1:1:24", "1/16", "1/16"},      // straight
        {"swing 75", "1:1:36", "3/32", "1/32"},      // a dotted feel
        {"swing 62.5%", "1:1:30", "5/64", "3/64"},   // the percent sign is allowed
        {"swing 75 1/8", "1:1:72", "3/16", "1/16"},  // pairs of eighths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swing);
        const bool eighths = std::string(c.swing).find("1/8") != std::string::npos;
        const std::string swung =
            kHead + "pattern p\n  " + c.swing + (eighths ? "\n  step 1/8" : "") + "\n  grid C4 D4\n" + kTail;
        const std::string placed =
            kHead + "pattern p\n  note 1:1 C4 " + c.first + "\n  note " + c.offBeat + " D4 " + c.second + "\n" + kTail;
        const source_test::Built a = source_test::Build(swung);
        const source_test::Built b = source_test::Build(placed);
        ASSERT_TRUE(a.ok) << a.Where();
        ASSERT_TRUE(b.ok) << b.Where();
        EXPECT_TRUE(a.bytes == b.bytes);
    }
}

// Below 50 is the old scale: refused where it stands, with the conversion
// (50 + N / 2); other mistakes say what is expected.
TEST(Swing, TheOldScaleIsRefusedWithItsConversion) {
    const struct {
        const char* line;
        const char* message;  // the start of the error at 4:9 (the amount)
    } cases[] = {
        {"swing 12", "swing counts as drum machines do"},
        {"swing 12", "as \"swing 12\" once meant, is \"swing 56\""},
        {"swing 30%", "is \"swing 65\""},
        {"swing 0 1/8", "is \"swing 50\""},
        {"swing 49", "is \"swing 74.5\""},
        {"swing 12.5", "is \"swing 56.25\""},
        {"swing 101", "expected the swing in percent, 50 (straight) to 100, found \"101\""},
        {"swing x", "expected the swing in percent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const source_test::Built built = source_test::Build(kHead + "pattern p\n  " + c.line + "\n  grid C4\n" + kTail);
        ASSERT_FALSE(built.ok);
        EXPECT_EQ(built.Where().find("song.txt:4:9: "), 0u) << built.Where();
        EXPECT_NE(built.Where().find(c.message), std::string::npos) << built.Where();
    }
}

}  // namespace
