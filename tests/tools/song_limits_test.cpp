// Songs that would need more memory than the limit: build says where in the
// source the limit is crossed, and --max-memory raises the limit.
#include <string>
#include <vector>

#include "song_file/song_writer.h"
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
    SongModel writer(1, 192000, 0.01);
    SongModel::Track& echoes = writer.AddTrack();
    for (int d = 0; d < 30; ++d) echoes.AddDevice(6);
    writer.AddTrack().Input(0);
    WriteFile("echoes.bin", SongWriter::Bytes(writer));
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

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kUnderLimit = "";  // AddressSanitizer reserves terabytes of address space: no limit fits
#else
constexpr const char* kUnderLimit = "ulimit -v 1300000 && ";  // 1.2 times the 1 GB limit, and a little
#endif

TEST_F(SongLimits, CompilingASourceStaysWithinTheLimit) {
    struct Case {
        const char* name;
        std::string source;
        std::string error;  // what stderr holds
    };
    // 16 tracks, each playing 16 notes 100,000 times: 51 million events,
    // gigabytes had they all been built. The fourth track's play crosses
    // the limit.
    std::string plays =
        "tempo 999\nlength 1 s\nrate 8000\npattern p\n  step 1/64\n"
        "  grid C4 D4 E4 F4 G4 A4 B4 C5 C4 D4 E4 F4 G4 A4 B4 C5\n";
    for (int t = 0; t < 16; ++t) plays += "track t" + std::to_string(t) + "\n  device fm\n  play p times 100000\n";
    // One grid line of 2.2 million steps.
    std::string grid = "tempo 120\nlength 1 s\npattern p\n  grid ";
    for (int s = 0; s < 2200000; ++s) grid += "C4 ";
    grid += "\ntrack t\n  play p\n";
    // A WAV recording of 1,000 MB (a sparse file: nothing to read).
    const std::string wavHeader(
        "RIFF\x24\x00\x80\x3e"
        "WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00"
        "\x88\x58\x01\x00\x02\x00\x10\x00"
        "data\x00\x00\x80\x3e",
        44);
    WriteFile("big.wav", Text(wavHeader));
    std::filesystem::resize_file(Work() / "big.wav", 44 + 1000 * (int64_t(1) << 20));
    const std::string recording = "tempo 120\nlength 1 s\ntrack t\n  device sampler\n    sample = big.wav\n";
    // One track of 32 x 65,537 = 2,097,184 notes: 4,194,368 events, within
    // the memory limit, past what a track holds.
    std::string notes = "tempo 999\nlength 1 s\nrate 8000\npattern p\n  step 1/64\n  grid";
    for (int s = 0; s < 32; ++s) notes += " C4";
    notes += "\ntrack t\n  device fm\n  play p times 65537\n";
    const Case cases[] = {
        {"plays", plays,
         "song.txt:15:8: the song cannot be played: by this line it needs 1025 MB, more than the "
         "1024 MB allowed"},
        {"grid", grid, "song.txt:4:6291440: the source has more than 2097152 words here"},
        {"recording", recording, "song.txt:5:14: the song cannot be played: by this line it needs 2001 MB"},
        {"notes", notes, "song.txt:9:8: too many notes in this track (more than 2097152)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("song.txt", Text(c.source));
        for (const char* command : {"check", "build"}) {
            SCOPED_TRACE(command);
            const Result result = Run(std::string(kUnderLimit) + SONGTOOL_PATH, std::string(command) + " song.txt");
            EXPECT_EQ(result.exitCode, 2) << result.err;
            EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
            EXPECT_FALSE(Exists("song.bin"));
        }
    }
}

}  // namespace
