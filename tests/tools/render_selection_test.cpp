// songtool render --bars, --solo and --mute, sources in place of song files,
// and the level report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/pcm_wav.h"
#include "tests/tools/tool_fixture.h"
#include "tools/songtool/level_report.h"
#include "tools/songtool/track_meter.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A kick that ducks the bass through a side-chain, and a track of noise (the
// one noise sequence is shared by every device that draws from it).
const char* kBand =
    "tempo 128\nlength 2 bars\n"
    "pattern hits\n  grid C4 . . . C4 . . . | C4 . . . C4 . . .\n"
    "pattern line\n  grid A2 . . . E3 . . . | G2 . . . D3 . . .\n"
    "track kick\n  device fm\n    op2Decay = 60 ms\n  play hits\n"
    "track hiss\n  device subtractive\n    osc1Level = 0\n    noiseLevel = 0.5\n  play line\n"
    "track bass\n  sidechain kick\n  device subtractive\n  device compressor\n    sideChain = on\n"
    "    threshold = -30 dB\n    ratio = 10\n  play line\n"
    "track master\n  input kick\n  input hiss\n  input bass\n";

const char* kStems[] = {"00-kick.wav", "01-hiss.wav", "02-bass.wav", "03-master.wav"};

using RenderSelection = ToolFixture;

TEST_F(RenderSelection, ASourceRendersAsTheSongFileItBuilds) {
    WriteFile("song.txt", Text(kBand));
    ASSERT_EQ(Songtool("build song.txt -o song.bin").exitCode, 0);
    const Result fromBinary = Songtool("render song.bin binary.wav");
    ASSERT_EQ(fromBinary.exitCode, 0) << fromBinary.err;
    const Result fromSource = Songtool("render song.txt source.wav");
    ASSERT_EQ(fromSource.exitCode, 0) << fromSource.err;
    EXPECT_EQ(ReadFile("source.wav"), ReadFile("binary.wav"));
    EXPECT_GT(ReadFile("source.wav").size(), 44u + 4 * 80000);
    for (const char* command : {"check", "info"}) {
        const Result result = Songtool(std::string(command) + " song.txt");
        EXPECT_EQ(result.exitCode, 0) << command << result.err;
    }
    WriteFile("broken.txt", Text("tempo 128\nlength 2 bars\ntrack a\n  device fm\n    cutoff = 3\n"));
    const Result broken = Songtool("render broken.txt out.wav");
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(broken.err.find("broken.txt:5:5: unknown parameter \"cutoff\" for fm"), 0u) << broken.err;
    EXPECT_FALSE(Exists("out.wav"));
}

TEST_F(RenderSelection, SoloWritesTheTracksStem) {
    WriteFile("song.txt", Text(kBand));
    ASSERT_EQ(Songtool("render --stems full song.txt").exitCode, 0);
    ASSERT_EQ(Songtool("render song.txt mix.wav").exitCode, 0);
    EXPECT_EQ(ReadFile("full/03-master.wav"), ReadFile("mix.wav"));
    const std::string names[] = {"kick", "1", "bass", "master"};  // by name or number
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(names[t]);
        const Result result = Songtool("render --solo " + names[t] + " song.txt solo.wav");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile("solo.wav"), ReadFile(std::string("full/") + kStems[t]));
    }
}

TEST_F(RenderSelection, MuteKeepsEveryOtherTrackAsInTheFullMix) {
    WriteFile("song.txt", Text(kBand));
    ASSERT_EQ(Songtool("render --stems full song.txt").exitCode, 0);
    const Result muted = Songtool("render --mute kick --stems muted song.txt");
    ASSERT_EQ(muted.exitCode, 0) << muted.err;
    // The kick still runs and still ducks the bass; the noise is the same.
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(kStems[t]);
        EXPECT_EQ(ReadFile(std::string("muted/") + kStems[t]), ReadFile(std::string("full/") + kStems[t]));
    }
    EXPECT_NE(ReadFile("muted/03-master.wav"), ReadFile("full/03-master.wav"));
    // With the kick and the bass muted the master holds the hiss alone.
    const Result hiss = Songtool("render --mute 0 --mute bass song.txt hiss.wav");
    ASSERT_EQ(hiss.exitCode, 0) << hiss.err;
    EXPECT_EQ(ReadFile("hiss.wav"), ReadFile("full/01-hiss.wav"));
    EXPECT_NE(hiss.err.find("selection: mute kick, mute bass\n"), std::string::npos) << hiss.err;
    // A muted master is silence.
    ASSERT_EQ(Songtool("render --mute master song.txt quiet.wav").exitCode, 0);
    Bytes silence = ReadFile("full/03-master.wav");
    std::fill(silence.begin() + 44, silence.end(), 0);
    EXPECT_EQ(ReadFile("quiet.wav"), silence);
}

// Bar starts worked out by hand: a bar of 4 beats at 128 bpm and 44,100 Hz
// is 82,687.5 samples, so bar 2 starts at 82,688 (a tie, to even) and bar 4
// at 248,062 (248,062.5, to even); the song's 4 bars are 330,750 samples,
// written as 330,700 (whole blocks of 100).
TEST_F(RenderSelection, BarsWriteTheirStretchOfTheFullRender) {
    struct Case {
        std::string song;
        std::string bars;
        int32_t first;
        int32_t end;
    };
    const std::string at128 = "tempo 128\nlength 4 bars\n";
    const std::string waltz = "tempo 120\nrate 8000\nbeatsPerBar 3\nlength 4 bars\n";
    const std::string body =
        "pattern p\n  grid C4 E4 G4 C5 | D4 F4 A4 D5\ntrack lead\n  device subtractive\n    ampRelease = 900 ms\n"
        "  play p times 3\ntrack master\n  input lead\n  device delay\n";
    const Case cases[] = {
        {at128, "2-3", 82688, 248062}, {at128, "4", 248062, 330700},
        {at128, "1-99", 0, 330700},    {waltz, "2", 12000, 24000},  // 3 beats of half a second
        {waltz, "2-3", 12000, 36000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song + c.bars);
        WriteFile("song.txt", Text(c.song + body));
        ASSERT_EQ(Songtool("render song.txt full.wav").exitCode, 0);
        const Result result = Songtool("render --bars " + c.bars + " song.txt part.wav");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Bytes full = ReadFile("full.wav");
        const Bytes part = ReadFile("part.wav");
        ASSERT_EQ(part.size(), 44 + 4 * size_t(c.end - c.first));
        EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), full.begin() + 44 + 4 * c.first));
        const uint32_t dataSize =
            uint32_t(part[40]) | uint32_t(part[41]) << 8 | uint32_t(part[42]) << 16 | uint32_t(part[43]) << 24;
        EXPECT_EQ(dataSize, 4u * uint32_t(c.end - c.first));
    }
    // Song data has no bar length of its own: the source's comes from the
    // names file build writes beside it; without that a bar is 4 beats (at
    // 120 bpm and 8,000 Hz, 16,000 samples).
    ASSERT_EQ(Songtool("build song.txt -o song.bin").exitCode, 0);
    ASSERT_EQ(Songtool("render song.bin full.wav").exitCode, 0);
    const Bytes full = ReadFile("full.wav");
    for (const int32_t barSamples : {12000, 16000}) {
        SCOPED_TRACE(barSamples);
        if (barSamples == 16000) std::filesystem::remove(Work() / "song.names");
        ASSERT_EQ(Songtool("render --bars 2 song.bin part.wav").exitCode, 0);
        const Bytes part = ReadFile("part.wav");
        ASSERT_EQ(part.size(), 44 + 4 * size_t(barSamples));
        EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), full.begin() + 44 + 4 * barSamples));
    }
}

TEST_F(RenderSelection, BadSelectionsSayWhyAndWriteNothing) {
    struct Case {
        std::string arguments;
        std::string message;  // part of stderr
    };
    WriteFile("song.txt", Text(kBand));
    const std::vector<std::string> before = Listing();
    const Case cases[] = {
        {"--bars 0 song.txt", "--bars takes a range of bars such as 9-12"},
        {"--bars 3-2 song.txt", "--bars takes a range of bars such as 9-12"},
        {"--bars x song.txt", "found \"x\""},
        {"--bars 3 song.txt", "song.txt: bar 3 starts after the end of the song, which has 2 bars of 4 beats at 128"},
        {"--solo snare song.txt", "no track \"snare\"; the tracks are 0 kick, 1 hiss, 2 bass, 3 master"},
        {"--mute 4 song.txt", "no track \"4\""},
        {"--mute Bas song.txt", "no track \"Bas\"; did you mean \"bass\"? the tracks are 0 kick"},
        {"song.txt --bars", "usage: songtool render"},
        {"--bars 1 --bars 2 song.txt", "usage: songtool render"},
        {"--stems dir song.txt out.wav", "usage: songtool render"},
        {"--stems dir --solo kick song.txt", "--solo does not go with --stems"},
        {"--tail -1 song.txt",
         "--tail takes the seconds to render on after the song's end, 0 to 60, such as "
         "--tail 4; not \"-1\""},
        {"--tail 61 song.txt", "not \"61\""},
        {"--tail 1e9 song.txt", "not \"1e9\""},
        {"--tail nan song.txt", "not \"nan\""},
        {"--tail 2s song.txt", "not \"2s\""},
        {"--tail 1 --bars 1 song.txt", "--tail renders on after the song's end, but bar 1 ends before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Songtool("render " + c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(Listing(), before);
    }
}

// --tail goes on after the song's end with no new notes: the file is the
// plain render, then the echo dying away, where the plain render stops at
// the song's last sample. At 8000 Hz and 120 bpm a bar is 16,000 samples.
TEST_F(RenderSelection, ATailRingsOnAfterTheSongsEnd) {
    WriteFile("echo.txt", Text("tempo 120\nrate 8000\nlength 1 bars\ntrack lead\n  device fm\n  device delay\n"
                               "    feedback = 0.6\n  event 1:4 on C5\n  event 1:4:48 off C5\ntrack master\n"
                               "  input lead\n"));
    ASSERT_EQ(Songtool("render echo.txt plain.wav").exitCode, 0);
    const Result tailed = Songtool("render --tail 1.5 echo.txt tailed.wav");
    ASSERT_EQ(tailed.exitCode, 0) << tailed.err;
    EXPECT_NE(tailed.err.find("tail: 1.500 s rendered on after the song's end"), std::string::npos) << tailed.err;
    const Bytes plain = ReadFile("plain.wav");
    const Bytes tail = ReadFile("tailed.wav");
    ASSERT_EQ(plain.size(), 44u + 4 * 16000);
    ASSERT_EQ(tail.size(), 44u + 4 * (16000 + 12000));
    EXPECT_TRUE(std::equal(plain.begin() + 44, plain.end(), tail.begin() + 44)) << "the song itself changed";
    // The echoes go on past the end: sound in the tail's first half second.
    EXPECT_TRUE(std::any_of(tail.begin() + 44 + 4 * 16000, tail.begin() + 44 + 4 * 20000, [](uint8_t b) { return b; }));
    // From a bar, and into stems, the tail is as long.
    ASSERT_EQ(Songtool("render --tail 1.5 --from-bar 1 --stems stems echo.txt").exitCode, 0);
    EXPECT_EQ(ReadFile("stems/01-master.wav"), tail);
}

// A WAV file holds at most 4 GB: what is written must fit, not the whole
// song (a bar of a song of 6,000 s at 192 kHz was refused).
TEST_F(RenderSelection, AnExcerptOfASongTooLongForAWavFileIsWritten) {
    WriteFile("long.txt", Text("tempo 120\nrate 192000\nlength 6000 s\ntrack master\n  device fm\n"));
    const Result whole = Songtool("render long.txt");
    EXPECT_EQ(whole.exitCode, 2) << whole.err;
    EXPECT_NE(whole.err.find("samples do not fit in a WAV file"), std::string::npos) << whole.err;
    const Result bar = Songtool("render --bars 1 long.txt");
    EXPECT_EQ(bar.exitCode, 0) << bar.err;
    EXPECT_EQ(ReadFile("long.wav").size(), 44u + 4u * 384000u);  // 2 s of stereo 16-bit
}

// Outputs are written beside their place and renamed when complete: a
// render that fails leaves the files that were there.
TEST_F(RenderSelection, AFailedRenderLeavesTheOldFiles) {
    WriteFile("song.txt", Text(kBand));
    // An earlier render (stereo: a mono WAV is a recording, kept).
    ASSERT_EQ(Songtool("render song.txt mix.wav").exitCode, 0);
    std::vector<uint8_t> lastGood = ReadFile("mix.wav");
    ASSERT_GT(lastGood.size(), 44u);
    lastGood[44] ^= 1;
    WriteFile("mix.wav", lastGood);
    std::filesystem::create_directory(Work() / "stems");
    std::filesystem::create_symlink("/dev/full", Work() / "stems" / "03-master.wav");
    // The size limit makes the first write past 4 KiB fail.
    const Result mix = Run("trap '' XFSZ; ulimit -f 8; " SONGTOOL_PATH, "render song.txt mix.wav");
    EXPECT_EQ(mix.exitCode, 1);
    EXPECT_NE(mix.err.find("songtool: mix.wav: write failed: File too large"), std::string::npos) << mix.err;
    EXPECT_EQ(ReadFile("mix.wav"), lastGood);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"mix.wav", "song.txt", "stems"}));
    if (std::filesystem::exists("/dev/full")) {
        // The master's stem goes to a full device: the other stems are not
        // put in place either.
        const Result stems = Songtool("render --stems stems song.txt");
        EXPECT_EQ(stems.exitCode, 1);
        EXPECT_NE(stems.err.find("stems/03-master.wav: write failed: No space left on device"), std::string::npos)
            << stems.err;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Work() / "stems")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"03-master.wav"});
    }
}

TEST_F(RenderSelection, PlayTakesTheSameChoices) {
    WriteFile("song.txt", Text(kBand));
    const Result bad = Songtool("play --bars 5 song.txt");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bar 5 starts after the end of the song"), std::string::npos) << bad.err;
    const Result usage = Songtool("play --solo");
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(
        usage.err.find(
            "usage: songtool play [CHOICES] [--watch] [--loop] SONG\nCHOICES: --bars A-B, --from-bar N, --solo TRACK"),
        std::string::npos)
        << usage.err;
    // Where there is no sound card it stops after rendering; where there is
    // one it plays the bar, which the song's end cuts to 165,300 samples.
    const Result played = Run("timeout -k 2 20 " SONGTOOL_PATH, "play --bars 2 --solo kick song.txt");
    EXPECT_NE(played.err.find("rendering first: bars 2 (1.875 .. 3.748 s), solo kick\n"), std::string::npos)
        << played.err;
    EXPECT_EQ(played.err.find("ALSA lib"), std::string::npos) << played.err;
    EXPECT_EQ(Listing(), std::vector<std::string>{"song.txt"});
}

TEST_F(RenderSelection, TheReportGivesEveryTracksLevelsAndWarns) {
    WriteFile("song.txt", Text("tempo 120\nrate 8000\nlength 1 bars\npattern p\n  grid A4 . . .\n"
                               "track loud\n  gain 1000\n  device fm\n  play p\n"
                               "track faint\n  gain -50 dB\n  device fm\n  play p\n"
                               "track below\n  gain -100 dB\n  device fm\n  play p\n"
                               "track master\n  input faint\n  input below\n"));
    const Result result = Songtool("render song.txt");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("  #  track   peak dBFS  RMS dBFS   clamped  DC offset\n  0  loud "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\n  1  faint "), std::string::npos) << result.err;
    // Below half a step of the 16-bit output is silence, not a level.
    EXPECT_NE(result.err.find("\n  2  below      silent    silent         0     0.000%\n  3  master "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("warning: track 2 \"below\" is silent: every value rounds to 0 at 16 bits\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("\"below\" is 1"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("warning: track 0 \"loud\" clips: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("warning: track 1 \"faint\" is "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" dB under the loudest track, \"loud\""), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("warning: track 3"), std::string::npos) << result.err;
}

TEST(TrackMeter, MeasuresInFullScale) {
    struct Case {
        const char* name;
        std::vector<double> values;  // left, right, left, right, ...
        double peakDb;
        double rmsDb;
        double dc;
        int64_t clamped;
    };
    const double half = 20.0 * std::log10(0.5);  // -6.02
    const Case cases[] = {
        {"half scale constant", {0.5, 0.5, 0.5, 0.5}, half, half, 0.5, 0},
        {"square wave", {0.5, -0.5, -0.5, 0.5}, half, half, 0.0, 0},
        {"offset on the right", {0.0, 0.25, 0.0, 0.25}, 20.0 * std::log10(0.25), 10.0 * std::log10(0.03125), 0.25, 0},
        {"negative offset wins", {-0.5, 0.25, -0.5, 0.25}, half, 10.0 * std::log10(0.15625), -0.5, 0},
        // 32767.65 rounds to 32768, past the rail; -32767 x 1.00002 stays
        // within -32768, -32767 x 1.0001 does not.
        {"rails", {1.00002, -1.00002, -1.0001, 0.0}, 20.0 * std::log10(1.0001), 0.0, 0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackMeter meter;
        for (size_t i = 0; i < c.values.size(); i += 2) meter.Add(c.values[i], c.values[i + 1]);
        EXPECT_NEAR(meter.PeakDb(), c.peakDb, 1e-9);
        if (c.rmsDb != 0.0) {
            EXPECT_NEAR(meter.RmsDb(), c.rmsDb, 1e-9);
            EXPECT_NEAR(meter.DcOffset(), c.dc, 1e-12);
        }
        EXPECT_EQ(meter.clamped, c.clamped);
    }
    EXPECT_EQ(LevelReport::Db(TrackMeter().PeakDb()), "-inf");
}

// A DC offset is pointed out with its remedy; a silent track has no level,
// whatever traces of the engine's guards against denormals it holds.
TEST(LevelReport, SaysSilentAndHowToRemoveAnOffset) {
    std::vector<TrackMeter> meters(3);
    for (int i = 0; i < 100; ++i) {
        meters[0].Add(0.3 + 0.1 * std::sin(i), 0.3);
        meters[1].Add(1e-18, -1e-18);
        meters[2].Add(0.3, 0.3);
    }
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(LevelReport::Print(out, {"pad", "empty", "master"}, meters), 3);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += char(c);
    std::fclose(out);
    EXPECT_NE(text.find("\n  1  empty      silent    silent         0     0.000%\n"), std::string::npos) << text;
    EXPECT_NE(text.find("warning: track 1 \"empty\" is silent: every value rounds to 0 at 16 bits\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("warning: track 0 \"pad\" has a DC offset of 30."), std::string::npos) << text;
    EXPECT_NE(text.find("a high-pass removes it (an eq at the end of the track with highPassFreq = 40 Hz)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(" dB under"), std::string::npos) << text;
    EXPECT_EQ(LevelReport::Db(-6.0206), "-6.0");
}

// A track whose output holds NaN says so, in words, instead of "nan" and
// "-nan%" in the table (its NaN values reach the file at the rails, so they
// count as clamped).
TEST(LevelReport, SaysWhereTheOutputIsNotANumber) {
    std::vector<TrackMeter> meters(2);
    meters[0].Add(0.3, 0.3);
    meters[0].Add(std::nan(""), -std::nan(""));
    meters[1].Add(0.3, 0.3);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    LevelReport::Print(out, {"broken", "master"}, meters);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += char(c);
    std::fclose(out);
    EXPECT_NE(text.find("\n  0  broken        NaN       NaN         2        NaN\n"), std::string::npos) << text;
    EXPECT_NE(text.find("warning: track 0 \"broken\" produces values that are not a number (NaN)"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

// A value that is not a number or is infinite reaches the file at a rail:
// the track clips, whatever follows it, and is never called silent (a
// synth gone unstable wrote NaN and then silence, reported as "silent"
// with thousands of clamps).
TEST(LevelReport, NeverCallsAClampingTrackSilent) {
    struct Case {
        const char* name;
        double first;  // then silence
    };
    const Case cases[] = {{"NaN", std::nan("")}, {"infinity", INFINITY}, {"minus infinity", -INFINITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackMeter> meters(2);
        meters[0].Add(c.first, c.first);
        for (int i = 0; i < 100; ++i) meters[0].Add(0.0, 0.0);
        meters[1].Add(0.3, 0.3);
        EXPECT_FALSE(meters[0].Silent());
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        LevelReport::Print(out, {"broken", "master"}, meters);
        std::rewind(out);
        std::string text;
        for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out)) text += char(ch);
        std::fclose(out);
        EXPECT_EQ(text.find("silent"), std::string::npos) << text;
        EXPECT_NE(text.find("warning: track 0 \"broken\" clips: 2 values go past full scale"), std::string::npos)
            << text;
    }
}

}  // namespace
