/*
 * Runs the built songtool as a separate process through ToolFixture, each test in a fresh work
 * folder, and checks its exit codes, its standard streams and the files it leaves behind. Songs
 * are built in memory with SongModel and SongWriter, written into the folder and passed to render,
 * check, info or build. InTerminal wraps a command in script so that the progress bar, which
 * songtool draws only on a terminal, can be seen. Failure cases compare the folder listing before
 * and after each command, so a failed command must leave no file behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "song_file/song_writer.h"
#include "tests/support/song_bytes.h"
#include "tests/tools/tool_fixture.h"

namespace {

using test::Bytes;

using test::Put;

// Appends exactly four characters of a RIFF tag with no terminating zero, so tag must hold at
// least four characters.
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

using test::SamplerBlock;

// A song at tempo 120 with one track and no devices or notes; the tests expect its render to be
// all zeros.
Bytes Silence(int32_t rate, double length) {
    SongModel writer(120, rate, length);
    writer.AddTrack();
    return SongWriter::Bytes(writer);
}

// The number printed after the clamping label on stderr, or -1 when the label is missing.
// std::stoll reads the leading digits and stops at the text after them, so "0 of 16000 values"
// gives 0.
int64_t ClampedValues(const std::string& err) {
    const std::string key = "clamped at the 16-bit rails: ";
    const size_t at = err.find(key);
    return at == std::string::npos ? -1 : std::stoll(err.substr(at + key.size()));
}

class SongtoolCommand : public ToolFixture {
protected:
    // songtool with a terminal for its standard streams (script makes one):
    // what it showed there, both streams, comes back as out.
    Result InTerminal(const std::string& arguments) const {
        // script runs the command on a pseudo-terminal: -q silences its own messages, -e passes on
        // the command's exit code, and /dev/null drops the typescript file. What the terminal
        // showed comes back on script's standard output.
        return Run("script -qec \"" SONGTOOL_PATH " " + arguments + "\" /dev/null", "");
    }
};

// That songtool render writes the bytes of player -w for the same song is
// checked on the embedded song itself, once, in the Release build's
// render_hash.embedded_song (a whole export takes minutes under the
// sanitizers); here, what it reports, on a short song.
TEST_F(SongtoolCommand, RenderReportsProgressTimeAndClamping) {
    // 3 s at 44,100 Hz is 132,300 samples per channel, which is the size checked below.
    SongModel song(128, 44100, 3.0);
    song.AddTrack().AddDevice(uint8_t(DeviceType::FmSynth)).Note(0, 60000, 57).Note(70000, 50000, 64);
    song.AddTrack().Input(0);
    WriteFile("song.bin", SongWriter::Bytes(song));
    const Result tool = Songtool("render song.bin tool.wav");
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    // The summary goes to stderr, so stdout stays empty even when the output is a file.
    EXPECT_EQ(tool.out, "");
    // 44 header bytes, then 4 bytes per sample: two channels of 16 bits each.
    EXPECT_EQ(ReadFile("tool.wav").size(), 44u + 4u * 132300u);
    // Into a file, no bar redrawn: a short render writes only its summary.
    EXPECT_EQ(tool.err.find('\r'), std::string::npos) << tool.err;
    EXPECT_EQ(tool.err.find("rendered "), std::string::npos) << tool.err;
    const Result shown = InTerminal("render song.bin shown.wav");
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // The bar has 32 cells with one filled, and it follows a carriage return so that each redraw
    // overwrites the last.
    EXPECT_NE(shown.out.find("\r[*-------------------------------]"), std::string::npos) << shown.out;
    // Drawing the bar must not change the audio: both renders must produce identical bytes.
    EXPECT_TRUE(ReadFile("shown.wav") == ReadFile("tool.wav"));
    EXPECT_NE(tool.err.find("wrote \"tool.wav\""), std::string::npos) << tool.err;
    EXPECT_NE(tool.err.find("wall time: "), std::string::npos) << tool.err;
    EXPECT_NE(tool.err.find("x real time"), std::string::npos) << tool.err;
    // A result of 0 or more shows that the clamping line was printed and parsed; -1 would mean it
    // was missing.
    EXPECT_GE(ClampedValues(tool.err), 0) << tool.err;
}

TEST_F(SongtoolCommand, RenderCutsTheLengthToWholeBlocks) {
    // At 16,384 Hz, a length of k / 32,768 s is exactly k / 2 samples.
    struct Case {
        int32_t halfSamples;  // rate x length, doubled
        int32_t samples;      // written per channel
        int32_t bars;
    };
    const Case cases[] = {
        {197, 0, 0},    // 98.5 -> 98 (ties to even) -> no whole block
        {399, 200, 1},  // 199.5 -> 200 -> two blocks, one bar (after the first block)
        {501, 200, 1},  // 250.5 -> 250 -> 200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfSamples);
        // For example, 399 / 32768 s at 16,384 Hz is 199.5 samples, the second case above.
        WriteFile("song.bin", Silence(16384, c.halfSamples / 32768.0));
        const Result result = Songtool("render song.bin out.wav");
        ASSERT_EQ(result.exitCode, 0) << result.err;

        // Each frame is 4 bytes: two channels of 16 bits.
        const uint32_t dataSize = 4 * uint32_t(c.samples);
        Bytes expected;
        PutTag(expected, "RIFF");
        // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes
        // plus the data.
        Put<uint32_t>(expected, dataSize + 36);
        PutTag(expected, "WAVE");
        PutTag(expected, "fmt ");
        Put<uint32_t>(expected, 16);
        Put<uint16_t>(expected, 1);  // PCM
        Put<uint16_t>(expected, 2);  // channels
        Put<uint32_t>(expected, 16384);
        // 16,384 frames per second times 4 bytes per frame.
        Put<uint32_t>(expected, 65536);  // bytes per second
        Put<uint16_t>(expected, 4);      // bytes per frame
        Put<uint16_t>(expected, 16);     // bits
        PutTag(expected, "data");
        Put<uint32_t>(expected, dataSize);
        // Every data byte is zero because the song has no notes.
        expected.resize(44 + dataSize, 0);  // silence
        EXPECT_TRUE(ReadFile("out.wav") == expected);

        const std::string shown = InTerminal("render song.bin shown.wav").out;
        size_t bars = 0;
        // Each "\r[" marks one drawing of the bar; the search restarts at at + 1 to step past the
        // match just found.
        for (size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1)) ++bars;
        EXPECT_EQ(bars, size_t(c.bars)) << shown;
    }
    // info says why the export is shorter than the song.
    WriteFile("song.bin", Silence(16384, 501 / 32768.0));
    // 501 / 2 = 250.5 samples, rounded to 250; two whole blocks of 100 give 200, and the last 50
    // are dropped.
    const Result info = Songtool("info song.bin");
    EXPECT_NE(info.out.find("samples: 250\nsamples exported: 200 (render and player -w write whole blocks of 100 "
                            "samples: the last 50 are not written)\n"),
              std::string::npos)
        << info.out;
}

TEST_F(SongtoolCommand, RenderNamesTheOutputAfterTheSongAndSumsUp) {
    // The folder name contains a dot, so the test only passes if the .wav name replaces the
    // extension of the file name alone, giving my.songs/intro.wav and not a name cut at the
    // folder's dot.
    std::filesystem::create_directory(Work() / "my.songs");
    WriteFile("my.songs/intro.bin", Silence(8000, 1.0));
    const Result result = Songtool("render my.songs/intro.bin");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 8,000 samples times 4 bytes, plus the 44-byte header.
    EXPECT_EQ(ReadFile("my.songs/intro.wav").size(), 44u + 4 * 8000);
    EXPECT_NE(result.err.find("wrote \"my.songs/intro.wav\"\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("song length: 1.000 s (8000 samples at 8000 Hz)\n"), std::string::npos) << result.err;
    // 16,000 values come from 8,000 samples times two channels.
    EXPECT_NE(result.err.find("clamped at the 16-bit rails: 0 of 16000 values\n"), std::string::npos) << result.err;
}

TEST_F(SongtoolCommand, RenderCountsClampedValues) {
    // An FM note at a gain of 1,000 spends most of its time at the rails.
    SongModel writer(120, 8000, 0.5);
    // The track has a gain of 1,000, and one note of 2,000 samples at velocity 127 is played on
    // device type 0.
    writer.AddTrack(1000.0f).AddDevice(0).Note(0, 2000, 60, 127);
    WriteFile("loud.bin", SongWriter::Bytes(writer));
    const Result result = Songtool("render loud.bin");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // More than 100 of the 8,000 values (4,000 samples times two channels) must be clamped.
    EXPECT_GT(ClampedValues(result.err), 100) << result.err;
}

TEST_F(SongtoolCommand, RenderFailuresSayWhatFailedAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string message;  // part of stderr
    };
    WriteFile("song.bin", Silence(8000, 2.0));
    Bytes broken = Silence(8000, 2.0);
    // Dropping the last byte leaves the track data one byte short, which produces the "only 19
    // bytes left" message below.
    broken.pop_back();
    WriteFile("broken.bin", broken);
    // 44,100 × 30,000 = 1,323,000,000 samples; at 4 bytes each, the size no longer fits the 32-bit
    // size fields of a WAV header.
    WriteFile("long.bin", Silence(44100, 30000.0));  // 1,323,000,000 samples: over 4 GiB of WAV data
    // Opening through this link succeeds, but every write to /dev/full fails with "No space left
    // on device".
    std::filesystem::create_symlink("/dev/full", Work() / "full.wav");
    // Snapshot of the folder; every case must leave it exactly as it is here, including no partial
    // output.
    const std::vector<std::string> before = Listing();
    const Case cases[] = {
        {"missing song", "render nothere.bin out.wav", 1,
         "songtool: nothere.bin: cannot open: No such file or directory"},
        {"song is a folder", "render . out.wav", 2, "songtool: .: is a folder, not a file"},
        {"output folder missing", "render song.bin nodir/out.wav", 1,
         "songtool: nodir/out.wav: cannot create the file: No such file or directory"},
        {"file size limit", "render song.bin out.wav", 1, "songtool: out.wav: write failed: File too large"},
        {"device full", "render song.bin full.wav", 1, "songtool: full.wav: write failed: No space left on device"},
        {"broken song", "render broken.bin out.wav", 2,
         "songtool: broken.bin: byte 16: track count 1 cannot fit: at least 20 bytes each, only 19 bytes left"},
        {"output is the song", "render song.bin ./song.bin", 2, "./song.bin: is the song file itself"},
        {"empty output name", "render song.bin ''", 2, "songtool: the output file name is empty"},
        {"too long for a WAV file", "render long.bin out.wav", 2, "1323000000 samples do not fit in a WAV file"},
        {"thread count not a number", "render --threads two song.bin out.wav", 2,
         "songtool: --threads takes a count from 1 to 64, not \"two\""},
        {"no threads", "render --threads 0 song.bin out.wav", 2,
         "songtool: --threads takes a count from 1 to 64, not \"0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where /dev/full is missing, the link dangles and the case is skipped.
        if (std::string(c.name) == "device full" && !std::filesystem::exists("/dev/full")) continue;
        // The size limit makes the first write past 4 KiB fail (ulimit
        // counts blocks of 512 or 1,024 bytes); the signal it raises is ignored.
        const std::string program =
            std::string(c.name) == "file size limit" ? "trap '' XFSZ; ulimit -f 8; " SONGTOOL_PATH : SONGTOOL_PATH;
        // The arguments pass through the shell as written, so '' in the empty-name case reaches
        // songtool as an empty argument.
        const Result result = Run(program, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(Listing(), before);
    }
    // No case, including the one that names song.bin as the output, may change the song.
    EXPECT_TRUE(ReadFile("song.bin") == Silence(8000, 2.0));
}

TEST_F(SongtoolCommand, CheckAndInfoDescribeAValidSong) {
    SongModel writer(140, 32000, 1.5);
    // The first track has a gain of 0.5. Below, it gets an FM device and then a sampler made of
    // two blocks with an uncompressed size of 1,000, which info reports as track 0 device 1.
    SongModel::Track& lead = writer.AddTrack(0.5f);
    lead.AddDevice(0).devices.push_back({2, SamplerBlock(2, 1000)});
    // The two notes, 30 and 90, give the note range 30..90, and one automation of two points goes
    // on device 0.
    lead.Note(0, 10, 30).Note(100, 10, 90).Automate(0, 5, {{0, 0.0f}, {10, 1.0f}});
    writer.AddTrack().AddDevice(7).Input(0, 1.0f, 2);
    // The last track takes both other tracks as inputs and becomes the master, which info lists
    // with inputs "1 0".
    writer.AddTrack().Input(1).Input(0);
    const Bytes bytes = SongWriter::Bytes(writer);
    WriteFile("song.bin", bytes);

    // The render's time, at the end of the estimate's line, follows the
    // costs measured on one machine: RenderCost's tests cover what it counts.
    const auto withoutTime = [](std::string text) {
        const size_t about = text.find(": about ");
        // Removes the text from ": about " up to the end of its line, leaving the newline, because
        // the time estimate depends on the machine.
        if (about != std::string::npos) text.erase(about, text.find('\n', about) - about);
        return text;
    };
    const Result check = Songtool("check song.bin");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(withoutTime(check.out), "song.bin: ok\nrender estimate: 0.0 voices and 1 effect at 32000 Hz\n");

    const Result info = Songtool("info song.bin");
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // The "bytes consumed" line must show the whole file, so every byte was read.
    const std::string size = std::to_string(bytes.size());
    // Voices: each FM note 10 samples and a release of 1.5 ms (48 samples),
    // each sampler note its 640 samples: 1,396 in 1.5 s. The compressor
    // works through all 48,000.
    EXPECT_EQ(withoutTime(info.out),
              "file: song.bin\n"
              "tempo: 140\n"
              "sample rate: 32000\n"
              "length seconds: 1.5\n"
              "samples: 48000\n"
              "samples exported: 48000 (all; render and player -w write whole blocks of 100 samples)\n"
              "tracks: 3\n"
              "channel buffer bytes: 1536000\n"  // 3 tracks x 4 channels x 32,000 floats
              "devices: 3\n"
              "devices fm: 1\n"
              "devices subtractive: 0\n"
              "devices sampler: 1\n"
              "devices distortion: 0\n"
              "devices eq: 0\n"
              "devices bitcrusher: 0\n"
              "devices delay: 0\n"
              "devices compressor: 1\n"
              "devices reverb: 0\n"
              "note starts: 2\n"
              "note releases: 2\n"
              "other events: 0\n"
              "note range: 30..90\n"
              "automations: 1\n"
              "automation points min: 2\n"
              "automation points max: 2\n"
              "inputs: 3\n"
              "side-chain inputs: 1\n"
              "tracks without devices: 2\n"
              "master: 2\n"
              "master inputs: 1 0\n"
              "empty samplers: 0\n"
              "sampler track 0 device 1: compressed bytes 130, blocks 2, decoded samples 640, uncompressed size "
              "1000\n"
              "voice-samples per second: 931\n"
              "effect-samples per second: 32000\n"
              "render estimate: 0.0 voices and 1 effect at 32000 Hz\n"
              "bytes consumed: " +
                  size + " of " + size + "\n");
}

TEST_F(SongtoolCommand, OutputThatCannotBeWrittenIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteFile("song.bin", Silence(8000, 1.0));
    for (const char* command : {"check", "info"}) {
        SCOPED_TRACE(command);
        // stdout goes straight to /dev/full, so result.out stays empty and only stderr is checked.
        const Result result = Run(SONGTOOL_PATH, std::string(command) + " song.bin", "/dev/full");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "songtool: standard output: write failed: No space left on device\n");
    }
}

// Broken song data is told as song data, even where its first bytes are
// not those of a good one (a tempo of -1 is four bytes of 0xff).
TEST_F(SongtoolCommand, EveryCommandRefusesABrokenSong) {
    SongModel badDevice(120, 8000, 1.0);
    // Type code 9 is one past the range 0..8.
    badDevice.AddTrack().AddDevice(9);
    // A tempo of -1 makes the file's first four bytes 0xff.
    SongModel badTempo(-1, 44100, 1.0);
    badTempo.AddTrack();
    const struct {
        Bytes bytes;
        const char* error;
    } cases[] = {
        {SongWriter::Bytes(badDevice), "byte 32, track 0, device 0: type code 9 is not a device type (0..8)"},
        {SongWriter::Bytes(badTempo), "byte 0: tempo -1 bpm outside 1..999"},
    };
    for (const auto& c : cases) {
        WriteFile("broken.bin", c.bytes);
        for (const char* command : {"check", "info", "render"}) {
            SCOPED_TRACE(command);
            const Result result = Songtool(std::string(command) + " broken.bin");
            // Exit code 2 means bad input, the same code the render failures use for a broken
            // song.
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, std::string("songtool: broken.bin: ") + c.error + "\n");
            // Render must not leave a WAV file behind, so broken.bin stays the only entry in the
            // folder.
            EXPECT_EQ(Listing(), std::vector<std::string>{"broken.bin"});
        }
    }
}

// "--" ends the options: a file whose name begins with "-" can be named.
TEST_F(SongtoolCommand, DoubleDashEndsTheOptions) {
    const std::string source =
        "tempo 120\nlength 1 bars\ntrack master\n  device fm\n  event 1:1 on C4\n"
        "  event 1:2 off C4\n";
    WriteFile("-song.txt", std::vector<uint8_t>(source.begin(), source.end()));
    // Without --, "-song.txt" is read as an option, which is a usage error.
    EXPECT_EQ(Songtool("build -song.txt").exitCode, 2);
    const Result build = Songtool("build --werror -- -song.txt");
    EXPECT_EQ(build.exitCode, 0) << build.err;
    EXPECT_TRUE(Exists("-song.bin"));
    EXPECT_TRUE(Exists("-song.names"));
    const Result check = Songtool("check -- -song.bin");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The name is shown with ./ in front.
    EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), "./-song.bin: ok\n");
    // Renders the text source directly, limited by --bars 1. After --, "--force.wav" is taken as
    // the output name, not as an option.
    const Result render = Songtool("render --bars 1 -- -song.txt --force.wav");
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_TRUE(Exists("--force.wav"));
    // The given output name replaces the default name built from the song.
    EXPECT_FALSE(Exists("-song.wav"));
}

TEST_F(SongtoolCommand, CommandLine) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string out;  // part of stdout
        std::string err;  // part of stderr
    };
    const Case cases[] = {
        {"", 2, "", "usage: songtool COMMAND"},
        {"--help", 0, "  check SONG ", ""},
        {"-h", 0, "  render ", ""},
        {"render --help", 0, "usage: songtool render ", ""},
        {"render", 2, "", "usage: songtool render "},
        {"render a.bin b.wav c d", 2, "", "usage: songtool render "},
        {"check", 2, "", "usage: songtool check SONG\n"},
        {"info a.bin b.bin", 2, "", "usage: songtool info SONG\n"},
        {"render --help", 0, "  OUT.wav       by default the song's name with .wav", ""},
        {"play --help", 0, "  --solo TRACK  ", ""},
        {"play --help", 0,
         "each time a\n                fresh start at the first bar, as --from-bar starts (not the exact", ""},
        {"render --help", 0, "  --tail S      go on S seconds (0..60) after the song's end", ""},
        {"build --help", 0, "by default the source's name with .bin", ""},
        {"dump --help", 0, "by default the source goes to standard output", ""},
        {"frobnicate song.bin", 2, "", "songtool: unknown command \"frobnicate\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Songtool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        // A usage error must print nothing on stdout, only on stderr.
        if (c.exitCode == 2) {
            EXPECT_EQ(result.out, "");
        }
    }
    const Result usage = Songtool("");
    // With no arguments the usage text lists every command, not only the first one.
    for (const char* command : {"  render ", "SONG [OUT.wav]", "  check SONG", "  info SONG"}) {
        EXPECT_NE(usage.err.find(command), std::string::npos) << command;
    }
}

}  // namespace
