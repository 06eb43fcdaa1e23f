// Each command replaces its own output of its own kind; without --force none
// replaces a file it reads from or a file of another kind.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/wav_header.h"
#include "song_file/song_writer.h"
#include "tests/tools/pcm_wav.h"
#include "tests/tools/tool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Overwrite = ToolFixture;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A short recording.
Bytes Recording() { return test::PcmWav(2000, 500.0, 0.1); }

const char* kSource =
    "tempo 128\nlength 1 bars\n"
    "track kick\n  device sampler\n    sample = kick.wav\n  event 1:1 on C4\n"
    "track master\n  input kick\n";

// The musician's loop: each command replaces its own default output every
// time, with no flag, so what is heard is always the last edit.
TEST_F(Overwrite, EditBuildEditBuildRenderHearsTheLastEdit) {
    // A held sampler note through a master whose gain the edits change.
    auto source = [](const char* gain) {
        return Text(std::string("tempo 120\nlength 2 beats\n"
                                "track kick\n  device sampler\n    sample = kick.wav\n  event 1:1 on C4\n"
                                "track master\n  gain ") +
                    gain + "\n  input kick\n");
    };
    WriteFile("kick.wav", Recording());
    // The peak of the left channel of a 16-bit stereo WAV with a 44-byte header.
    auto peak = [this](const std::string& name) {
        const Bytes wav = ReadFile(name);
        int peakValue = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 4) {
            peakValue = std::max(peakValue, std::abs(int(int16_t(uint16_t(wav[i] | wav[i + 1] << 8)))));
        }
        return peakValue;
    };
    // The recording's own peak is about 20000; the master's gain scales it.
    const struct {
        const char* first;
        const char* second;
        const char* render;  // song.bin, or the source built in memory
        int low, high;       // the second edit's peak
    } rounds[] = {{"0", "1", "render song.bin", 15000, 21000},
                  {"1", "0.25", "render song.txt", 3500, 5500},
                  {"0.25", "0", "render song.bin", 0, 0}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.second);
        WriteFile("song.txt", source(round.first));
        const Result first = Songtool("build song.txt");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        WriteFile("song.txt", source(round.second));
        const Result second = Songtool("build song.txt");
        ASSERT_EQ(second.exitCode, 0) << second.err;
        const Result render = Songtool(round.render);
        ASSERT_EQ(render.exitCode, 0) << render.err;
        EXPECT_GE(peak("song.wav"), round.low);
        EXPECT_LE(peak("song.wav"), round.high);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"kick.wav", "song.bin", "song.names", "song.txt", "song.wav"}));
    // The dump of the last build replaces the dump of an earlier one.
    ASSERT_EQ(Songtool("dump song.bin -o copy.txt").exitCode, 0);
    const Bytes firstDump = ReadFile("copy.txt");
    WriteFile("song.txt", source("0.5"));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    const Result dump = Songtool("dump song.bin -o copy.txt");
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(ReadFile("copy.txt"), firstDump);
}

// Where an output goes, a file of another kind stays, named or not.
TEST_F(Overwrite, AFileOfAnotherKindIsKept) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", Recording());
    ASSERT_EQ(Songtool("build song.txt -o built.bin").exitCode, 0);
    const Bytes songData = ReadFile("built.bin");
    const struct {
        const char* command;
        const char* target;
        Bytes held;
        const char* message;
    } cases[] = {
        {"build song.txt", "song.bin", Recording(),
         "song.bin: holds a recording (a mono WAV file, as a sampler plays), "
         "not a song file"},
        {"build song.txt -o song.bin", "song.bin", Text("my own notes\n"), "holds something else, not a song file"},
        {"build song.txt", "song.names", Text(kSource), "song.names: holds a song source, not a names file"},
        {"render song.txt", "song.wav", songData, "song.wav: holds a song file, not a WAV file"},
        {"render song.txt song.wav", "song.wav", Text(kSource), "holds a song source, not a WAV file"},
        {"render built.bin out.wav", "out.wav", Text("# names for built.bin\nbeatsPerBar 4\ntrack kick sampler\n"),
         "holds a names file, not a WAV file"},
        {"dump built.bin -o copy.txt", "copy.txt", songData, "copy.txt: holds a song file, not a song source"},
        {"dump built.bin -o copy.txt", "copy.txt", Text("shopping list\n"), "holds something else, not a song source"},
        {"dump built.bin -o copy.txt", "copy-track0-device0.wav", Text(kSource),
         "copy-track0-device0.wav: holds a song source, not a recording"},
        // A render is stereo: a mono WAV is a recording, the musician's own,
        // even where the render's default output goes.
        {"render built.bin", "built.wav", Recording(),
         "built.wav: holds a recording (a mono WAV file, as a sampler plays), not a WAV file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + std::string(" over ") + c.target);
        WriteFile(c.target, c.held);
        const Result refused = Songtool(c.command);
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_EQ(ReadFile(c.target), c.held);
        const Result forced = Songtool(c.command + std::string(" --force"));
        EXPECT_EQ(forced.exitCode, 0) << forced.err;
        EXPECT_NE(ReadFile(c.target), c.held);
        std::filesystem::remove(Work() / c.target);
    }
    // The recording the source reads keeps its place as a default output.
    WriteFile("kick.txt", Text(kSource));
    const Result render = Songtool("render kick.txt");
    EXPECT_EQ(render.exitCode, 2);
    EXPECT_NE(render.err.find("kick.wav: the command reads this file; not replacing it"), std::string::npos)
        << render.err;
    EXPECT_EQ(ReadFile("kick.wav"), Recording());
}

TEST_F(Overwrite, AFileTheCommandReadsIsKeptEvenWhenNamed) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", Recording());
    for (const char* command : {"render song.txt kick.wav", "build song.txt -o kick.wav"}) {
        SCOPED_TRACE(command);
        const Result result = Songtool(command);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("kick.wav: the command reads this file"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile("kick.wav"), Recording());
    }
    EXPECT_EQ(Songtool("render --force song.txt kick.wav").exitCode, 0);
    EXPECT_NE(ReadFile("kick.wav"), Recording());
}

// A stereo recording is a WAV file as a render is: the song file built from
// a source that names it still keeps it, as its names file lists it (by a
// path from the names file's folder), named or where the default output goes.
TEST_F(Overwrite, ARecordingTheSongWasBuiltFromIsKept) {
    Bytes stereo;
    const auto header = PcmWavHeader(2, 44100, 1000);
    stereo.assign(header.begin(), header.end());
    for (int32_t i = 0; i < 4000; ++i) stereo.push_back(uint8_t(i * 7));
    for (const char* folder : {"src", "rec", "out"}) std::filesystem::create_directory(Work() / folder);
    WriteFile("rec/pad.wav", stereo);
    WriteFile("pad.wav", stereo);
    const std::string source = "tempo 128\nlength 1 bars\ntrack pad\n  device sampler\n    sample = ";
    WriteFile("src/song.txt", Text(source + "../rec/pad.wav\n  event 1:1 on C4\n"));
    WriteFile("pad.txt", Text(source + "pad.wav\n  event 1:1 on C4\n"));
    ASSERT_EQ(Songtool("build src/song.txt -o out/song.bin").exitCode, 0);
    ASSERT_EQ(Songtool("build pad.txt").exitCode, 0);
    struct Case {
        const char* command;
        const char* target;
    };
    for (const Case c : {Case{"render out/song.bin rec/pad.wav", "rec/pad.wav"}, Case{"render pad.bin", "pad.wav"}}) {
        SCOPED_TRACE(c.command);
        const Result refused = Songtool(c.command);
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(
            refused.err.find(std::string(c.target) + ": the song was built from this recording; not replacing it"),
            std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadFile(c.target), stereo);
        EXPECT_EQ(Songtool(c.command + std::string(" --force")).exitCode, 0);
        EXPECT_NE(ReadFile(c.target), stereo);
    }
}

TEST_F(Overwrite, StemsAreReplacedByNewerStems) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", Recording());
    ASSERT_EQ(Songtool("build song.txt -o song.bin").exitCode, 0);

    std::filesystem::create_directory(Work() / "stems");
    WriteFile("stems/00-kick.wav", Text("an older mix"));
    const Result stems = Songtool("render --stems stems song.bin");
    EXPECT_EQ(stems.exitCode, 2);
    EXPECT_NE(stems.err.find("00-kick.wav: holds something else, not a WAV file"), std::string::npos) << stems.err;
    EXPECT_EQ(ReadFile("stems/00-kick.wav"), Text("an older mix"));
    EXPECT_FALSE(Exists("stems/01-master.wav")) << "no stem is put in place unless all are";
    EXPECT_EQ(Songtool("render --force --stems stems song.bin").exitCode, 0);
    const Bytes whole = ReadFile("stems/00-kick.wav");
    // An older render where a stem goes is replaced.
    ASSERT_GT(whole.size(), 44u);
    Bytes older = whole;
    older[44] ^= 1;  // a sample of the data
    WriteFile("stems/00-kick.wav", older);
    EXPECT_EQ(Songtool("render --stems stems song.bin").exitCode, 0);
    EXPECT_EQ(ReadFile("stems/00-kick.wav"), whole);
}

// A FIFO at a stem's name (which would wait for a reader forever) is
// refused before rendering.
TEST_F(Overwrite, AStemThatIsAFifoIsRefused) {
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    std::filesystem::create_directory(Work() / "stems");
    ASSERT_EQ(mkfifo((Work() / "stems" / "00-kick.wav").c_str(), 0600), 0);
    const Result rendered = Run("timeout -k 2 20 " SONGTOOL_PATH, "render --stems stems song.txt");
    EXPECT_EQ(rendered.exitCode, 2) << rendered.err;
    EXPECT_NE(rendered.err.find("00-kick.wav: is a FIFO, which waits for a reader; not writing a stem into it"),
              std::string::npos)
        << rendered.err;
    EXPECT_FALSE(Exists("stems/01-master.wav"));
}

// A song named .names would have its names file written over it.
TEST_F(Overwrite, ASongNamedLikeItsNamesFileIsRefused) {
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    const Result built = Songtool("build song.txt -o out.names");
    EXPECT_EQ(built.exitCode, 2) << built.err;
    EXPECT_NE(built.err.find("out.names: its names file would have the same name"), std::string::npos) << built.err;
    EXPECT_FALSE(Exists("out.names"));
}

// The song and its names file go in place together: when the names cannot
// be written (a full disk), the song of the earlier build stays beside them.
TEST_F(Overwrite, ASongIsNotReplacedWhenItsNamesCannotBeWritten) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    const Bytes before = ReadFile("song.bin");
    std::filesystem::remove(Work() / "song.names");
    std::filesystem::create_symlink("/dev/full", Work() / "song.names");
    WriteFile("song.txt", Text(std::string(kSource) + "  gain 0.5\n"));
    const Result built = Songtool("build song.txt");
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("song.names: write failed: No space left on device"), std::string::npos) << built.err;
    EXPECT_EQ(ReadFile("song.bin"), before);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"kick.wav", "song.bin", "song.names", "song.txt"}));
}

// A names file that is the source itself (a link to it) is not written
// over the source, and the build says so (it was silently left out).
TEST_F(Overwrite, ANamesFileThatIsTheSourceIsNotWrittenAndSaysSo) {
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    std::filesystem::create_symlink("song.txt", Work() / "song.names");
    const Result built = Songtool("build song.txt");
    EXPECT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.err.find("song.names: is the song source itself (or a link to it); the names are not written"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(ReadFile("song.txt"), Text(kSource));
    EXPECT_TRUE(Exists("song.bin"));
}

// Standard output, named "-" or /dev/stdout (which leads to a pipe that no
// path names), takes the WAV as a file would, into a pipe or into a file
// the shell opened.
TEST_F(Overwrite, RenderWritesToStandardOutput) {
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    ASSERT_EQ(Songtool("render song.txt file.wav").exitCode, 0);
    for (const char* to : {"/dev/stdout | cat >out.wav", "- | cat >out.wav", "- >out.wav"}) {
        SCOPED_TRACE(to);
        const Result piped =
            Run("bash -c", std::string("'set -o pipefail; ") + SONGTOOL_PATH + " render song.txt " + to + "'");
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(ReadFile("out.wav"), ReadFile("file.wav"));
        std::filesystem::remove(Work() / "out.wav");
    }
    EXPECT_FALSE(Exists("-"));
}

// A terminal would show the WAV as garbage: refused, nothing written.
TEST_F(Overwrite, RenderRefusesATerminalAsStandardOutput) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
    WriteFile("kick.wav", Recording());
    WriteFile("song.txt", Text(kSource));
    // By its name or the system's: /dev/stdout on a terminal wrote the WAV
    // to the terminal.
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        const Result shown =
            Run("script -qec", std::string("'") + SONGTOOL_PATH + " render song.txt " + name + "' /dev/null");
        EXPECT_EQ(shown.exitCode, 2) << shown.out;
        EXPECT_NE(shown.out.find("standard output (\"-\") is a terminal"), std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find("RIFF"), std::string::npos);
        EXPECT_FALSE(Exists("-"));
    }
}

// dump -o - writes the source to standard output, as dump does without -o.
TEST_F(Overwrite, DumpWritesToStandardOutput) {
    WriteFile("song.txt", Text("tempo 120\nlength 1 bars\ntrack master\n  device fm\n  event 1:1 on C4\n"));
    const Result plain = Songtool("dump song.txt");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const Result dashed = Songtool("dump song.txt -o -");
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_EQ(dashed.out, plain.out);
    EXPECT_FALSE(Exists("-"));
}

}  // namespace

namespace {

// A source and its recordings go in place as one set: when one recording
// cannot be written (a full disk), neither the other recording nor the
// source changes, so a rebuild still gives the song of the earlier dump.
TEST_F(Overwrite, ADumpsSourceAndRecordingsArePlacedTogether) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteFile("kick.wav", Recording());
    WriteFile("snare.wav", test::PcmWav(2000, 700.0, 0.1));
    WriteFile("song.txt", Text("tempo 128\nlength 1 bars\n"
                               "track kick\n  device sampler\n    sample = kick.wav\n  event 1:1 on C4\n"
                               "track snare\n  device sampler\n    sample = snare.wav\n  event 1:1 on C4\n"
                               "track master\n  input kick\n  input snare\n"));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    const Result first = Songtool("dump song.bin -o out.txt");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::vector<std::string> recordings;  // as written, in order
    for (size_t at = first.err.find("wrote \""); at != std::string::npos; at = first.err.find("wrote \"", at + 1)) {
        const size_t from = at + 7;
        recordings.push_back(first.err.substr(from, first.err.find('"', from) - from));
    }
    ASSERT_EQ(recordings.size(), 2u) << first.err;
    const Bytes source = ReadFile("out.txt");
    const Bytes kick = ReadFile(recordings[0]);

    WriteFile("kick.wav", test::PcmWav(3000, 300.0, 0.1));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    std::filesystem::remove(Work() / recordings[1]);
    std::filesystem::create_symlink("/dev/full", Work() / recordings[1]);
    const Result second = Songtool("dump song.bin -o out.txt");
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(second.err.find("write failed: No space left on device"), std::string::npos) << second.err;
    EXPECT_EQ(ReadFile(recordings[0]), kick) << "the first recording changed without the rest";
    EXPECT_EQ(ReadFile("out.txt"), source);
}

}  // namespace
