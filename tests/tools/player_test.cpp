#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "tests/tools/tool_fixture.h"

namespace {

using PlayerCommandLine = ToolFixture;

// What player -w prints for the embedded song, worked out from its header:
// the sample count is rate x length to the nearest integer (ties to even),
// cut to whole blocks of 100; a bar is drawn after every 200th block,
// starting with the first, with filled = position / count x 31 rounded and
// "*" for every index up to filled.
std::string ExpectedExportOutput(const std::string& path) {
    int32_t rate = 0;
    double length = 0.0;
    std::memcpy(&rate, kSongData + 4, sizeof rate);
    std::memcpy(&length, kSongData + 8, sizeof length);
    const int64_t count = int64_t(std::nearbyint(double(rate) * length)) / 100 * 100;
    std::string out = "WAV writer activated.\nRendering...\n";
    for (int64_t block = 0; block * 100 < count; block += 200) {
        const double filled = std::nearbyint(double(block * 100) / double(count) * 31.0);
        out += "\r[";
        for (int i = 0; i < 32; ++i) out += i <= filled ? '*' : '-';
        out += "]";
    }
    return out + "\n\nWAV file written to \"" + path + "\". Enjoy.\n";
}

// The one export of the whole embedded song in a build (ctest runs it as
// render_hash.embedded_song): its bytes are pinned, and everything else
// about it is checked on the way.
using PlayerExport = ToolFixture;

TEST_F(PlayerExport, WritesThePinnedBytesWithTheExactMessages) {
    if (!WHOLE_SONG_RENDERS) GTEST_SKIP() << "exports the whole 217.5 s song: not under the sanitizers";
    const Result result = Player("-w out.wav extra.wav");  // arguments after the path are ignored
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ExpectedExportOutput("out.wav"));
    EXPECT_EQ(result.out.find("Rendering...\n\r[*-------------------------------]"), 22u);
    ASSERT_EQ(Listing(), std::vector<std::string>{"out.wav"});
    int32_t rate = 0;
    double length = 0.0;
    std::memcpy(&rate, kSongData + 4, sizeof rate);
    std::memcpy(&length, kSongData + 8, sizeof length);
    const int64_t count = int64_t(std::nearbyint(double(rate) * length)) / 100 * 100;
    EXPECT_EQ(int64_t(ReadFile("out.wav").size()), 44 + 4 * count);
    const Result hash = Run("sha256sum", "out.wav");
    ASSERT_EQ(hash.exitCode, 0) << hash.err;
    EXPECT_EQ(hash.out.substr(0, 64), EMBEDDED_SONG_SHA256) << "player -w output changed";
}

// Without a path the export goes to out.wav: shown without rendering, by a
// folder of that name that refuses it at once.
TEST_F(PlayerCommandLine, SwitchAloneWritesOutWav) {
    std::filesystem::create_directory(Work() / "out.wav");
    const Result result = Player("-w");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("player: out.wav: cannot create the file: "), std::string::npos) << result.err;
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.wav"});
}

TEST_F(PlayerCommandLine, OtherFirstArgumentsSelectRealTimePlayback) {
    // --help too: the player has exactly one switch, and everything else plays.
    for (const char* arguments : {"-wx", "-W", "x -w", "-wx out.wav", "--help"}) {
        SCOPED_TRACE(arguments);
        const Result result = PlayerStopped(arguments);
        EXPECT_EQ(result.out.find("WAV writer activated."), std::string::npos) << result.out;
        EXPECT_EQ(Listing(), std::vector<std::string>{});
        // Without a sound card, the player's own message alone.
        EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
    }
}

TEST_F(PlayerCommandLine, EmptyPathIsAnError) {
    const Result result = Player("-w ''");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out.find("WAV writer activated."), std::string::npos) << result.out;
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

}  // namespace
