// No command replaces, without --force, a file it reads from or a file the
// user did not name whose content differs.
#include <string>
#include <vector>

#include "engine/song_writer.h"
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

TEST_F(Overwrite, ADefaultOutputNameNeverReplacesWhatDiffers) {
    // kick.txt renders to kick.wav by default: the recording it is built from.
    WriteFile("kick.txt", Text(kSource));
    WriteFile("kick.wav", Recording());
    const Result render = Songtool("render kick.txt");
    EXPECT_EQ(render.exitCode, 2);
    EXPECT_NE(render.err.find("kick.wav: the command reads this file; not replacing it"), std::string::npos)
        << render.err;
    EXPECT_EQ(ReadFile("kick.wav"), Recording());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"kick.txt", "kick.wav"}));

    // A default name holding something else.
    WriteFile("song.txt", Text(kSource));
    WriteFile("song.wav", Text("my own recording"));
    WriteFile("song.bin", Text("my own data"));
    for (const char* command : {"render song.txt", "build song.txt"}) {
        SCOPED_TRACE(command);
        const Result result = Songtool(command);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("exists and holds something else; not replacing it (name it as the output"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_EQ(ReadFile("song.wav"), Text("my own recording"));
    EXPECT_EQ(ReadFile("song.bin"), Text("my own data"));

    // Named, they are replaced; and so with --force.
    EXPECT_EQ(Songtool("render song.txt song.wav").exitCode, 0);
    EXPECT_EQ(Songtool("build --force song.txt").exitCode, 0);
    EXPECT_NE(ReadFile("song.wav"), Text("my own recording"));
    EXPECT_NE(ReadFile("song.bin"), Text("my own data"));
    // What holds the same content is written again without a word.
    const Result again = Songtool("build song.txt");
    EXPECT_EQ(again.exitCode, 0) << again.err;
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

TEST_F(Overwrite, StemsAndDumpedRecordingsKeepWhatDiffers) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", Recording());
    ASSERT_EQ(Songtool("build song.txt -o song.bin").exitCode, 0);

    std::filesystem::create_directory(Work() / "stems");
    WriteFile("stems/00-kick.wav", Text("an older mix"));
    const Result stems = Songtool("render --stems stems song.bin");
    EXPECT_EQ(stems.exitCode, 2);
    EXPECT_NE(stems.err.find("00-kick.wav: exists and holds something else"), std::string::npos) << stems.err;
    EXPECT_EQ(ReadFile("stems/00-kick.wav"), Text("an older mix"));
    EXPECT_FALSE(Exists("stems/01-master.wav")) << "no stem is put in place unless all are";
    EXPECT_EQ(Songtool("render --force --stems stems song.bin").exitCode, 0);
    EXPECT_TRUE(Exists("stems/01-master.wav"));
    EXPECT_EQ(Songtool("render --stems stems song.bin").exitCode, 0) << "the same stems again";

    WriteFile("copy-track0-device0.wav", Text("not a recording of this song"));
    const Result dump = Songtool("dump song.bin -o copy.txt");
    EXPECT_EQ(dump.exitCode, 2);
    EXPECT_NE(dump.err.find("copy-track0-device0.wav: exists and holds something else"), std::string::npos)
        << dump.err;
    EXPECT_FALSE(Exists("copy.txt"));
    EXPECT_EQ(Songtool("dump song.bin -o copy.txt --force").exitCode, 0);
    EXPECT_TRUE(Exists("copy.txt"));
}

}  // namespace
