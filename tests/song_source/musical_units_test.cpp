// Musical units for parameters the song data stores otherwise: FM operator
// ratios, oscillator tuning in semitones, vibrato in Hz. Each value is
// checked against what the instrument makes of the stored number, with the
// instrument's own formula written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/curves.h"
#include "tests/song_source/source_test_helpers.h"

namespace {

// The stored values of the first device of the first track.
std::vector<float> Stored(const std::string& device, const std::string& settings) {
    const source_test::Built built =
        source_test::Build("tempo 120\nlength 1 bars\ntrack a\n  device " + device + "\n" + settings);
    EXPECT_TRUE(built.ok) << built.Where();
    if (!built.ok) return {};
    const SongModel song = source_test::Decode(built.bytes);
    const std::vector<uint8_t>& block = song.tracks.at(0).devices.at(0).state;
    std::vector<float> values(block.size() / 4 - 1);
    std::memcpy(values.data(), block.data(), values.size() * 4);
    return values;
}

// The FM voice: ratio = floor(coarse × 32.99) + 1 (coarse is parameter 1 for
// operator 1, 10 for operator 2).
TEST(MusicalUnits, FmRatiosAreTheWholeRatioTheVoicePlays) {
    for (int32_t ratio = 1; ratio <= 33; ++ratio) {
        SCOPED_TRACE(ratio);
        const std::string r = std::to_string(ratio);
        for (const std::string& settings : {"    op1Ratio = " + r + "\n    op2Coarse = " + r + " ratio\n",
                                            "    op1Coarse = " + r + " ratio\n    op2Ratio = " + r + "\n"}) {
            const std::vector<float> values = Stored("fm", settings);
            ASSERT_EQ(values.size(), 24u);
            EXPECT_EQ(std::floor(double(values[1]) * 32.99) + 1.0, ratio);
            EXPECT_EQ(std::floor(double(values[10]) * 32.99) + 1.0, ratio);
        }
    }
}

// The subtractive voice: semitones = floor(coarse × 24.99f) (coarse is
// parameter 3, 8 and 13).
TEST(MusicalUnits, OscillatorCoarseTuningInSemitones) {
    for (int32_t semitones = 0; semitones <= 24; ++semitones) {
        SCOPED_TRACE(semitones);
        const std::string s = std::to_string(semitones);
        const std::vector<float> values = Stored("subtractive", "    osc1Coarse = " + s + " st\n    osc2Coarse = " + s +
                                                                    " semitones\n" + "    osc3Coarse = " + s + " st\n");
        ASSERT_EQ(values.size(), 40u);
        for (const size_t index : {3u, 8u, 13u}) EXPECT_EQ(std::floor(double(values[index]) * 24.99f), semitones);
    }
}

// Vibrato in Hz is 2π times as many radians per second, to float precision.
TEST(MusicalUnits, VibratoRateInHz) {
    for (const double hz : {1.2, 5.0, 6.5, 12.0}) {
        SCOPED_TRACE(hz);
        char text[32];
        std::snprintf(text, sizeof text, "%g", hz);
        const std::vector<float> fm = Stored("fm", std::string("    vibratoFreq = ") + text + " Hz\n");
        ASSERT_EQ(fm.size(), 24u);
        EXPECT_NEAR(ParamToVibratoFreq(fm[21]), hz * 6.283185307179586, 1e-4 * hz);
        const std::vector<float> sub = Stored("subtractive", std::string("    vibratoFreq = ") + text + " hz\n");
        ASSERT_EQ(sub.size(), 40u);
        EXPECT_EQ(sub[32], fm[21]);
    }
}

TEST(MusicalUnits, MistakesSayWhichUnitWorksWithAnExample) {
    struct Case {
        std::string settings;
        std::string where;
    };
    const std::string fm = "tempo 120\nlength 1 bars\ntrack a\n  device fm\n";
    const std::string sub = "tempo 120\nlength 1 bars\ntrack a\n  device subtractive\n";
    const Case cases[] = {
        {fm + "    op1Coarse = 2\n",
         "song.txt:5:17: op1Coarse takes 0..1, found \"2\"; in ratio write it with the unit, for example "
         "\"op1Coarse = 17 ratio\""},
        {fm + "    op1Ratio = 2.5\n", "song.txt:5:16: op1Ratio takes whole numbers 1..33 ratio, found \"2.5\""},
        {fm + "    op2Ratio = 40\n", "song.txt:5:16: op2Ratio takes 1..33 ratio, found \"40\""},
        {fm + "    op1Ratio = 2\n    op1Coarse = 0.1\n", "song.txt:6:5: op1Coarse is already set on line 5"},
        {sub + "    osc2Coarse = 12 Hz\n",
         "song.txt:5:21: osc2Coarse takes no unit (or \"st\", or \"norm\"), found \"Hz\"; for example "
         "\"osc2Coarse = 12 st\""},
        {sub + "    osc2Coarse = 25 st\n", "song.txt:5:18: osc2Coarse takes 0..24 st, found \"25\""},
        {sub + "    cutoff = 800 ms\n",
         "song.txt:5:18: cutoff takes the unit Hz (or \"norm\"), found \"ms\"; for example \"cutoff = 5015 Hz\""},
        {fm + "    vibratoFreq = 20 Hz\n", "song.txt:5:19: vibratoFreq takes 1.114085..12.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const source_test::Built built = source_test::Build(c.settings);
        EXPECT_FALSE(built.ok);
        EXPECT_EQ(built.Where().find(c.where), 0u) << built.Where();
    }
}

}  // namespace
