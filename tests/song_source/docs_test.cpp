// docs/song-format.md is what a musician writes from: its example builds,
// and it lists every parameter of every device.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/device_types.h"
#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/parameter_docs.h"
#include "tools/song_source/parameter_table.h"

namespace {

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, which the
// following find calls then fail on.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The repository root, two levels above the test data folder; the docs and data/kick.wav are read
// from there.
const std::string kRoot = std::string(TEST_DATA_DIR) + "/../..";

TEST(SongFormatDocs, TheCompleteExampleBuilds) {
    const std::string docs = ReadText(kRoot + "/docs/song-format.md");
    const std::string heading = "## A complete small song";
    const size_t section = docs.find(heading);
    ASSERT_NE(section, std::string::npos);
    // The example is the first fenced block after the heading. It opens with a bare "```" line
    // with no language tag, and +4 skips that fence line. `end` is the closing fence.
    const size_t start = docs.find("```\n", section) + 4;
    const size_t end = docs.find("```\n", start);
    ASSERT_NE(end, std::string::npos);
    // The example names kick.wav, so the file's bytes are served under that name.
    const std::string kick = ReadText(kRoot + "/data/kick.wav");
    const source_test::Built built = source_test::Build(docs.substr(start, end - start),
                                                        {{"kick.wav", std::vector<uint8_t>(kick.begin(), kick.end())}});
    EXPECT_TRUE(built.ok) << built.Where();
    // and is free of the mistakes songtool build warns about.
    std::vector<uint8_t> bytes;
    SourceError error;
    std::vector<SourceError> warnings;
    // Answers every file request with the kick bytes, whatever name is asked for, and always
    // succeeds.
    auto kickOnly = [&](const std::string&, std::vector<uint8_t>* out, std::string*) {
        out->assign(kick.begin(), kick.end());
        return true;
    };
    // This second build collects warnings. Each warning becomes a separate, labelled test failure,
    // so the example must build with none.
    ASSERT_TRUE(SongCompiler::Build(docs.substr(start, end - start), "", kickOnly, &bytes, &error, &warnings));
    for (const SourceError& warning : warnings) ADD_FAILURE() << warning.Text("example");
}

// Every device type needs a "### `name`" section, and every parameter in its table must appear in
// backticks within that section.
TEST(SongFormatDocs, ListEveryParameter) {
    const std::string docs = ReadText(kRoot + "/docs/song-format.md");
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        const std::string heading = std::string("### `").append(kDeviceTypes[size_t(type)].name).append("`");
        const size_t section = docs.find(heading);
        ASSERT_NE(section, std::string::npos) << heading;
        // The section ends at the next "### " heading. For the last section `end` is npos, and
        // substr then runs to the end of the document.
        const size_t end = docs.find("\n### ", section + 1);
        const std::string text = docs.substr(section, end - section);
        for (const ParameterDescription& entry : ParameterTable::For(type)) {
            const std::string quoted = std::string("`").append(entry.name).append("`");
            EXPECT_NE(text.find(quoted), std::string::npos) << heading << " " << entry.name;
        }
    }
}

}  // namespace

// The tables between the markers are what the devices' descriptions make;
// a change of a device's parameters shows up here until they are refreshed.
TEST(SongFormatDocs, ParameterTablesMatchTheDevices) {
    // Regenerating the tables from the devices' descriptions must give back the document
    // unchanged, character for character.
    const std::string docs = ReadText(kRoot + "/docs/song-format.md");
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        // A device type with no parameters needs no table and no marker.
        if (ParameterTable::For(type).empty()) continue;
        const std::string marker = std::string("<!-- parameters of ").append(kDeviceTypes[size_t(type)].name);
        EXPECT_NE(docs.find(marker), std::string::npos) << marker;
    }
    EXPECT_TRUE(ParameterDocs::Refreshed(docs) == docs)
        << "docs/song-format.md's parameter tables differ from the devices' descriptions; "
           "refresh them with: songtool parameters docs/song-format.md";
}

// Rows of the generated tables, worked out from the devices' documented
// curves: ranges are the ends of x = 0..1, defaults a fresh device's.
TEST(ParameterDocs, RowsCarryNameUnitRangeDefaultAndMeaning) {
    struct Case {
        DeviceType type;
        const char* row;
    };
    const Case cases[] = {
        {DeviceType::Compressor, "| `threshold` | dB | \u221236..0 | 0 | "},
        {DeviceType::Compressor, "| `attackTime` | ms | 0.2..1000.2 | 1 | time for the level to rise by full scale |"},
        {DeviceType::Compressor, "| `sideChain` |  | `off`, `on` | `off` | "},
        {DeviceType::Reverb, "| `roomSize` |  | `small`, `medium`, `large` | `medium` | "},
        {DeviceType::Reverb, "| `feedback` |  | 0.5..1 | 0.88 | decay; 1 never dies away |"},
        {DeviceType::Equalizer, "| `band2Q` |  | 0.33..12 | 1 | "},
        {DeviceType::StereoDelay, "| `rightOffset` | ms | 0..200 | 0 | "},
        {DeviceType::SubtractiveSynth, "| `pitchEnvAmount` | st | \u221236..36 | 0 | "},
        {DeviceType::SubtractiveSynth, "| `cutoff` | Hz | 20..20000 | 19980 | filter cutoff |"},
        {DeviceType::SubtractiveSynth, "also in st, 0..24: `osc2Coarse = 12 st` |"},
        {DeviceType::FmSynth, "| `pitchOffset` | st | 0..24 | 0 | transposes every note up |"},
        {DeviceType::FmSynth, "| `voiceCount` | voices | 1..16 | 1 | "},
        {DeviceType::FmSynth, "| `vibratoFreq` | rad/s | 7..77 | 7 | "},
        {DeviceType::FmSynth, "also in ratio, 1..33: `op1Coarse = 17 ratio` or `op1Ratio = 17` |"},
    };
    for (const Case& c : cases) {
        const std::string table = ParameterDocs::Table(int32_t(c.type));
        EXPECT_NE(table.find(c.row), std::string::npos) << c.row << "\nin\n" << table;
    }
}
