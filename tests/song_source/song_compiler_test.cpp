// What a source compiles to: times, note order, gains, parameter blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/device_types.h"
#include "engine/create_device.h"
#include "song_file/song_decoder.h"
#include "song_file/song_model.h"
#include "tests/song_source/source_test_helpers.h"

namespace {

using source_test::Build;
using source_test::Decode;

struct Ev {
    int32_t time;
    int32_t kind;
    int32_t note;
    int32_t velocity;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ev& e) {
    return out << "{" << e.time << ", " << e.kind << ", " << e.note << ", " << e.velocity << "}";
}

// The events of the first track of a song built from text.
std::vector<Ev> Events(const std::string& text) {
    const source_test::Built built = Build(text);
    EXPECT_TRUE(built.ok) << built.Where();
    std::vector<Ev> events;
    if (!built.ok) return events;
    const SongModel song = Decode(built.bytes);
    for (const SongModel::Event& e : song.tracks.at(0).events) {
        events.push_back({e.time, e.kind, e.note, e.velocity});
    }
    return events;
}

std::vector<float> Floats(const std::vector<uint8_t>& block) {
    std::vector<float> values(block.size() / 4);
    std::memcpy(values.data(), block.data(), values.size() * 4);
    return values;
}

// Times are the nearest sample to the exact time, ties to the even sample:
// at 120 bpm and 8001 Hz a beat is 4000.5 samples.
TEST(SongCompiler, TimesRoundToTheNearestSampleTiesToEven) {
    const std::vector<Ev> events = Events(
        "tempo 120\nrate 8001\nlength 1 bars\ntrack a\n"
        "  event 1:2 on C4\n  event 1:3 on C4\n  event 1:4 on C4\n  event 1:1:1 on C4\n  event @7 off 60\n");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], (Ev{7, 1, 60, 0}));        // @7
    EXPECT_EQ(events[1], (Ev{42, 0, 60, 100}));     // 1:1:1, 4000.5 / 96 = 41.67
    EXPECT_EQ(events[2], (Ev{4000, 0, 60, 100}));   // 1:2, 4000.5 to the even 4000
    EXPECT_EQ(events[3], (Ev{8001, 0, 60, 100}));   // 1:3
    EXPECT_EQ(events[4], (Ev{12002, 0, 60, 100}));  // 1:4, 12001.5 to the even 12002
}

// A grid lane: a note sounds until the lane's next note, "-" or the lane's
// end; a note repeated back to back is released before it starts again.
TEST(SongCompiler, GridNotesHoldUntilTheNextStepThatEndsThem) {
    // 120 bpm at 48000 Hz: a sixteenth is 6000 samples.
    const std::vector<Ev> events = Events(
        "tempo 120\nrate 48000\nlength 1 bars\npattern p\n  velocity 90\n  grid C4 . - E4 | E4 . . .\n"
        "track a\n  play p\n");
    const std::vector<Ev> expected = {
        {0, 0, 60, 90}, {12000, 1, 60, 0}, {18000, 0, 64, 90}, {24000, 1, 64, 0}, {24000, 0, 64, 90}, {48000, 1, 64, 0},
    };
    EXPECT_EQ(events, expected);
}

// play: at a bar, repeated at the pattern's length, transposed; notes by
// position and note value.
TEST(SongCompiler, PlayPlacesRepeatsAndTransposes) {
    const std::vector<Ev> events = Events(
        "tempo 120\nrate 48000\nlength 4 bars\npattern p\n  length 2 beats\n"
        "  note 1:2:48 C#3 3/8 velocity 7\ntrack a\n  play p at 2 times 2 transpose -12\n");
    // A beat is 24000 samples; the note starts 1.5 beats into the pattern and
    // lasts 1.5 beats; repeats start 2 beats apart from bar 2 (beat 4).
    const std::vector<Ev> expected = {
        {132000, 0, 37, 7},
        {168000, 1, 37, 0},
        {180000, 0, 37, 7},
        {216000, 1, 37, 0},
    };
    EXPECT_EQ(events, expected);
}

// Explicit events keep their order at equal times, whatever their kind.
TEST(SongCompiler, EventsKeepTheirOrderAtEqualTimes) {
    const std::vector<Ev> events = Events(
        "tempo 120\nlength 1 bars\ntrack a\n  event @50 on C4 3\n  event @10 kind 7 D4 1\n"
        "  event @50 off C4 9\n  event @50 on C4\n");
    const std::vector<Ev> expected = {{10, 7, 62, 1}, {50, 0, 60, 3}, {50, 1, 60, 9}, {50, 0, 60, 100}};
    EXPECT_EQ(events, expected);
}

TEST(SongCompiler, HeaderGainsAndInputs) {
    const source_test::Built built = Build(
        "tempo 90\nrate 22050\nbeatsPerBar 3\nlength 1 bars 3 beats\ntrack a\n  gain -6 dB\ntrack b\n  gain 0.3\n"
        "  input a\n  input a 0.5 channel 1\n  sidechain a -3 dB\n");
    ASSERT_TRUE(built.ok) << built.Where();
    const SongModel song = Decode(built.bytes);
    EXPECT_EQ(song.tempo, 90);
    EXPECT_EQ(song.sampleRate, 22050);
    EXPECT_EQ(song.length, 6.0 * 60.0 / 90.0);  // a bar of three beats, and three beats
    ASSERT_EQ(song.tracks.size(), 2u);
    EXPECT_EQ(song.tracks[0].gain, float(std::pow(10.0, -6.0 / 20.0)));
    EXPECT_EQ(song.tracks[1].gain, 0.3f);
    ASSERT_EQ(song.tracks[1].inputs.size(), 3u);
    EXPECT_EQ(song.tracks[1].inputs[0].firstChannel, 0);
    EXPECT_EQ(song.tracks[1].inputs[0].gain, 1.0f);
    EXPECT_EQ(song.tracks[1].inputs[1].firstChannel, 1);
    EXPECT_EQ(song.tracks[1].inputs[1].gain, 0.5f);
    EXPECT_EQ(song.tracks[1].inputs[2].firstChannel, 2);
    EXPECT_EQ(song.tracks[1].inputs[2].gain, float(std::pow(10.0, -3.0 / 20.0)));
}

// Parameters not named keep the device's default: a bare device line stores
// exactly what a fresh device saves.
TEST(SongCompiler, UnnamedParametersKeepTheDefaults) {
    std::string text = "tempo 120\nlength 1 s\ntrack a\n";
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        if (type != int32_t(DeviceType::GsmSampler))
            text += "  device " + std::string(kDeviceTypes[size_t(type)].name) + "\n";
    }
    const source_test::Built built = Build(text);
    ASSERT_TRUE(built.ok) << built.Where();
    const SongModel song = Decode(built.bytes);
    for (const SongModel::Device& device : song.tracks.at(0).devices) {
        const std::unique_ptr<Device> fresh = CreateDevice(device.type);
        const uint8_t* block = nullptr;
        const int32_t size = fresh->SaveState(&block);
        EXPECT_EQ(device.state, std::vector<uint8_t>(block, block + size)) << kDeviceTypes[device.type].name;
    }
}

TEST(SongCompiler, ParameterBlocksOfOtherShapes) {
    const source_test::Built built = Build(
        "tempo 120\nlength 1 s\ntrack a\n  device distortion\n    values = 7\n    mix = 0.25\n    p6 = -2\n"
        "    sizeField = 99\n  device bitcrusher\n    values = 1\n    bitReduction = 0x3f800000 bits\n"
        "  automate distortion drive\n    1:1 0.5\n    @100 0.75 norm\n");
    ASSERT_TRUE(built.ok) << built.Where();
    const SongModel::Track track = Decode(built.bytes).tracks.at(0);
    const std::vector<float> distortion = Floats(track.devices.at(0).state);
    ASSERT_EQ(distortion.size(), 8u);
    EXPECT_EQ(distortion[0], 0.2f);   // drive: default
    EXPECT_EQ(distortion[3], 0.25f);  // mix
    EXPECT_EQ(distortion[5], 0.0f);   // beyond the table: 0 unless set
    EXPECT_EQ(distortion[6], -2.0f);
    int32_t sizeField = 0;
    std::memcpy(&sizeField, track.devices[0].state.data() + 28, 4);
    EXPECT_EQ(sizeField, 99);
    const std::vector<float> bitcrusher = Floats(track.devices.at(1).state);
    ASSERT_EQ(bitcrusher.size(), 2u);
    EXPECT_EQ(bitcrusher[0], 1.0f);
    ASSERT_EQ(track.automations.size(), 1u);
    EXPECT_EQ(track.automations[0].device, 0);
    EXPECT_EQ(track.automations[0].parameter, 0);
    ASSERT_EQ(track.automations[0].points.size(), 2u);
    EXPECT_EQ(track.automations[0].points[1].time, 100);
    EXPECT_EQ(track.automations[0].points[1].value, 0.75f);
}

// Automation values are written in the parameter's unit and stored
// normalised with the device's inverse curve.
TEST(SongCompiler, AutomationInUnits) {
    const source_test::Built built = Build(
        "tempo 120\nrate 48000\nlength 2 bars\ntrack a\n  device eq low\n  device eq\n"
        "  automate eq band1Gain\n    1:1 -24 dB\n    2:1 12 dB\n");
    ASSERT_TRUE(built.ok) << built.Where();
    const SongModel::Track track = Decode(built.bytes).tracks.at(0);
    ASSERT_EQ(track.automations.size(), 1u);
    EXPECT_EQ(track.automations[0].device, 1);  // the device named low is not "eq"
    EXPECT_EQ(track.automations[0].parameter, 3);
    EXPECT_EQ(track.automations[0].points[0].time, 0);
    EXPECT_EQ(track.automations[0].points[0].value, float((-24.0 * double(0.041666668f) + 1.0) * 0.5));
    EXPECT_EQ(track.automations[0].points[1].time, 96000);
    EXPECT_EQ(track.automations[0].points[1].value, float((12.0 * double(0.041666668f) + 1.0) * 0.5));
}

TEST(SongCompiler, SameSourceSameBytes) {
    const std::string text =
        "tempo 128\nlength 2 bars\npattern p\n  grid C3 D3 E3 - | G3\ntrack a\n  device sampler\n"
        "    sample = s.wav\n  device fm\n    op1Attack = 20 ms\n  play p times 2\n";
    const source_test::Files files = {{"s.wav", source_test::SineWav(1000)}};
    const source_test::Built first = Build(text, files);
    ASSERT_TRUE(first.ok) << first.Where();
    EXPECT_EQ(Build(text, files).bytes, first.bytes);
}

}  // namespace

namespace {

// send TRACK to BUS: the bus takes the track as an input, after its own,
// wherever the send is written.
TEST(SongCompiler, SendsAreInputsOfTheBus) {
    const std::string head = "tempo 120\nlength 1 bars\n";
    const std::string sent =
        head +
        "send lead to verb -12 dB\ntrack lead\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n"
        "track pad\n  device fm\n  event 1:1 on E4\n  event 1:2 off E4\n  send pad to verb 0.5\n"
        "track verb\n  input pad 0.25\n  device reverb\n    mix = 1\n"
        "track master\n  input lead\n  input verb\n";
    const std::string byHand =
        head +
        "track lead\n  device fm\n  event 1:1 on C4\n  event 1:2 off C4\n"
        "track pad\n  device fm\n  event 1:1 on E4\n  event 1:2 off E4\n"
        "track verb\n  input pad 0.25\n  input lead -12 dB\n  input pad 0.5\n  device reverb\n    mix = 1\n"
        "track master\n  input lead\n  input verb\n";
    const source_test::Built a = Build(sent);
    const source_test::Built b = Build(byHand);
    ASSERT_TRUE(a.ok) << a.Where();
    ASSERT_TRUE(b.ok) << b.Where();
    EXPECT_TRUE(a.bytes == b.bytes);

    const struct {
        std::string source;
        const char* where;
        const char* message;
    } errors[] = {
        {head + "track lead\n  send lead to verv\ntrack verb\n", "4:16",
         "no track named \"verv\"; did you mean \"verb\"?"},
        {head + "track verb\ntrack lead\n  send lead to verb\n", "5:8", "track \"lead\" is not above \"verb\""},
        {head + "track lead\n  send lead into verb\n", "4:13", "expected \"to\" and the bus"},
        {head + "track lead\n  send lead to lead loud\n", "4:21", "expected a gain"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.source);
        const source_test::Built built = Build(c.source);
        ASSERT_FALSE(built.ok);
        EXPECT_EQ(built.Where().find(std::string("song.txt:") + c.where + ": "), 0u) << built.Where();
        EXPECT_NE(built.error.message.find(c.message), std::string::npos) << built.Where();
    }
}

}  // namespace

namespace {

// Swing moves what starts or ends on the second step of each pair: written
// as swung, or as the notes it gives, the bytes are the same.
TEST(SongCompiler, SwingMovesTheOffBeatSteps) {
    const std::string head = "tempo 128\nlength 2 bars\n";
    const std::string tail = "track master\n  device fm\n  play p\n  play q at 2\n";
    const struct {
        const char* name;
        std::string swung;
        std::string straight;
    } cases[] = {
        {"a pattern's sixteenths, half a step",
         "pattern p\n  swing 75\n  grid C4 D4 E4 F4\npattern q\n  note 1:1 C4 1/4\n",
         "pattern p\n  note 1:1 C4 3/32\n  note 1:1:36 D4 1/32\n  note 1:1:48 E4 3/32\n  note 1:1:84 F4 1/32\n"
         "pattern q\n  note 1:1 C4 1/4\n"},
        {"eighths by a quarter, a held note's end too",
         "pattern p\n  swing 62.5% 1/8\n  step 1/8\n  grid C4 . D4 E4\npattern q\n  note 1:1 C4 1/4\n",
         "pattern p\n  note 1:1 C4 1/4\n  note 1:2 D4 5/32\n  note 1:2:60 E4 3/32\npattern q\n  note 1:1 C4 1/4\n"},
        {"a track's swing, from the song's start",
         "pattern p\n  step 1/8\n  grid C4 D4\npattern q\n  step 1/8\n  grid E4 F4\n",
         "pattern p\n  note 1:1 C4 3/16\n  note 1:1:72 D4 1/16\npattern q\n  note 1:1 E4 3/16\n  note 1:1:72 F4 "
         "1/16\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string swungTail = tail;
        if (std::string(c.name).find("track") != std::string::npos) swungTail += "  swing 75 1/8\n";
        const source_test::Built swung = Build(head + c.swung + swungTail);
        const source_test::Built straight = Build(head + c.straight + tail);
        ASSERT_TRUE(swung.ok) << swung.Where();
        ASSERT_TRUE(straight.ok) << straight.Where();
        EXPECT_TRUE(swung.bytes == straight.bytes);
    }
    for (const char* bad : {"swing 101", "swing x", "swing 30 1/0", "swing"}) {
        SCOPED_TRACE(bad);
        const source_test::Built built = Build(head + "pattern p\n  " + bad + "\n  grid C4\n" + tail);
        EXPECT_FALSE(built.ok);
        EXPECT_EQ(built.Where().find("song.txt:4:"), 0u) << built.Where();
    }
}

}  // namespace

namespace {

// An lfo is automation points: the corners of its wave, or sixteen points a
// cycle of a sine, between the stored values of its low and high.
TEST(SongCompiler, AnLfoIsThePointsOfItsWave) {
    const std::string head =
        "tempo 120\nrate 8000\nlength 2 bars\ntrack master\n  device fm\n"
        "  event 1:1 on C4\n  event 3:1 off C4\n  automate fm volume\n";
    const struct {
        const char* name;
        const char* lfo;
        const char* points;
    } cases[] = {
        {"a triangle of a half note, cut at bar 2", "    lfo triangle 1/2 0.25 0.75 to 2:1\n",
         "    1:1 0.5\n    1:1:48 0.75\n    1:2:48 0.25\n    1:3 0.5\n    1:3:48 0.75\n    1:4:48 0.25\n"
         "    2:1 0.5\n"},
        {"a square of a whole note from beat 3", "    lfo square 1 0.25 0.75 from 1:3\n",
         "    1:3 0.75\n    2:1 0.75\n    2:1 0.25\n    2:3 0.25\n    2:3 0.75\n    3:1 0.75\n"},
        {"a saw of a beat, for two beats", "    lfo saw 1/4 0 1 to 1:3\n",
         "    1:1 0\n    1:2 1\n    1:2 0\n    1:3 1\n"},
        {"cut between corners", "    lfo triangle 1/2 0.25 0.75 to 1:1:24\n", "    1:1 0.5\n    1:1:24 0.625\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const source_test::Built lfo = Build(head + c.lfo);
        const source_test::Built points = Build(head + c.points);
        ASSERT_TRUE(lfo.ok) << lfo.Where();
        ASSERT_TRUE(points.ok) << points.Where();
        EXPECT_TRUE(lfo.bytes == points.bytes);
    }

    // A sine of a beat in Hz: from the middle up to the high at a quarter
    // of the cycle, down to the low at three quarters, 16 points a cycle.
    const source_test::Built sine = Build(
        "tempo 120\nrate 8000\nlength 1 bars\ntrack master\n  device subtractive\n  event 1:1 on C4\n"
        "  event 2:1 off C4\n  automate subtractive cutoff\n    lfo sine 1/4 500 Hz 2 kHz\n");
    ASSERT_TRUE(sine.ok) << sine.Where();
    SongModel song(0, 0, 0.0);
    ASSERT_TRUE(SongDecoder::Decode(sine.bytes, &song));
    const std::vector<AutomationPoint>& wave = song.tracks[0].automations[0].points;
    ASSERT_EQ(wave.size(), 4u * 16 + 1);
    const source_test::Built ends = Build(
        "tempo 120\nrate 8000\nlength 1 bars\ntrack master\n  device subtractive\n  event 1:1 on C4\n"
        "  event 2:1 off C4\n  automate subtractive cutoff\n    1:1 500 Hz\n    1:2 2000 Hz\n");
    SongModel values(0, 0, 0.0);
    ASSERT_TRUE(SongDecoder::Decode(ends.bytes, &values));
    const float low = values.tracks[0].automations[0].points[0].value;
    const float high = values.tracks[0].automations[0].points[1].value;
    EXPECT_EQ(wave[4].time, 1000);  // a quarter of 4,000 samples
    EXPECT_EQ(wave[4].value, high);
    EXPECT_EQ(wave[12].time, 3000);
    EXPECT_EQ(wave[12].value, low);
    EXPECT_EQ(wave[16].value, wave[0].value);
    EXPECT_NEAR(wave[0].value, (low + high) / 2, 1e-6);

    for (const char* bad :
         {"    lfo wobble 1/4 0 1\n", "    lfo sine 0 0 1\n", "    lfo sine 1/4 0\n",
          "    lfo sine 1/4 0 1 until 2:1\n", "    lfo sine 1/4 0 1 from 2:1 to 1:3\n",
          "    lfo sine 1/4 0 1\n    1:1 0.5\n", "    lfo sine 1/4 0 2\n", "    lfo sine 1/1024 0 1\n"}) {
        SCOPED_TRACE(bad);
        const source_test::Built built = Build(
            "tempo 120\nrate 8000\nlength 100000 bars\ntrack master\n"
            "  device fm\n  automate fm volume\n" +
            std::string(bad));
        EXPECT_FALSE(built.ok);
        const size_t lines = size_t(std::count(bad, bad + std::strlen(bad), '\n'));
        EXPECT_EQ(built.Where().find("song.txt:" + std::to_string(6 + lines) + ":"), 0u) << built.Where();
    }
}

}  // namespace
