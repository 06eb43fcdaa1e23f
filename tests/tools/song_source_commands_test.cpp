// songtool build, dump and render --stems, run as the program they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "dsp/rounding.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/tools/tool_fixture.h"
#include "tests/tools/pcm_wav.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the string's bytes into a byte vector with no terminator, the form WriteFile takes for
// sources and names files.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

using test::PcmWav;

// A sampler track playing pattern beat four times, an fm track holding A4 from 1:3 to 2:1, and a
// master taking both, lead at -3 dB. The sampler reads kick.wav, so each test using this writes
// that recording first.
const char* kSource =
    "tempo 128\nlength 2 bars\npattern beat\n  grid C4 . . . C4 . . .\n"
    "track drums\n  device sampler\n    sample = kick.wav\n  play beat times 4\n"
    "track lead\n  device fm\n    op2Decay = 80 ms\n  event 1:3 on A4\n  event 2:1 off A4\n"
    "track master\n  input drums\n  input lead -3 dB\n";

using SongSourceCommand = ToolFixture;

TEST_F(SongSourceCommand, BuildIsDeterministicAndChecks) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", PcmWav(3000));
    // Building twice, once with -o and once to the default name, and comparing the bytes shows
    // that the output does not depend on the run or on the name it is written under.
    ASSERT_EQ(Songtool("build song.txt -o a.bin").exitCode, 0);
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);  // song.bin by default
    EXPECT_EQ(ReadFile("a.bin"), ReadFile("song.bin"));
    EXPECT_FALSE(ReadFile("a.bin").empty());
    const Result check = Songtool("check a.bin");
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST_F(SongSourceCommand, BuildErrorsNameThePlaceAndWriteNothing) {
    // The cutoff of 0.5 Hz is below 20..20000 Hz. The error points at 5:14 because "    cutoff = "
    // takes 13 columns, so the value starts at column 14.
    WriteFile("song.txt", Text("tempo 128\nlength 2 bars\ntrack a\n  device subtractive\n    cutoff = 0.5 Hz\n"));
    const Result result = Songtool("build song.txt -o out.bin");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "song.txt:5:14: cutoff takes 20..20000 Hz, found \"0.5\" (a value outside that range can be given "
              "normalised, such as \"1.5 norm\")\n");
    // Only song.txt remains: the failed build left neither out.bin nor any temporary file.
    EXPECT_EQ(Listing(), std::vector<std::string>{"song.txt"});
}

TEST_F(SongSourceCommand, WarningsNameThePlaceAndWerrorMakesThemErrors) {
    // Track idle has an instrument but no notes, and the master has no "input idle", so two
    // warnings come. Their columns follow the same counting: "track " is 6 columns (name at 7), "
    // device " is 9 (type at 10).
    WriteFile("song.txt", Text("tempo 128\nlength 1 bars\ntrack idle\n  device fm\ntrack master\n"));
    const char* expected =
        "song.txt:3:7: warning: track \"idle\" reaches no output: no track on the way to the master (the last "
        "track) takes it; add \"input idle\" to the master or to a track that reaches it\n"
        "song.txt:4:10: warning: the instrument \"fm\" of track \"idle\" never plays: the track has no notes\n";
    const Result built = Songtool("build song.txt");
    EXPECT_EQ(built.exitCode, 0);
    EXPECT_EQ(built.err, expected);
    EXPECT_TRUE(Exists("song.bin"));
    // With --werror the same two warnings print, followed by a summary counting them; the exit
    // code is 2 and strict.bin is not created.
    const Result strict = Songtool("build --werror song.txt -o strict.bin");
    EXPECT_EQ(strict.exitCode, 2);
    EXPECT_EQ(strict.err,
              std::string(expected) + "songtool: song.txt: 2 warnings, taken as errors (--werror): nothing written\n");
    EXPECT_FALSE(Exists("strict.bin"));
    // Rendering the source says the same, and renders.
    const Result render = Songtool("render song.txt");
    EXPECT_EQ(render.exitCode, 0);
    // find returning 0 means render's stderr begins with exactly the build warnings, before
    // anything else it prints.
    EXPECT_EQ(render.err.find(expected), 0u) << render.err;
}

TEST_F(SongSourceCommand, DumpWritesASourceThatBuildsTheSameBytes) {
    WriteFile("song.txt", Text(kSource));
    WriteFile("kick.wav", PcmWav(3000));
    ASSERT_EQ(Songtool("build song.txt -o song.bin").exitCode, 0);
    const Result dump = Songtool("dump song.bin -o copy.txt");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_TRUE(Exists("copy-track0-device0.wav"));  // the recording, as GSM
    // Building the dumped source must give the original bytes, so dump loses nothing build reads.
    ASSERT_EQ(Songtool("build copy.txt -o again.bin").exitCode, 0);
    EXPECT_EQ(ReadFile("again.bin"), ReadFile("song.bin"));

    // To standard output, the recordings would have nowhere to go but the
    // current folder: -o is needed.
    const std::vector<std::string> before = Listing();
    const Result printed = Songtool("dump song.bin");
    EXPECT_EQ(printed.exitCode, 2);
    EXPECT_NE(printed.err.find("name the source with -o"), std::string::npos) << printed.err;
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(Listing(), before);
}

// Each track's channels 0 and 1 after its gain, and the master's stem is the
// normal render.
TEST_F(SongSourceCommand, StemsHoldEachTrack) {
    SongModel song(128, 44100, 0.5);
    // Track 0 has gain 0.5 and an fm instrument with two notes; the second track, the master,
    // takes track 0 at gain 2.
    SongModel::Track& lead = song.AddTrack(0.5f);
    lead.AddDevice(uint8_t(DeviceType::FmSynth));
    lead.Note(100, 8000, 69).Note(9000, 6000, 76);
    song.AddTrack().Input(0, 2.0f);
    const Bytes bytes = SongWriter::Bytes(song);
    WriteFile("song.bin", bytes);
    const Result stems = Songtool("render --stems stems song.bin");
    ASSERT_EQ(stems.exitCode, 0) << stems.err;
    ASSERT_EQ(Songtool("render song.bin mix.wav").exitCode, 0);
    // The master's stem is byte for byte the ordinary mix.
    EXPECT_EQ(ReadFile("stems/01-master.wav"), ReadFile("mix.wav"));
    const Bytes track = ReadFile("stems/00-track0.wav");
    const Bytes master = ReadFile("stems/01-master.wav");
    ASSERT_EQ(track.size(), master.size());
    // At least a 44-byte header plus 20,000 stereo frames of 4 bytes each, so the loop below
    // compares a real stretch of audio.
    ASSERT_GT(track.size(), 44u + 4 * 20000);

    // The track stem against the track's own channels, block by block.
    Song loaded(bytes.data());
    // 200 interleaved 16-bit values are 100 stereo frames, or 400 bytes of the stem, hence the
    // step of 400 through the file while the same song renders in step beside it.
    int16_t block[200];
    int64_t loud = 0;
    for (size_t at = 44; at < track.size(); at += 400) {
        loaded.Render(block, 200);
        for (int32_t i = 0; i < 200; ++i) {
            int16_t stem = 0;
            std::memcpy(&stem, track.data() + at + 2 * size_t(i), 2);
            // Value i of the block comes from channel i % 2 at frame i / 2 of the track's most
            // recent block.
            const float x = loaded.TrackAt(0).channels[size_t(i % 2)][size_t(i / 2)];
            // A stem sample is the track's float scaled by 32767, rounded and clamped. For example
            // x = -1.01 gives -33094.67, which clamps to -32768.
            ASSERT_EQ(stem, int16_t(std::clamp(RoundToInt(x * 32767.0), -32768, 32767)))
                << "value " << (at - 44) / 2 + size_t(i);
            int16_t mixed = 0;
            std::memcpy(&mixed, master.data() + at + 2 * size_t(i), 2);
            // Gain 2 makes the master about twice the stem; each side is rounded on its own, so
            // they may differ by 1.
            ASSERT_LE(std::abs(2 * stem - mixed), 1);  // the master takes the track at gain 2
            if (std::abs(stem) > 300) ++loud;
        }
    }
    // Requiring over 1000 samples above 300 in size keeps the comparison from passing on silence.
    EXPECT_GT(loud, 1000);
}

}  // namespace

namespace {

// build writes the names song data has no room for beside it; dump and
// render use them, and repeated bars come back as patterns with repeats.
TEST_F(SongSourceCommand, NamesAndRepeatsSurviveADump) {
    // Three beats a bar, so bars 3 and 4 start at beats 6 and 9. Each pattern is six eighth steps,
    // one bar of 3 beats. The devices carry the names synth and echo.
    WriteFile("song.txt",
              Text("tempo 120\nrate 8000\nbeatsPerBar 3\nlength 4 bars\n"
                   "pattern a\n  step 1/8\n  grid C4 E4 G4 C4 E4 G4\npattern b\n  step 1/8\n  grid F4 . . A4 . .\n"
                   "track lead\n  gain -3.5 dB\n  device fm synth\n  device delay echo\n"
                   "  play a times 2\n  play b at 3\n  play a at 4\n  automate synth volume\n"
                   "    1:1 0.5\n    4:1 0.2\n"
                   "track master\n  input lead -6 dB\n"));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    const std::string names = ReadText(Work() / "song.names");
    // The names file must start with this text. "play b 6 1 0" is pattern b at beat 6, which is
    // bar 3 with 3 beats a bar, and "note 1/2 1/2 64" is E4 half a beat into pattern a.
    EXPECT_EQ(names.find("# names for song.bin, written by songtool build\nbeatsPerBar 3\ntrack lead synth echo\n"
                         "play a 0 2 0\nplay b 6 1 0\nplay a 9 1 0\ntrack master\n"
                         "pattern a 3\nnote 0 1/2 60 100\nnote 1/2 1/2 64 100\n"),
              0u)
        << names;
    const Result dump = Songtool("dump song.bin -o copy.txt");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string copy = ReadText(Work() / "copy.txt");
    for (const char* line :
         {"beatsPerBar 3\n", "\npattern a\n  length 1 bars\n  note 1:1 C4 1/8\n  note 1:1:48 E4 1/8\n",
          "\ntrack lead\n  gain -3.5 dB\n  device fm synth\n", "  device delay echo\n",
          "  play a times 2\n  play b at 3\n  play a at 4\n", "  automate synth volume\n",
          "\ntrack master\n  input lead -6 dB\n"}) {
        EXPECT_NE(copy.find(line), std::string::npos) << line << "\n" << copy;
    }
    // The dump, with its restored patterns and device names, builds the same bytes as the
    // original.
    ASSERT_EQ(Songtool("build copy.txt -o again.bin").exitCode, 0);
    EXPECT_EQ(ReadFile("again.bin"), ReadFile("song.bin"));

    // Names alone (as an earlier songtool wrote them): bars become patterns.
    WriteFile("song.names", Text("beatsPerBar 3\ntrack lead synth echo\ntrack master\n"));
    ASSERT_EQ(Songtool("dump song.bin -o bars.txt").exitCode, 0);
    const std::string bars = ReadText(Work() / "bars.txt");
    for (const char* line : {"\npattern lead-1\n  note 1:1 C4 1/8\n  note 1:1:48 E4 1/8\n",
                             "  play lead-1 times 2\n  play lead-2 at 3\n  play lead-1 at 4\n"}) {
        EXPECT_NE(bars.find(line), std::string::npos) << line << "\n" << bars;
    }
    ASSERT_EQ(Songtool("render --stems stems song.bin").exitCode, 0);
    // The stem file takes the track's name from the names file.
    EXPECT_TRUE(Exists("stems/00-lead.wav"));

    // Names that do not fit the song are left aside, with a word why.
    WriteFile("song.names", Text("track one\n"));
    const Result stale = Songtool("dump song.bin -o stale.txt");
    ASSERT_EQ(stale.exitCode, 0) << stale.err;
    EXPECT_NE(stale.err.find("song.names: names 1 tracks, the song has 2; the names are not used\n"), std::string::npos)
        << stale.err;
    EXPECT_NE(ReadText(Work() / "stale.txt").find("\ntrack track0\n"), std::string::npos);
    WriteFile("song.names", Text("track lead 3x\ntrack master\n"));
    // A bad name is reported by line in the names file, even by info.
    EXPECT_NE(Songtool("info song.bin").err.find("song.names: line 1: \"3x\" is not a name"), std::string::npos);
}

}  // namespace

// songtool parameters rewrites a document's marked tables in place, keeps
// everything around them, and leaves an up-to-date document as it is.
TEST_F(SongSourceCommand, ParametersRefreshesTheMarkedTables) {
    // Without a file, parameters prints every table. The first line is fm's begin marker, and
    // fresh runs from the start through fm's end marker.
    const Result tables = Songtool("parameters");
    ASSERT_EQ(tables.exitCode, 0) << tables.err;
    const std::string begin = tables.out.substr(0, tables.out.find('\n') + 1);
    ASSERT_NE(begin.find("<!-- parameters of fm"), std::string::npos) << begin;
    const std::string end = "<!-- end of parameters of fm -->\n";
    ASSERT_NE(tables.out.find(end), std::string::npos);
    const std::string fresh = tables.out.substr(0, tables.out.find(end) + end.size());
    ASSERT_NE(fresh.find("| `op1Coarse` |"), std::string::npos);

    // A stale table sits between fm's markers, with text before and after; only the part between
    // the markers may change.
    WriteFile("doc.md", Text("# Before\n\n" + begin + "| stale | table |\n" + end + "\nAfter.\n"));
    const Result refreshed = Songtool("parameters doc.md");
    EXPECT_EQ(refreshed.exitCode, 0) << refreshed.err;
    const Bytes written = ReadFile("doc.md");
    EXPECT_EQ(std::string(written.begin(), written.end()), "# Before\n\n" + fresh + "\nAfter.\n");

    // The second run finds nothing to change and says so on standard output.
    const Result again = Songtool("parameters doc.md");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("up to date"), std::string::npos) << again.out;
    // A missing document gives exit code 1, not the 2 used for refused songs.
    EXPECT_EQ(Songtool("parameters missing.md").exitCode, 1);
}
