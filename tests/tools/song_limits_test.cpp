// Songs that would need more memory than the limit: build says where in the
// source the limit is crossed, and --max-memory raises the limit.
#include <string>
#include <vector>

#include "engine/song_writer.h"
#include "tests/tools/tool_fixture.h"

namespace {

using SongLimits = ToolFixture;

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST_F(SongLimits, BuildNamesTheLineWhereTheSongOutgrowsTheLimit) {
    struct Case {
        const char* name;
        std::string source;
        std::string error;  // what stderr holds
    };
    // 1,521 tracks at 44,100 Hz fill 1 GB with channel buffers: the 1,522nd
    // (line 1,525) is one too many.
    std::string tracks = "tempo 120\nlength 1 bars\n\n";
    for (int t = 0; t < 1522; ++t) tracks += "track t" + std::to_string(t) + "\n";
    tracks += "track master\n";
    // At tempo 1 and 192 kHz a default delay holds 105 s of audio, 77 MB:
    // the 14th (line 19) crosses 1 GB.
    std::string delays = "tempo 1\nrate 192000\nlength 1 beats\n\ntrack echoes\n";
    for (int d = 0; d < 30; ++d) delays += "  device delay\n";
    delays += "track master\n  input echoes\n";
    const Case cases[] = {
        {"tracks", tracks,
         "song.txt:1525:7: the song cannot be played: 1523 tracks at 44100 Hz need 1025 MB of channel buffers, more "
         "than 1024 MB"},
        {"delays", delays,
         "song.txt:19:10: the song cannot be played: needs 77 MB, which takes the song to 1080 MB, more than the "
         "1024 MB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("song.txt", Text(c.source));
        const Result result = Songtool("build song.txt");
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("internal error"), std::string::npos) << result.err;
        EXPECT_FALSE(Exists("song.bin"));
    }
}

TEST_F(SongLimits, MaxMemoryRaisesTheLimitForEveryCommand) {
    SongWriter writer(1, 192000, 0.01);
    SongWriter::Track& echoes = writer.AddTrack();
    for (int d = 0; d < 30; ++d) echoes.AddDevice(6);
    writer.AddTrack().Input(0);
    WriteFile("echoes.bin", writer.Bytes());
    for (const char* command : {"check", "info"}) {
        SCOPED_TRACE(command);
        const Result refused = Songtool(std::string(command) + " echoes.bin");
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find("more than the 1024 MB allowed"), std::string::npos) << refused.err;
        const Result allowed = Songtool(std::string(command) + " --max-memory 4096 echoes.bin");
        EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    }
    for (const char* value : {"", "0", "-5", "4 GB", "lots"}) {
        SCOPED_TRACE(value);
        const Result result = Songtool(std::string("check echoes.bin --max-memory '") + value + "'");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("--max-memory takes a number of megabytes"), std::string::npos) << result.err;
    }
}

}  // namespace
