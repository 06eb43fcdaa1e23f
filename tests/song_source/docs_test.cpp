// docs/song-format.md is what a musician writes from: its example builds,
// and it lists every parameter of every device.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "devices/device_type.h"
#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/parameter_table.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kRoot = std::string(TEST_DATA_DIR) + "/../..";

TEST(SongFormatDocs, TheCompleteExampleBuilds) {
    const std::string docs = ReadText(kRoot + "/docs/song-format.md");
    const std::string heading = "## A complete small song";
    const size_t section = docs.find(heading);
    ASSERT_NE(section, std::string::npos);
    const size_t start = docs.find("```\n", section) + 4;
    const size_t end = docs.find("```\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string kick = ReadText(kRoot + "/data/kick.wav");
    const source_test::Built built = source_test::Build(docs.substr(start, end - start),
                                                        {{"kick.wav", std::vector<uint8_t>(kick.begin(), kick.end())}});
    EXPECT_TRUE(built.ok) << built.Where();
    // and is free of the mistakes songtool build warns about.
    std::vector<uint8_t> bytes;
    SourceError error;
    std::vector<SourceError> warnings;
    auto kickOnly = [&](const std::string&, std::vector<uint8_t>* out, std::string*) {
        out->assign(kick.begin(), kick.end());
        return true;
    };
    ASSERT_TRUE(SongCompiler::Build(docs.substr(start, end - start), "", kickOnly, &bytes, &error, &warnings));
    for (const SourceError& warning : warnings) ADD_FAILURE() << warning.Text("example");
}

TEST(SongFormatDocs, ListEveryParameter) {
    const std::string docs = ReadText(kRoot + "/docs/song-format.md");
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        const std::string heading = std::string("### `").append(kDeviceTypes[size_t(type)].name).append("`");
        const size_t section = docs.find(heading);
        ASSERT_NE(section, std::string::npos) << heading;
        const size_t end = docs.find("\n### ", section + 1);
        const std::string text = docs.substr(section, end - section);
        for (const ParameterDescription& entry : ParameterTable::For(type)) {
            const std::string quoted = std::string("`").append(entry.name).append("`");
            EXPECT_NE(text.find(quoted), std::string::npos) << heading << " " << entry.name;
        }
    }
}

}  // namespace
