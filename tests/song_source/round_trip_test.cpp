// songtool dump, then build: the same bytes, for every kind of song file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/song_check.h"
#include "song_file/song_writer.h"
#include "tests/song_source/source_test_helpers.h"
#include "tests/support/song_bytes.h"
#include "tools/song_source/song_dumper.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_parser.h"

namespace {

using test::Bytes;

using test::Put;

constexpr uint8_t Code(DeviceType type) { return uint8_t(type); }

// Dumps, builds the dump, and checks the bytes; returns the dump's text.
std::string RoundTrip(const Bytes& bytes) {
    const SongCheck check(bytes);
    EXPECT_TRUE(check.passed) << check.error;
    std::string text;
    std::vector<SongDumper::File> files;
    std::string error;
    EXPECT_TRUE(SongDumper::Dump(bytes, "song", &text, &files, &error)) << error;
    source_test::Files served;
    for (const SongDumper::File& file : files) served[file.name] = file.bytes;
    const source_test::Built built = source_test::Build(text, served);
    EXPECT_TRUE(built.ok) << built.Where() << "\n" << text;
    EXPECT_TRUE(built.bytes == bytes) << text;
    // A dump of the rebuilt bytes is the same text.
    std::string again;
    EXPECT_TRUE(SongDumper::Dump(built.bytes, "song", &again, &files, &error)) << error;
    EXPECT_EQ(again, text);
    return text;
}

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sampler block of a GSM WAV file, with a U of our choosing.
Bytes SamplerBlock(const Bytes& wav, int32_t uncompressed) {
    WavFile file;
    std::string error;
    EXPECT_TRUE(file.Read(wav, &error)) << error;
    Bytes block;
    Put(block, int32_t(file.data.size()));
    Put(block, uncompressed);
    block.insert(block.end(), file.formatRecord.begin(), file.formatRecord.end());
    block.insert(block.end(), file.data.begin(), file.data.end());
    Put(block, int32_t(block.size() + 4));
    return block;
}

// Deterministic values in -0.25..1.25 with the odd ones among them.
std::vector<float> Values(int32_t count, uint32_t seed) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 1e-41f, 1.0f, 0.0f, 0.5f,
                         -std::numeric_limits<float>::infinity()};
    std::vector<float> values;
    for (int32_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(seed % 5 == 0 ? odd[(seed >> 8) % 7] : float(seed >> 8) / float(1 << 24) * 1.5f - 0.25f);
    }
    return values;
}

TEST(RoundTrip, TheEmbeddedSong) {
    const std::string text = RoundTrip(Bytes(kSongData, kSongData + kSongSize));
    // Its notes sit on the beat grid and its settings have units.
    EXPECT_NE(text.find("\n  play "), std::string::npos);
    EXPECT_NE(text.find(" Hz\n"), std::string::npos);
}

// Every device type with every parameter set (odd values included), more and
// fewer values than the device has, a foreign size word, automation of every
// automatable type, events that are not note pairs, unusual inputs.
TEST(RoundTrip, OddLayouts) {
    struct Header {
        int32_t tempo;
        int32_t rate;
        double length;
    };
    for (const Header& header : {Header{128, 44100, 7.5}, Header{1, 8000, 1.0 / 3.0}, Header{999, 192000, 0.0}}) {
        SCOPED_TRACE(header.tempo);
        SongModel song(header.tempo, header.rate, header.length);
        uint32_t seed = 1;
        SongModel::Track& instruments = song.AddTrack(-0.0f);
        for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
            if (type == int32_t(DeviceType::GsmSampler)) continue;
            instruments.AddDevice(uint8_t(type), Values(int32_t(DeviceParameters(int32_t(type)).size()), ++seed));
            const int32_t device = int32_t(instruments.devices.size()) - 1;
            const std::vector<float> points = Values(4, ++seed);
            instruments.Automate(device, int32_t(seed % uint32_t(DeviceParameters(int32_t(type)).size())),
                                 {{0, points[0]}, {100, points[1]}, {100, points[2]}, {123457, points[3]}});
        }
        // Notes added out of order: a release and a start of one note at the
        // same sample, in the order the sort leaves them.
        instruments.Note(5000, 1000, 60).Note(4000, 1000, 60).Note(4000, 1000, 64, 0).Note(0, 1, 255, 255);
        instruments.events.push_back({20, 2, 7, 9});
        instruments.events.push_back({6000, 200, 0, 0});
        instruments.events.push_back({6000, 1, 61, 3});  // a release of a note never started

        SongModel::Track& shapes = song.AddTrack(1e-30f);
        shapes.Input(0, 0.5f, 1).Input(0, -2.0f, 2);
        shapes.devices.push_back({Code(DeviceType::GsmSampler), {}});
        shapes.devices.push_back(
            {Code(DeviceType::GsmSampler), SamplerBlock(ReadFixture("gsm/sweep_noise.wav"), 6175)});
        shapes.AddDevice(Code(DeviceType::FmSynth), Values(3, 77));            // fewer values
        shapes.AddDevice(Code(DeviceType::Distortion), Values(8, 78));         // more values
        shapes.AddDevice(Code(DeviceType::Bitcrusher), std::vector<float>{});  // none
        shapes.devices.push_back({Code(DeviceType::Reverb), SongModel::ParameterBlock({0.5f, 0.25f})});
        shapes.devices.back().state[8] = 0x7F;  // a size word the loader never reads
        shapes.Automate(2, 23, {{44100, std::numeric_limits<float>::quiet_NaN()}});
        song.AddTrack().Input(0).Input(1, 0.7f);
        RoundTrip(SongWriter::Bytes(song));
    }
}

// A song whose notes sit on the beat grid comes back as patterns, with its
// units; one whose notes do not comes back event by event.
TEST(RoundTrip, NotesOnTheGridBecomePatterns) {
    const std::string source =
        "tempo 120\nrate 48000\nlength 2 bars\npattern p\n  grid C4 . - E4 | E4 . . . | C4 D4 E4 F4\n"
        "  note 1:1 G4 3/8 velocity 1\ntrack lead\n  device fm\n    op1Attack = 20 ms\n  play p times 2\n"
        "track master\n  input lead -6 dB\n";
    const source_test::Built built = source_test::Build(source);
    ASSERT_TRUE(built.ok) << built.Where();
    const std::string text = RoundTrip(built.bytes);
    EXPECT_NE(text.find("  note 1:1 G4 3/8 velocity 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  note 1:4:72 E4 1/16\n"), std::string::npos) << text;  // the repeat, 3 beats on
    EXPECT_NE(text.find("    op1Attack = 20 ms\n"), std::string::npos) << text;
    // Bar 1 holds the first play and the start of the repeat; bar 2 the rest.
    EXPECT_NE(text.find("  play track0-1\n  play track0-2 at 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  input track0 -6 dB\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("event"), std::string::npos) << text;

    SongModel song(120, 48000, 1.0);
    song.AddTrack().Note(1001, 5000, 60);
    const std::string raw = RoundTrip(SongWriter::Bytes(song));
    EXPECT_NE(raw.find("  event @1001 on C4\n  event @6001 off C4\n"), std::string::npos) << raw;

    // On the grid, but a note starts again before its release at the same
    // sample, which patterns order the other way round.
    SongModel tie(120, 48000, 1.0);
    tie.AddTrack().Note(24000, 24000, 60).Note(0, 24000, 60);
    const std::string ordered = RoundTrip(SongWriter::Bytes(tie));
    EXPECT_NE(ordered.find("  event 1:2 on C4\n  event 1:2 off C4\n"), std::string::npos) << ordered;
}

// With the names file songtool build writes, the dump gives back the
// source's patterns and its plays with their times and transposes.
TEST(RoundTrip, TheNamesFileKeepsPatternsTimesAndTransposes) {
    const std::string source =
        "tempo 122\nlength 8 bars\n"
        "pattern hook\n  step 1/8\n  grid D4 F4 A4 . | C5 . A4 F4\n  note 1:3:48 E5 1/16 velocity 80\n"
        "pattern pad\n  length 2 bars\n  grid D3 . . . | . . . . | F3 . . .\n  grid A3\n"
        "pattern three\n  length 3/2 beats\n  note 1:1 D2 1/8\n"
        "pattern unused\n  grid C4\n"
        "pattern shuffle\n  swing 75\n  grid C4 D4 E4 F4\n"
        "track lead\n  device fm\n  play hook times 4\n  play hook at 5 times 2 transpose 5\n"
        "  play hook at 7 transpose -2\n"
        "track pads\n  device subtractive\n  play pad times 4 transpose -12\n"
        "track odd\n  device fm\n  play three at 2:2 times 3\n"
        "track loose\n  device fm\n  play hook\n  event 3:1 on C4\n  event 3:2 off C4\n"
        "track swung\n  device fm\n  swing 65 1/8\n  play shuffle times 2\n"
        "track master\n  input lead\n  input pads\n  input odd\n  input loose\n  input swung\n";
    SongSource parsed;
    SourceError error;
    ASSERT_TRUE(SongParser::Parse(source, &parsed, &error)) << error.Text("song.txt");
    const source_test::Built built = source_test::Build(source);
    ASSERT_TRUE(built.ok) << built.Where();
    // Through the names file's text, as a song file's side file is read.
    SongNames names;
    std::string reason;
    ASSERT_TRUE(SongNames::Parse(SongNames::FromSource(parsed).Text("song.bin"), &names, &reason)) << reason;

    std::string text;
    std::vector<SongDumper::File> files;
    ASSERT_TRUE(SongDumper::Dump(built.bytes, "song", &text, &files, &reason, &names)) << reason;
    const source_test::Built again = source_test::Build(text);
    ASSERT_TRUE(again.ok) << again.Where() << "\n" << text;
    EXPECT_TRUE(again.bytes == built.bytes) << text;
    for (const char* expected : {
             "pattern hook\n  length 1 bars\n  note 1:1 D4 1/8\n  note 1:1:48 F4 1/8\n",
             "  note 1:3:48 E5 1/16 velocity 80\n",
             "pattern pad\n  length 2 bars\n",
             "pattern three\n  length 3/2 beats\n  note 1:1 D2 1/8\n",
             "track lead\n  device fm\n  play hook times 4\n  play hook at 5 times 2 transpose 5\n"
             "  play hook at 7 transpose -2\n",
             "  play pad times 4 transpose -12\n",
             "  play three at 2:2 times 3\n",
             "pattern shuffle\n  swing 75 1/16\n  length 1 beats\n  note 1:1 C4 1/16\n",
             "track swung\n  device fm\n  swing 65 1/8\n  play shuffle times 2\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(text.find("pattern unused"), std::string::npos) << text;
    // A track with events beside its plays comes back as the dump's own
    // bar patterns, named clear of the source's.
    EXPECT_NE(text.find("track loose\n  device fm\n  play loose-1\n"), std::string::npos) << text;

    // Names of another build (the hook changed since): the plays do not
    // give this song's notes, and the dump falls back to its own patterns.
    const size_t at = source.find("grid D4 F4");
    std::string edited = source;
    edited.replace(at, 10, "grid E4 F4");
    ASSERT_TRUE(SongParser::Parse(edited, &parsed, &error));
    const SongNames stale = SongNames::FromSource(parsed);
    ASSERT_TRUE(SongDumper::Dump(built.bytes, "song", &text, &files, &reason, &stale)) << reason;
    EXPECT_EQ(text.find("play hook"), std::string::npos) << text;
    EXPECT_TRUE(source_test::Build(text).bytes == built.bytes) << text;
}

// The points an lfo line compiles to come back as that line (a sine alone
// is 257 points over these four bars); points that are not exactly an
// lfo's stay points.
TEST(RoundTrip, AnLfoComesBackAsItsLine) {
    const std::string head =
        "tempo 120\nrate 8000\nlength 4 bars\ntrack a\n  device subtractive\n"
        "  event 1:1 on C4\n  event 1:2 off C4\n  automate subtractive ";
    const struct {
        const char* automation;  // parameter and lfo line, as written
        const char* dumped;      // the dump's lfo line
    } cases[] = {
        {"cutoff\n    lfo sine 1/8 400 Hz 2 kHz", "    lfo sine 1/8 400 Hz 2000 Hz\n"},
        {"volume\n    lfo triangle 1 0.2 0.8 from 2:1 to 3:3", "    lfo triangle 1 0.2 0.8 from 2:1 to 3:3\n"},
        {"filterDamping\n    lfo square 3/8 0.1 0.9", "    lfo square 3/8 0.1 0.9\n"},
        {"filterDamping\n    lfo saw 1/12 0.9 0.1 from @100", "    lfo saw 1/12 0.9 0.1 from @100\n"},
        {"volume\n    lfo sine 5 0.3 0.6", "    lfo sine 5 0.3 0.6\n"},  // longer than the song: cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.automation);
        const source_test::Built built = source_test::Build(head + c.automation + "\ntrack master\n  input a\n");
        ASSERT_TRUE(built.ok) << built.Where();
        const std::string text = RoundTrip(built.bytes);
        EXPECT_NE(text.find(c.dumped), std::string::npos) << text;

        // One point moved by the least step: the points as they are.
        SongModel song = source_test::Decode(built.bytes);
        std::vector<AutomationPoint>& points = song.tracks[0].automations[0].points;
        points[points.size() / 2].value = std::nextafter(points[points.size() / 2].value, 2.0f);
        const std::string changed = RoundTrip(SongWriter::Bytes(song));
        EXPECT_EQ(changed.find("lfo "), std::string::npos) << changed;
        EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'),
                  std::count(text.begin(), text.end(), '\n') - 1 + std::ptrdiff_t(points.size()));
    }
}

// One play repeats a pattern at most 100,000 times: a longer run of equal
// bars is dumped as several plays, so that the dump builds.
TEST(RoundTrip, ARunLongerThanOnePlayAllowsTakesSeveral) {
    const std::string source =
        "tempo 480\nrate 8000\nlength 100002 bars\npattern p\n  note 1:1 C4 1/16\ntrack lead\n  device fm\n"
        "  play p times 100000\n  play p at 100001 times 2\ntrack master\n  input lead\n";
    const source_test::Built built = source_test::Build(source);
    ASSERT_TRUE(built.ok) << built.Where();
    const std::string text = RoundTrip(built.bytes);
    EXPECT_NE(text.find("  play track0-1 times 100000\n  play track0-1 at 100001 times 2\n"), std::string::npos);
}

TEST(RoundTrip, ASongThatIsNotWellFormedIsRefusedWithTheReason) {
    SongModel song(120, 8000, 1.0);
    song.AddTrack().AddDevice(Code(DeviceType::Equalizer), {0.5f});
    Bytes bytes = SongWriter::Bytes(song);
    // 0 header, 20 gain, 24 input count, 28 device count, 32 type code,
    // 33 block size, 37..44 block, 45 event count, 49 automation count.
    bytes.erase(bytes.end() - 2, bytes.end());
    std::string text;
    std::vector<SongDumper::File> files;
    std::string error;
    EXPECT_FALSE(SongDumper::Dump(bytes, "song", &text, &files, &error));
    EXPECT_EQ(error,
              "not a well-formed song: byte 49, track 0: truncated: the data ends inside the automation count "
              "(4 bytes needed, 2 left)");
}

}  // namespace
