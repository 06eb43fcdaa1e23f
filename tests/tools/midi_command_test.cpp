// songtool import and export-midi, run as the program they are: on MIDI
// files that no one here wrote (shipped in Debian's openttd-openmsx, which
// scripts/setup installs), on the embedded song, and on broken input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/tool_fixture.h"
#include "tools/song_source/midi_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
using MidiCommand = ToolFixture;

// The tests below skip when a file in this folder is absent.
constexpr const char* kMusic = "/usr/share/games/openttd/baseset/openmsx/";

// Note starts in a MIDI file: note-ons of velocity 1 or more.
int64_t NoteStarts(const MidiFile& file) {
    int64_t count = 0;
    for (const MidiFile::Track& track : file.tracks) {
        // A status byte with high nibble 0x90 is a note-on on any channel. One with data2 of 0 is
        // a release and is not counted: 0x91 with 0x64 counts, 0x90 with 0 does not.
        for (const MidiFile::Event& event : track.events) count += (event.status & 0xf0) == 0x90 && event.data2 > 0;
    }
    return count;
}

// Format 1 files of several shapes: running status throughout (keep_on_rolling,
// harp_harmony), 65 tempo events (midnight_snow_run), 17 tracks
// (busy_schedule), no tempo at all (ttsong_iii_imuh3), 68 velocities and 18
// tempo events (be_sharp_bw_redfarn), notes of several channels in one track
// (harp_harmony, be_sharp_bw_redfarn), controllers on six tracks
// (chemistry_lab).
TEST_F(MidiCommand, ImportsRealFilesIntoSourcesThatBuild) {
    for (const char* name : {"keep_on_rolling", "harp_harmony", "midnight_snow_run", "busy_schedule",
                             "ttsong_iii_imuh3", "be_sharp_bw_redfarn", "chemistry_lab"}) {
        const std::string path = std::string(kMusic) + name + ".mid";
        // GTEST_SKIP leaves the whole test, so one missing file also skips every name after it in
        // the list.
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is missing: it comes with Debian's openttd-openmsx, which scripts/setup installs";
        }
        const Result imported = Songtool("import " + path + " -o " + name + ".txt");
        ASSERT_EQ(imported.exitCode, 0) << name << ": " << imported.err;
        const Result built = Songtool(std::string("build ") + name + ".txt");
        ASSERT_EQ(built.exitCode, 0) << name << ": " << built.err;
        // Every note of the file is a note of the song.
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The MIDI file is parsed here as well, apart from songtool. The note starts it holds can
        // then be checked against what info reports for the built song.
        MidiFile file;
        std::string error;
        ASSERT_TRUE(MidiFile::Read(bytes, &file, &error)) << error;
        const Result info = Songtool(std::string("info ") + name + ".bin");
        EXPECT_NE(info.out.find("note starts: " + std::to_string(NoteStarts(file)) + "\n"), std::string::npos)
            << name << "\n"
            << info.out;
    }
}

TEST_F(MidiCommand, ExportsTheEmbeddedSongAndImportsItBack) {
    WriteFile("song.bin", EmbeddedSong());
    const Result exported = Songtool("export-midi song.bin");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.err.find("wrote \"song.mid\""), std::string::npos) << exported.err;
    const Result imported = Songtool("import song.mid -o back.txt");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Exact equality means import reported nothing lost, since any loss would add lines before
    // "wrote".
    EXPECT_EQ(imported.err, "wrote \"back.txt\"\n");  // nothing the song could not hold
    ASSERT_EQ(Songtool("build back.txt").exitCode, 0);
    const Result original = Songtool("info song.bin");
    const Result back = Songtool("info back.bin");
    for (const char* line : {"note starts: ", "note releases: ", "samples: ", "tempo: "}) {
        // Line cuts from the label to the end of its line. A missing label gives an empty string,
        // so the non-empty check is needed to keep two absent lines from comparing equal.
        const auto Line = [&](const std::string& text) {
            const size_t at = text.find(line);
            return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
        };
        EXPECT_EQ(Line(back.out), Line(original.out)) << line;
        EXPECT_FALSE(Line(back.out).empty()) << line;
    }
}

TEST_F(MidiCommand, WritesTheSourceToStandardOutputWhenAsked) {
    WriteFile("song.bin", EmbeddedSong());
    ASSERT_EQ(Songtool("export-midi song.bin -o a.mid").exitCode, 0);
    // "-o -" sends the source to standard output, and the listing proves that no text file was
    // written. The flags show up in the source as the rate line and a default fm device.
    const Result imported = Songtool("import a.mid -o - --instrument fm --rate 48000");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("\nrate 48000\n"), std::string::npos);
    EXPECT_NE(imported.out.find("  device fm  # a default instrument: edit it\n"), std::string::npos);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.mid", "song.bin"}));
}

// A format-0 file: its one track holds two channels, in running status,
// with a system exclusive message, a mapped controller and a bend.
TEST_F(MidiCommand, ImportsAFormat0FileWithMappings) {
    const Bytes track = {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0x90, 0x3c, 0x64, 0x30, 0x3e,
                         0x50, 0x00, 0xb0, 0x4a, 0x10, 0x30, 0x4a, 0x7f, 0x00, 0xf0, 0x02, 0x01, 0xf7,
                         0x00, 0xe1, 0x00, 0x40, 0x10, 0x91, 0x40, 0x64, 0x30, 0x80, 0x3c, 0x00, 0x00,
                         0x3e, 0x00, 0x00, 0x81, 0x40, 0x00, 0x00, 0xff, 0x2f, 0x00};
    // The track's size is stored in the last byte of the MTrk length only, so this track must stay
    // under 256 bytes.
    Bytes file = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                  1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    WriteFile("zero.mid", file);
    // Each --map takes CH:CC=PARAMETER or CH:bend=PARAMETER. The expected automate lines show
    // channel 1 controller 74 becoming cutoff and channel 2's bend becoming pitchOffset.
    const Result imported = Songtool("import zero.mid --map 1:74=cutoff --map 2:bend=pitchOffset");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // What the song cannot hold is reported first, per kind, then the written file.
    EXPECT_EQ(
        imported.err,
        "zero.mid: not in the song: velocity: 3 notes with 2 different velocities; each note keeps its own, but no "
        "instrument plays louder or softer for it\n"
        "zero.mid: not in the song: system exclusive: 1 messages skipped\n"
        "wrote \"zero.txt\"\n");
    const std::string source = ReadText(Work() / "zero.txt");
    // The one MIDI track splits into one song track per channel, named track1-chN. Event times are
    // bar:beat:tick.
    for (const char* line :
         {"\ntrack track1-ch1  # MIDI track 1, channel 1\n", "\ntrack track1-ch2  # MIDI track 1, channel 2\n",
          "  event 1:1:48 on D4 80\n", "  automate subtractive cutoff  # channel 1 controller 74\n",
          "    1:1:48 0.12598425 norm\n    1:2 0.12598425 norm\n    1:2 1 norm\n",
          "  automate subtractive pitchOffset  # channel 2 pitch bend\n    1:2 0.5000305 norm\n", "\nlength 3 s\n"}) {
        EXPECT_NE(source.find(line), std::string::npos) << line << "\n" << source;
    }
    const Result built = Songtool("build zero.txt");
    EXPECT_EQ(built.exitCode, 0) << built.err;
}

TEST_F(MidiCommand, RefusesBadInputClearly) {
    // The MTrk length field starts at byte 18 (the 14 header bytes plus the 4-byte tag), which is
    // where the error points.
    WriteFile("broken.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0});
    WriteFile("song.bin", EmbeddedSong());
    // keep.mid really holds the start of a WAV file, so export-midi must refuse to write over it.
    WriteFile("keep.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Exit 1 is for a file that cannot be opened and exit 2 for bad arguments or bad content. Each
    // message is a prefix, because some go on with system text or with a full usage line.
    const std::vector<Case> cases = {
        {"import broken.mid", 2, "songtool: broken.mid: byte 18: the chunk says 256 bytes, but only 0 follow\n"},
        {"import missing.mid", 1, "songtool: missing.mid: "},
        {"import", 2, "usage: songtool import [--map CH:CC=PARAMETER]"},
        {"import song.bin --map 1:74", 2, "songtool: mapping \"1:74\" is not understood"},
        {"import song.bin --instrument sampler", 2,
         "songtool: --instrument takes fm or subtractive, found \"sampler\""},
        {"import song.bin --rate 100", 2, "songtool: --rate takes a sample rate of 8000..192000 Hz"},
        {"export-midi song.bin -o keep.mid", 2, "songtool: keep.mid"},
        {"export-midi", 2, "usage: songtool export-midi SONG"},
    };
    for (const Case& c : cases) {
        const Result result = Songtool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.err;
        // Only the start of stderr is compared, so messages followed by operating-system wording
        // still match.
        EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << c.arguments;
    }
    // Twelve bytes is the size written above, so the refused export left it untouched.
    EXPECT_EQ(ReadFile("keep.mid").size(), 12u);  // the WAV file stays
    EXPECT_FALSE(Exists("broken.txt"));
}

}  // namespace
