// Songs that would need more memory than the limit: build says where in the
// source the limit is crossed, and --max-memory raises the limit.
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/wav_header.h"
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

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kUnder200 = "";  // AddressSanitizer reserves terabytes of address space: no limit fits
#else
constexpr const char* kUnder200 = "ulimit -v 260000 && ";     // 1.2 times a limit of 200 MB, and a little
#endif

// Hostile inputs, each a few lines or a generated file, under an address
// limit of 1.2 times --max-memory 200: refused with the line or record that
// crosses the limit, or done within it. Each broke the limit before: lfo
// points went uncounted, the check kept a list for each stored value, a
// file was held twice while it was read, a long word was copied into every
// place that names its track, and dump followed a names file's billions of
// plays and wrote sources no build could read.
TEST_F(SongLimits, HostileInputsStayWithinTheLimit) {
    struct Case {
        const char* name;
        std::string command;  // given --max-memory 200
        int exitCode;
        std::string said;  // what stderr holds
    };
    // 10 tracks of an lfo of 16 points every 1/256 beat at tempo 999 for
    // 10 s: 6.8 million points, 330 MB when built.
    std::string lfo = "tempo 999\nlength 10 s\n";
    for (int t = 0; t < 10; ++t) {
        lfo += "track t" + std::to_string(t) +
               "\n  device subtractive\n  automate subtractive cutoff\n    lfo sine 1/1024 400 Hz 2 kHz\n";
    }
    WriteFile("lfo.txt", Text(lfo));
    // 300 equalizers of 100,000 stored values: 7 KB of source, 120 MB of
    // song data.
    std::string values = "tempo 120\nlength 1 s\ntrack t\n";
    for (int d = 0; d < 300; ++d) values += "  device eq\n    values = 100000\n";
    WriteFile("values.txt", Text(values));
    SongModel equalizers(120, 8000, 0.1);
    SongModel::Track& track = equalizers.AddTrack();
    for (int d = 0; d < 300; ++d) track.AddDevice(4, std::vector<float>(100000, 0.5f));
    WriteFile("values.bin", SongWriter::Bytes(equalizers));
    WriteFile("word.txt", Text("tempo 120\nlength 1 s\ntrack " + std::string(70000, 'a') + "\n"));
    // Sources of comments, read and not held twice, or larger than the
    // memory allowed (sparse files: nothing to write).
    for (auto [name, megabytes] : {std::pair{"comments.txt", 150}, std::pair{"huge.txt", 300}}) {
        WriteFile(name, Text("# comments\n#"));
        std::filesystem::resize_file(Work() / name, int64_t(megabytes) << 20);
    }
    // A song of 1.1 million automation points: more words than a source holds.
    SongModel points(120, 8000, 1.0);
    points.AddTrack().AddDevice(4).Automate(0, 0, std::vector<AutomationPoint>(1100000, {0, 0.5f}));
    WriteFile("points.bin", SongWriter::Bytes(points));
    // A names file beside a song that plays its pattern 2^31 - 1 times.
    WriteFile("plays.txt", Text("tempo 120\nlength 1 bars\npattern n\n  grid C4\ntrack t\n  device fm\n  play n\n"));
    ASSERT_EQ(Songtool("build plays.txt").exitCode, 0);
    WriteFile("plays.names", Text("beatsPerBar 4\ntrack t fm\nplay n 0 2147483647 0\npattern n 1/1000000\n"
                                  "note 0 1/1000000 60 100\n"));
    const Case cases[] = {
        {"lfo points", "check lfo.txt", 2,
         "lfo.txt:34:5: the song cannot be played: by this line it needs 222 MB, more than the 200 MB allowed"},
        {"stored values", "build values.txt", 2,
         "values.txt:529:14: the song cannot be played: by this line it needs 201 MB"},
        {"stored values in song data", "check values.bin", 0, "values.bin: ok"},
        {"a long word", "check word.txt", 2, "word.txt:3:65543: this word is longer than 65536 bytes"},
        {"comments", "check comments.txt", 2, "comments.txt:1:1: the song has no tempo"},
        {"a source past the memory", "info huge.txt", 2, "more than the 200 MB of memory allowed"},
        {"points past a source", "dump points.bin -o points.txt", 1, "more than the 2097152 a source holds"},
        {"a dump of large device blocks", "dump values.bin -o dumped.txt", 2,
         "values.bin: dumping it needs about 573 MB, more than the 200 MB allowed"},
        {"billions of plays", "dump plays.bin -o again.txt", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result =
            Run(std::string(kUnder200) + "timeout 60 " SONGTOOL_PATH, c.command + " --max-memory 200");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE((result.out + result.err).find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("internal error"), std::string::npos) << result.err;
    }
}

// A 16-bit mono recording of 2^27 + 1 samples (a sparse file of 256 MB),
// the plainest form, taken as it is: the cap on a recording's length holds
// for it too, whatever memory is allowed (before, it passed, as did a
// 900 MB one).
TEST_F(SongLimits, ARecordingPastTheSampleCapIsRefusedWhateverTheMemory) {
    constexpr int32_t kSamples = (1 << 27) + 1;
    const auto header = PcmWavHeader(1, 44100, kSamples);
    WriteFile("long.wav", std::vector<uint8_t>(header.begin(), header.end()));
    std::filesystem::resize_file(Work() / "long.wav", header.size() + 2 * uintmax_t(kSamples));
    WriteFile("long.txt", Text("tempo 120\nlength 1 bars\ntrack a\n  device sampler\n    sample = long.wav\n"));
    const Result result = Songtool("check --max-memory 8192 long.txt");
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("long.txt:5:14: the sample \"long.wav\": longer than 134217728 samples (2^27, the "
                              "most a recording may hold)"),
              std::string::npos)
        << result.err;
}

}  // namespace

namespace {

// 40 tracks of 16 notes in 16 unison voices: about 20 s of work for 1 s of
// song, 45 ms a block, estimated alike. The time limit is judged after
// every block (it was judged every 200, 9 s of work here), and a render
// whose estimate passes it many times over is refused before the first.
TEST_F(SongLimits, TheTimeLimitHoldsWhateverABlockCosts) {
    std::string dense = "tempo 120\nlength 1 s\n";
    for (int t = 0; t < 40; ++t) {
        dense += "track t" + std::to_string(t) + "\n  device subtractive\n    voiceCount = 16\n";
        for (int n = 0; n < 16; ++n) dense += "  event 1:1 on C" + std::to_string(2 + n % 4) + "\n";
    }
    WriteFile("dense.txt", Text(dense));
    struct Case {
        const char* name;
        const char* minutes;
        double within;  // seconds
        const char* said;
    };
    const Case cases[] = {
        {"by its pace", "0.05", 3.0 + 2.0, "songtool: this render would take about"},
        {"by its estimate", "0.001", 2.0, "by its estimate, far more than the 1 s allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const Result result = Songtool(std::string("render --threads 1 --max-minutes ") + c.minutes + " dense.txt");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_LT(seconds, c.within);
        EXPECT_FALSE(Exists("dense.wav"));
    }
}

}  // namespace
