#include "engine/song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/globals.h"
#include "dsp/random.h"
#include "song_file/song_writer.h"
#include "tests/engine/test_devices.h"

namespace {

using Call = RecordingDevice::Call;

RecordingDevice& Inject(Song& song, int32_t track, std::unique_ptr<Device> device) {
    Device& added = *device;
    song.AppendDevice(track, std::move(device));
    return static_cast<RecordingDevice&>(added);
}

TEST(SongLoader, ReadsHeaderTracksAndEventsToTheLastByte) {
    SongModel writer(128, 44100, 2.5);
    writer.AddTrack(0.5f).Note(10, 20, 200, 255);
    writer.AddTrack().Input(0, 0.25f, 2);
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    randomSeed = 77;
    Song song(bytes.data());
    EXPECT_EQ(song.LoadedBytes(), int64_t(bytes.size()));
    EXPECT_EQ(randomSeed, 1);
    EXPECT_EQ(song.Tempo(), 128);
    EXPECT_EQ(song.SampleRate(), 44100);
    EXPECT_EQ(song.Length(), 2.5);
    ASSERT_EQ(song.TrackCount(), 2);
    const Track& first = song.TrackAt(0);
    EXPECT_EQ(first.gain, 0.5f);
    ASSERT_EQ(first.events.size(), 2u);
    EXPECT_EQ(first.events[0].delta, 10);
    EXPECT_EQ(first.events[0].note, 200);  // bytes of 128 and more read unsigned
    EXPECT_EQ(first.events[0].velocity, 255);
    EXPECT_EQ(first.events[1].delta, 20);
    EXPECT_EQ(first.events[1].kind, 1);
    const Track& second = song.TrackAt(1);
    ASSERT_EQ(second.inputs.size(), 1u);
    EXPECT_EQ(second.inputs[0].firstChannel, 2);
    EXPECT_EQ(second.inputs[0].gain, 0.25f);
    EXPECT_EQ(second.channels[0].size(), 44100u);
    EXPECT_EQ(song.LengthInSamples(), 110250);
}

TEST(SongLoader, EmptyTrackIsTwentyBytes) {
    SongModel writer(120, 8000, 1.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    EXPECT_EQ(bytes.size(), 20u + 20u);
    Song song(bytes.data());
    EXPECT_EQ(song.LoadedBytes(), 40);
}

// Renders the given block sizes in turn and returns all output values.
std::vector<int16_t> RenderBlocks(Song& song, const std::vector<int32_t>& blocks) {
    std::vector<int16_t> out;
    for (int32_t n : blocks) {
        std::vector<int16_t> block(size_t(2 * n) + 1, 12345);
        song.Render(block.data(), 2 * n);
        EXPECT_EQ(block.back(), 12345) << "Render wrote past its count";
        out.insert(out.end(), block.begin(), block.end() - 1);
    }
    return out;
}

TEST(SongRender, DispatchesEventsOnTheirSample) {
    SongModel writer(120, 1000, 1.0);
    SongModel::Track& track = writer.AddTrack();
    track.events = {
        {5, 0, 60, 90},  {5, 1, 60, 0},  // the same sample, in data order
        {9, 2, 61, 0},                   // another kind: skipped, its delta counts
        {10, 0, 62, 80},                 // exactly at the second block's start
        {25, 1, 62, 0},
    };
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    RecordingDevice& device = Inject(song, 0, std::make_unique<RecordingDevice>());
    RenderBlocks(song, {0, 10, 10, 10});
    const std::vector<Call> expected = {
        {'P', 0}, {'n', 60, 90, 5}, {'f', 60, 0, 5}, {'P', 10}, {'n', 62, 80, 0}, {'P', 10}, {'f', 62, 0, 5}, {'P', 10},
    };
    EXPECT_EQ(device.calls, expected);
    EXPECT_EQ(song.TrackAt(0).position, 30);
}

TEST(SongRender, ConvertsTheMasterToSixteenBits) {
    SongModel writer(120, 1000, 1.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Inject(song, 0,
           std::make_unique<SourceDevice>(std::vector<float>{1.0f, 0.5f, 1.5f, 0.25f, 1.0f / 32767 * 0.5f, nan}));
    const std::vector<int16_t> out = RenderBlocks(song, {6});
    // Left is the value, right its negation. 0.5 x 32767 = 16383.5 goes to the even 16384.
    const std::vector<int16_t> expected = {32767, -32767, 16384, -16384, 32767,  -32768,
                                           8192,  -8192,  0,     0,      -32768, -32768};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(song.ClampedCount(), 4);  // 1.5, -1.5 and the NaN pair
}

TEST(SongRender, InputsGainAndSideChain) {
    SongModel writer(120, 1000, 1.0);
    writer.AddTrack(0.5f);                               // source, halved after its chain
    writer.AddTrack().Input(0, 2.0f).Input(0, 1.0f, 2);  // main pair x2, side-chain x1
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    Inject(song, 0, std::make_unique<SourceDevice>(std::vector<float>{0.5f, 0.25f}));
    RecordingDevice& probe = Inject(song, 1, std::make_unique<RecordingDevice>());
    RenderBlocks(song, {2});
    ASSERT_EQ(probe.seen.size(), 4u);
    EXPECT_EQ(probe.seen[0], (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(probe.seen[1], (std::vector<float>{-0.5f, -0.25f}));
    EXPECT_EQ(probe.seen[2], (std::vector<float>{0.25f, 0.125f}));
    EXPECT_EQ(probe.seen[3], (std::vector<float>{-0.25f, -0.125f}));
}

TEST(SongRender, UnityGainLeavesTheChainOutputUntouched) {
    const float tricky = 0.1f;  // any scaling would show in its bits
    SongModel writer(120, 1000, 1.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    Inject(song, 0, std::make_unique<SourceDevice>(std::vector<float>{tricky}));
    RenderBlocks(song, {1});
    EXPECT_EQ(song.TrackAt(0).channels[0][0], tricky);
}

TEST(SongRender, LongRequestsAreRenderedInOneSecondBlocks) {
    SongModel writer(120, 8000, 1.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    std::vector<int16_t> out(2 * 20000 + 1, 1);
    song.Render(out.data(), int32_t(out.size()));  // odd and longer than one second
    EXPECT_EQ(song.TrackAt(0).position, 20000);
    EXPECT_EQ(out.back(), 0);
}

TEST(Automation, SendsTheValueAtEachBlocksFirstSample) {
    RecordingDevice device;
    Automation automation(&device, 3);
    automation.points = {{10, 0.2f}, {20, 0.6f}, {30, 0.0f}, {30, 1.0f}, {40, 0.5f}};

    struct Step {
        int32_t n;
        float expected;
    };
    const Step steps[] = {
        {0, 0.2f},    // a block of 0 samples sends the value and moves nothing
        {5, 0.2f},    // before the first point
        {5, 0.2f},    // position 5
        {5, 0.2f},    // position 10: on the first point, x = 0
        {4, 0.4f},    // position 15: halfway
        {1, 0.56f},   // position 19: x = 0.9
        {10, 0.6f},   // position 20
        {5, 1.0f},    // position 30: two points at one time jump to the second
        {5, 0.75f},   // position 35
        {5, 0.5f},    // position 40: the last point
        {100, 0.5f},  // past the end it holds
    };
    for (const Step& step : steps) automation.Process(step.n);
    ASSERT_EQ(device.calls.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.calls[i].a, 3);
        EXPECT_FLOAT_EQ(device.calls[i].value, steps[i].expected);
    }
    EXPECT_EQ(device.calls[5].value, float(0.09999999999999998 * double(0.2f) + 0.9 * double(0.6f)));
}

// Muting track 0 drops its inputs into later tracks' main pair; a side-chain
// feed (first channel 2) stays, and an input at first channel 1, which feeds
// channels 1 and 2, goes whole. Inputs from other tracks are untouched.
TEST(SongEdits, MuteDropsTheMainPairAndKeepsTheSideChain) {
    struct Case {
        const char* name;
        int32_t firstChannel;
        std::vector<float> expected;  // the four channels' first sample at the probe
    };
    const Case cases[] = {
        {"main pair", 0, {0.25f, -0.25f, 0.0f, 0.0f}},
        {"side-chain", 2, {0.25f, -0.25f, 0.5f, -0.5f}},
        {"channel 1", 1, {0.25f, -0.25f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongModel writer(120, 1000, 1.0);
        writer.AddTrack();
        writer.AddTrack();
        writer.AddTrack().Input(0, 1.0f, c.firstChannel).Input(1);
        const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
        Song song(bytes.data());
        Inject(song, 0, std::make_unique<SourceDevice>(std::vector<float>{0.5f}));
        Inject(song, 1, std::make_unique<SourceDevice>(std::vector<float>{0.25f}));
        RecordingDevice& probe = Inject(song, 2, std::make_unique<RecordingDevice>());
        ASSERT_TRUE(song.MuteTrack(0));
        RenderBlocks(song, {1});
        ASSERT_EQ(probe.seen.size(), 4u);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(probe.seen[k][0], c.expected[k]) << "channel " << k;
    }
}

// A start at sample 12 leaves out the notes that began or ended before it
// and keeps the later ones on their samples, counted from the start.
TEST(SongEdits, StartAtMovesTheEventsToTheStart) {
    SongModel writer(120, 1000, 1.0);
    SongModel::Track& track = writer.AddTrack();
    track.events = {
        {5, 0, 60, 90},   // begun before the start
        {11, 1, 60, 0},   // ended before it
        {12, 0, 61, 80},  // on the start
        {22, 1, 61, 0},  {37, 0, 62, 70},
    };
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    RecordingDevice& device = Inject(song, 0, std::make_unique<RecordingDevice>());
    ASSERT_TRUE(song.StartAt(12));
    RenderBlocks(song, {20, 20});
    const std::vector<Call> expected = {{'n', 61, 80, 0}, {'f', 61, 0, 10}, {'P', 20}, {'n', 62, 70, 5}, {'P', 20}};
    EXPECT_EQ(device.calls, expected);
}

TEST(SongEdits, AreRefusedOnceTheSongPlays) {
    SongModel writer(120, 1000, 1.0);
    writer.AddTrack();
    writer.AddTrack().Input(0);
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    Inject(song, 0, std::make_unique<SourceDevice>(std::vector<float>{0.0f, 0.5f}));
    RenderBlocks(song, {1});
    EXPECT_FALSE(song.MuteTrack(0));
    EXPECT_FALSE(song.StartAt(5));
    EXPECT_EQ(RenderBlocks(song, {1}), (std::vector<int16_t>{16384, -16384}));  // still heard, not moved
}

TEST(Automation, StartsAtTheValueItHasThere) {
    RecordingDevice device;
    Automation automation(&device, 1);
    automation.points = {{10, 0.2f}, {20, 0.6f}, {30, 1.0f}};
    EXPECT_EQ(automation.ValueAt(15), float(0.5 * double(0.2f) + 0.5 * double(0.6f)));
    EXPECT_EQ(automation.ValueAt(0), 0.2f);
    EXPECT_EQ(automation.ValueAt(99), 1.0f);
    automation.StartAt(15);
    for (const int32_t n : {0, 5, 5, 10}) automation.Process(n);
    ASSERT_EQ(device.calls.size(), 4u);
    EXPECT_EQ(device.calls[0].value, float(0.5 * double(0.2f) + 0.5 * double(0.6f)));  // position 0 is sample 15
    EXPECT_EQ(device.calls[1].value, device.calls[0].value);                           // 0 samples moved nothing
    EXPECT_EQ(device.calls[2].value, 0.6f);                                            // sample 20
    EXPECT_EQ(device.calls[3].value, float(0.5 * double(0.6f) + 0.5 * double(1.0f)));  // sample 25
}

// The same song in blocks of 1, 7, 100 and 250 samples gives the same
// samples as one render of the whole: state carries across blocks exactly.
TEST(SongRender, BlockSizesDoNotChangeTheOutput) {
    SongModel writer(128, 44100, 1.0);
    SongModel::Track& lead = writer.AddTrack(0.7f);
    const uint8_t notes[] = {60, 64, 67, 72, 71, 67};
    for (int i = 0; i < 12; ++i) lead.Note(1234 + i * 2777, 1500 + 97 * i, notes[i % 6]);
    lead.Note(1234, 30000, 48);
    writer.AddTrack().Input(0, 0.8f);
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    const int32_t total = 40000;

    auto render = [&](int32_t block) {
        Song song(bytes.data());
        Inject(song, 0, std::make_unique<SineInstrument>());
        Inject(song, 1, std::make_unique<EchoEffect>());
        std::vector<int32_t> blocks(size_t(total / block), block);
        if (total % block) blocks.push_back(total % block);
        return RenderBlocks(song, blocks);
    };
    const std::vector<int16_t> whole = render(total);
    int nonZero = 0;
    for (int16_t v : whole) nonZero += v != 0;
    ASSERT_GT(nonZero, 10000) << "the test song should be audible";
    for (int32_t block : {1, 7, 100, 250}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(render(block), whole);
    }
}

}  // namespace
