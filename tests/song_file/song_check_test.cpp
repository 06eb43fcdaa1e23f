/*
 * Tests the song validator, SongCheck, which walks a binary song, reports the first fault with its
 * byte offset and gathers statistics on success. Songs are built with SongModel and SongWriter,
 * then single fields are overwritten at offsets worked out from the layout, so each broken file
 * differs from a valid one in one place. A table of broken cases checks each message and offset,
 * and other tests check the accepted limits, the statistics and that the shared globals stay
 * untouched. Further tests check that every truncation is refused and that any one-byte change the
 * validator lets pass still loads and renders in Song.
 */
#include "song_file/song_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "dsp/globals.h"
#include "engine/create_device.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/support/globals_guard.h"
#include "tests/support/song_bytes.h"

namespace {

using test::Bytes;

using test::Put;

// Takes the bytes by value and returns the changed copy, so the caller's song is untouched; memcpy
// writes the value's bytes in host order at any alignment, and offset + sizeof value must lie
// inside the vector.
template <typename T>
Bytes Patched(Bytes bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

using test::SamplerBlock;

// Two tracks with one record of every kind. Byte offsets, worked out from
// the layout (checked by SmallSongHasTheLayoutTheOffsetsAssume):
//   0 tempo, 4 sample rate, 8 length, 16 track count
//   track 0: 20 gain, 24 input count (0), 28 device count (1),
//     32 type code (eq), 33 block size (12), 37..48 block,
//     49 event count (2), 53 delta, 57 kind, 58 note, 59 velocity,
//     60 delta, 64 kind, 65 note, 66 velocity,
//     67 automation count (1), 71 device index, 75 parameter index,
//     79 point count (2), 83 time, 87 value, 91 time, 95 value
//   track 1: 99 gain, 103 input count (1), 107 source track,
//     111 first channel, 115 input gain, 119 device count (0),
//     123 event count (0), 127 automation count (0); 131 bytes in all
SongModel SmallModel() {
    // Type 4 is the equalizer in the messages below; Note writes two events, a start and a
    // release, which is why the layout shows an event count of 2, and the automation targets
    // parameter 3 of device 0.
    SongModel song(120, 8000, 1.0);
    song.AddTrack().AddDevice(4, {0.5f, 0.25f}).Note(0, 10, 60).Automate(0, 3, {{0, 0.0f}, {100, 1.0f}});
    song.AddTrack().Input(0);
    return song;
}
Bytes SmallSong() { return SongWriter::Bytes(SmallModel()); }
// Must equal what SongWriter produces for SmallModel; the layout test asserts it before any offset
// is trusted.
constexpr size_t kSmallSongSize = 131;

// Bypasses AddDevice so the state bytes reach the file exactly as given, which lets tests write
// malformed or empty blocks.
SongModel::Device RawDevice(uint8_t type, Bytes state) {
    SongModel::Device device;
    device.type = type;
    device.state = std::move(state);
    return device;
}

// A song with a track holding a raw device block.
Bytes SongWithBlock(uint8_t type, Bytes state) {
    SongModel song(120, 8000, 1.0);
    // With one track and this device first, the block size and block land at the same offsets as
    // in SmallSong (33 and 37).
    song.AddTrack().devices.push_back(RawDevice(type, std::move(state)));
    return SongWriter::Bytes(song);
}
// Offsets in SongWithBlock: 33 block size, 37 first byte of the block.
constexpr int64_t kRawBlockSizeAt = 33;
constexpr int64_t kRawBlockAt = 37;

bool NothingBuilt(int32_t) { return false; }
bool AllButEqualizerBuilt(int32_t code) { return code != 4; }
bool AllBuilt(int32_t) { return true; }

TEST(SongCheck, SmallSongHasTheLayoutTheOffsetsAssume) {
    const Bytes bytes = SmallSong();
    // The size and the three fields read back pin the layout; if SongWriter changes, this fails
    // first instead of every offset case failing confusingly.
    ASSERT_EQ(bytes.size(), kSmallSongSize);
    int32_t value;
    std::memcpy(&value, bytes.data() + 79, 4);
    EXPECT_EQ(value, 2);  // point count
    std::memcpy(&value, bytes.data() + 91, 4);
    EXPECT_EQ(value, 100);  // second point's time
    std::memcpy(&value, bytes.data() + 107, 4);
    EXPECT_EQ(value, 0);  // input source
    const SongCheck check(bytes);
    EXPECT_TRUE(check.passed) << check.error;
    // bytesConsumed equal to the size shows the walk read every byte and left nothing over.
    EXPECT_EQ(check.bytesConsumed, int64_t(kSmallSongSize));
}

struct BrokenCase {
    const char* name;
    // A function, not bytes, so each case rebuilds its input at run time and cases cannot share a
    // mutated buffer.
    std::function<Bytes()> make;
    const char* fragment;  // a distinctive part of the message
    int64_t offset;        // of the field at fault
    // Defaults to the validator's own query; only the "type not built" case overrides it.
    SongCheck::BuiltQuery built = SongCheck::IsDeviceBuilt;
};

Bytes Resized(Bytes bytes, size_t size) {
    // Used only to shorten here; resize would zero-fill if asked to grow.
    bytes.resize(size);
    return bytes;
}

Bytes SongWithHeader(int32_t tempo, int32_t rate, double length) {
    SongModel song(tempo, rate, length);
    // One empty track, so only the header can be at fault; with no tracks the check would stop at
    // "no tracks" instead.
    song.AddTrack();
    return SongWriter::Bytes(song);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const std::vector<BrokenCase>& BrokenCases() {
    // Built once on first call; worked offsets: cutting at 10 leaves 2 of the length's 8 bytes at
    // 8, and a first delta of INT32_MAX - 5 plus the second delta of 10 gives 2147483652, so the
    // fault lands on the second delta at 60.
    static const std::vector<BrokenCase> cases = {
        // Layout
        {"header cut inside the length", [] { return Resized(SmallSong(), 10); },
         "truncated: the data ends inside the length (8 bytes needed, 2 left)", 8},
        {"empty file", [] { return Bytes(); }, "inside the tempo", 0},
        {"cut inside the second track's gain", [] { return Resized(SmallSong(), 100); },
         "byte 99, track 1: truncated: the data ends inside the track gain", 99},
        {"trailing bytes",
         [] {
             Bytes bytes = SmallSong();
             // Three zero bytes after a valid song; the fault is placed at 131, the first byte
             // past the last track.
             bytes.insert(bytes.end(), 3, 0);
             return bytes;
         },
         "3 trailing bytes after the last track", 131},
        {"negative input count", [] { return Patched(SmallSong(), 103, int32_t(-1)); },
         "track 1: negative input count -1", 103},
        {"event count beyond the data", [] { return Patched(SmallSong(), 49, int32_t(1000000)); },
         "event count 1000000 cannot fit", 49},
        {"track count beyond the data", [] { return Patched(SmallSong(), 16, int32_t(6)); }, "track count 6 cannot fit",
         16},
        {"negative point count", [] { return Patched(SmallSong(), 79, int32_t(-2)); }, "negative point count -2", 79},
        {"block runs past the end", [] { return Patched(SmallSong(), 33, int32_t(1000)); },
         "truncated: a block of 1000 bytes", 33},
        {"negative block size", [] { return Patched(SmallSong(), 33, int32_t(-8)); }, "negative block size -8", 33},
        {"no tracks", [] { return SongWriter::Bytes(SongModel(120, 8000, 1.0)); }, "no tracks", 16},
        // Header values
        {"tempo 0", [] { return SongWithHeader(0, 8000, 1.0); }, "tempo 0 bpm outside 1..999", 0},
        {"tempo 1000", [] { return SongWithHeader(1000, 8000, 1.0); }, "tempo 1000 bpm", 0},
        {"sample rate 7999", [] { return SongWithHeader(120, 7999, 1.0); }, "sample rate 7999 Hz outside", 4},
        {"sample rate 192001", [] { return SongWithHeader(120, 192001, 1.0); }, "sample rate 192001 Hz", 4},
        {"NaN length", [] { return SongWithHeader(120, 8000, std::nan("")); }, "is not a finite number", 8},
        {"infinite length", [] { return SongWithHeader(120, 8000, HUGE_VAL); }, "length inf s is not a finite", 8},
        {"negative length", [] { return SongWithHeader(120, 8000, -0.5); }, "length -0.5 s", 8},
        // 192,000 x 11,184.9 = 2,147,500,800 samples
        {"length past int32 samples", [] { return SongWithHeader(120, 192000, 11184.9); },
         "makes 2147500800 samples, more than 2147483647", 8},
        // Gains
        {"NaN track gain", [] { return Patched(SmallSong(), 20, kNaN); }, "track 0: track gain nan is not finite", 20},
        {"infinite input gain", [] { return Patched(SmallSong(), 115, -kInf); },
         "track 1, input 0: input gain -inf is not finite", 115},
        // Inputs
        {"input from its own track", [] { return Patched(SmallSong(), 107, int32_t(1)); },
         "input 0: source track 1 is not an earlier track (0..0)", 107},
        {"input from track -1", [] { return Patched(SmallSong(), 107, int32_t(-1)); }, "source track -1", 107},
        {"input on the first track",
         [] {
             SongModel song = SmallModel();
             // Track 0 now has an input, so its input count at 24 is 1 and the source track field
             // sits at 28, where the fault is reported.
             song.tracks[0].Input(0);
             return SongWriter::Bytes(song);
         },
         "source track 0 is not an earlier track (the first track has none)", 28},
        {"first channel 3", [] { return Patched(SmallSong(), 111, int32_t(3)); }, "first channel 3 outside 0..2", 111},
        {"first channel -1", [] { return Patched(SmallSong(), 111, int32_t(-1)); }, "first channel -1", 111},
        // Device types
        {"type code 9", [] { return Patched(SmallSong(), 32, uint8_t(9)); },
         "track 0, device 0: type code 9 is not a device type (0..8)", 32},
        {"type code 255", [] { return Patched(SmallSong(), 32, uint8_t(255)); }, "type code 255 is not", 32},
        {"type not built", [] { return SmallSong(); }, "device 0 (eq): type code 4 is not built", 32,
         AllButEqualizerBuilt},
        // Parameter blocks
        {"parameter block of 10 bytes", [] { return SongWithBlock(4, Bytes(10)); },
         "device 0 (eq): parameter block of 10 bytes; expected 4 x count + 4", kRawBlockSizeAt},
        {"parameter block of 0 bytes", [] { return SongWithBlock(3, Bytes()); }, "parameter block of 0 bytes",
         kRawBlockSizeAt},
        // Sampler blocks
        {"sampler block of 29 bytes", [] { return SongWithBlock(2, Resized(SamplerBlock(0, 0), 29)); },
         "device 0 (sampler): sampler block of 29 bytes", kRawBlockAt},
        {"sampler format tag 50", [] { return SongWithBlock(2, Patched(SamplerBlock(2, 1280), 8, uint16_t(50))); },
         "format tag", kRawBlockAt},
        {"sampler in stereo", [] { return SongWithBlock(2, Patched(SamplerBlock(2, 1280), 10, uint16_t(2))); }, "mono",
         kRawBlockAt},
        {"sampler block alignment 64",
         [] { return SongWithBlock(2, Patched(SamplerBlock(2, 1280), 20, uint16_t(64))); }, "alignment", kRawBlockAt},
        {"compressed size not whole blocks",
         [] {
             // 129 + 2 + 30 = 161 keeps the sizes agreeing with each other.
             Bytes block = SamplerBlock(2, 1280);
             // SamplerBlock(n, ...) carries n x 65 compressed bytes (195 for 3 blocks in the
             // statistics test), so erasing one of the 130 leaves 129.
             block.erase(block.begin() + 28);
             // Offset 0 holds the compressed size and the total size field, at 158 before the
             // erase, now sits at 157; both are rewritten so only the 65-byte block rule is
             // broken.
             return SongWithBlock(2, Patched(Patched(block, 0, int32_t(129)), 157, int32_t(161)));
         },
         "whole number of 65-byte blocks", kRawBlockAt},
        {"compressed size larger than the block",
         [] { return SongWithBlock(2, Patched(SamplerBlock(2, 1280), 0, int32_t(195))); }, "does not match",
         kRawBlockAt},
        {"extra size past the block", [] { return SongWithBlock(2, Patched(SamplerBlock(0, 0), 24, uint16_t(40))); },
         "extra format bytes", kRawBlockAt},
        {"sampler total size field", [] { return SongWithBlock(2, Patched(SamplerBlock(2, 1280), 158, int32_t(100))); },
         "total size", kRawBlockAt},
        // Events
        {"negative delta", [] { return Patched(SmallSong(), 53, int32_t(-5)); }, "event 0: negative delta -5", 53},
        {"deltas past 32 bits", [] { return Patched(SmallSong(), 53, int32_t(INT32_MAX - 5)); },
         "event 1: delta 10 takes the event time to 2147483652 samples, past the 32-bit limit", 60},
        // Automations
        {"automation of device 1 of 1", [] { return Patched(SmallSong(), 71, int32_t(1)); },
         "automation 0: device index 1 out of range (0..0)", 71},
        {"automation of device -1", [] { return Patched(SmallSong(), 71, int32_t(-1)); }, "device index -1", 71},
        {"automation on a track without devices",
         [] {
             SongModel song = SmallModel();
             // The added record follows track 1's automation count at 127, so its device index is
             // at 131.
             song.tracks[1].Automate(0, 0, {{0, 0.0f}});
             return SongWriter::Bytes(song);
         },
         "device index 0 out of range (the track has no devices)", 131},
        {"parameter 13 of the equalizer", [] { return Patched(SmallSong(), 75, int32_t(13)); },
         "parameter index 13 out of range (device 0 (eq) has 0..12)", 75},
        {"parameter -1", [] { return Patched(SmallSong(), 75, int32_t(-1)); }, "parameter index -1", 75},
        {"parameter of a sampler",
         [] {
             SongModel song(120, 8000, 1.0);
             // An empty sampler block: block size at 33, event count at 37, automation count at
             // 41, device index at 45, which puts the parameter index at 49.
             song.AddTrack().devices.push_back(RawDevice(2, Bytes()));
             song.tracks[0].Automate(0, 0, {{0, 0.0f}});
             return SongWriter::Bytes(song);
         },
         "device 0 (sampler) has no parameters", 49},
        {"automation without points",
         [] {
             // With the count set to 0, the two 8-byte points (83..98) are also erased so the rest
             // of the file stays readable and only the empty automation is at fault.
             Bytes bytes = Patched(SmallSong(), 79, int32_t(0));
             bytes.erase(bytes.begin() + 83, bytes.begin() + 99);
             return bytes;
         },
         "automation 0: no points", 79},
        {"decreasing point times", [] { return Patched(SmallSong(), 83, int32_t(101)); },
         "point 1 at time 100 comes before point 0 at time 101", 91},
        {"point before the song start", [] { return Patched(SmallSong(), 83, int32_t(-1)); },
         "point 0 at time -1, before the song start", 83},
    };
    return cases;
}

TEST(SongCheck, RejectsEachKindOfBrokenFileWithItsOwnMessage) {
    // Each case must fail, name its fragment and report the offset of the field at fault.
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        const SongCheck check(bytes, c.built);
        ASSERT_FALSE(check.passed);
        EXPECT_NE(check.error.find(c.fragment), std::string::npos) << check.error;
        EXPECT_EQ(check.errorOffset, c.offset) << check.error;
        const std::string prefix = "byte " + std::to_string(c.offset);
        // The character just after "byte N" must be ',' or ':', so a message for byte 131 cannot
        // pass as one for byte 13.
        EXPECT_EQ(check.error.substr(0, prefix.size() + 1).find_first_of(",:"), prefix.size()) << check.error;
        EXPECT_EQ(check.error.rfind(prefix, 0), 0u) << check.error;
    }
}

TEST(SongCheck, AcceptsTheLimitsOfEachRange) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    SongModel equalTimes = SmallModel();
    // Equal times are allowed; only a time earlier than the point before is refused.
    equalTimes.tracks[0].automations[0].points = {{5, 0.0f}, {5, 1.0f}, {5, 0.5f}};
    SongModel edgeInputs(120, 8000, 1.0);
    edgeInputs.AddTrack();
    // Channels 1 and 2 are the upper end of the 0..2 range for the first channel.
    edgeInputs.AddTrack().Input(0, 1.0f, 1).Input(0, 1.0f, 2);
    SongModel lastEvent(120, 8000, 1.0);
    // Both events sit at INT32_MAX, the last time a 32-bit event time allows.
    lastEvent.AddTrack().events = {{INT32_MAX, 0, 60, 1}, {INT32_MAX, 1, 60, 0}};
    SongModel emptyAndOddParameters(120, 8000, 1.0);
    // Twenty values for type 5 and none for type 3 pass; only block sizes that are not a whole
    // number of floats are refused.
    emptyAndOddParameters.AddTrack().AddDevice(5, std::vector<float>(20, 0.5f)).AddDevice(3, {});
    emptyAndOddParameters.tracks[0].devices.push_back(RawDevice(2, Bytes()));
    // Both an empty sampler block and a sampler with no audio are accepted.
    emptyAndOddParameters.tracks[0].devices.push_back(RawDevice(2, SamplerBlock(0, 0)));
    const Case cases[] = {
        {"tempo 1", SongWithHeader(1, 8000, 1.0)},
        {"tempo 999", SongWithHeader(999, 8000, 1.0)},
        {"sample rate 8000", SongWithHeader(120, 8000, 1.0)},
        {"sample rate 192000", SongWithHeader(120, 192000, 1.0)},
        {"length 0", SongWithHeader(120, 8000, 0.0)},
        // 8,000 x 268,435.4558 = 2,147,483,646.4 -> the largest count
        {"length of 2147483647 samples", SongWithHeader(120, 8000, 268435.4559)},
        {"points at equal times", SongWriter::Bytes(equalTimes)},
        {"inputs on channels 1 and 2", SongWriter::Bytes(edgeInputs)},
        {"events at the last sample time", SongWriter::Bytes(lastEvent)},
        {"blocks with more or no values, empty samplers", SongWriter::Bytes(emptyAndOddParameters)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongCheck check(c.bytes);
        EXPECT_TRUE(check.passed) << check.error;
    }
}

TEST(SongCheck, NaNParameterAndAutomationValuesPass) {
    // Devices take any float; only what upsets the loader is refused.
    SongModel song = SmallModel();
    song.tracks[0].devices[0] = RawDevice(4, SongModel::ParameterBlock({kNaN, kInf}));
    song.tracks[0].automations[0].points[1].value = kNaN;
    const SongCheck check(SongWriter::Bytes(song));
    EXPECT_TRUE(check.passed) << check.error;
}

TEST(SongCheck, AsksWhetherEachDeviceTypeIsBuilt) {
    // With NothingBuilt the equalizer in SmallSong is refused; with AllBuilt the same bytes pass.
    const SongCheck refused(SmallSong(), NothingBuilt);
    EXPECT_FALSE(refused.passed);
    EXPECT_TRUE(SongCheck(SmallSong(), AllBuilt).passed);
    // Codes outside 0..8 are never built, whatever the engine contains.
    EXPECT_FALSE(SongCheck::IsDeviceBuilt(9));
    EXPECT_FALSE(SongCheck::IsDeviceBuilt(-1));
}

// Four tracks: an FM synth and a sampler with notes and automation; an
// empty sampler and an equalizer; a bus with a main and a side-chain input;
// the master, fed by the bus and track 1.
SongModel RichModel() {
    SongModel song(128, 22050, 3.25);
    SongModel::Track& lead = song.AddTrack(0.5f);
    lead.AddDevice(0, std::vector<float>(24, 0.5f));
    lead.devices.push_back(RawDevice(2, SamplerBlock(3, 1900)));
    lead.Note(0, 100, 40).Note(50, 10, 17).Note(2000, 5000, 68, 127);
    lead.events.push_back({300, 7, 99, 1});  // a kind the renderer skips
    lead.Automate(0, 23, {{0, 0.0f}, {1000, 1.0f}, {1000, 0.5f}});
    SongModel::Track& drums = song.AddTrack();
    drums.devices.push_back(RawDevice(2, Bytes()));
    drums.AddDevice(4, std::vector<float>(13, 0.5f)).Automate(1, 12, {{10, 0.25f}, {20, 0.75f}});
    // The third argument is the first channel; feeding channel 2 is what the statistics count as
    // the one side-chain input.
    song.AddTrack(0.75f).Input(0, 0.5f).Input(1, 1.0f, 2);
    song.AddTrack().Input(2).Input(1, 0.25f);
    return song;
}

TEST(SongCheck, GathersTheStatisticsOfAValidSong) {
    const Bytes bytes = SongWriter::Bytes(RichModel());
    const SongCheck check(bytes);
    ASSERT_TRUE(check.passed) << check.error;
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.tempo, 128);
    EXPECT_EQ(check.sampleRate, 22050);
    EXPECT_EQ(check.length, 3.25);
    EXPECT_EQ(check.sampleCount, 71662);  // 22,050 x 3.25 = 71,662.5, to the even neighbour
    EXPECT_EQ(check.trackCount, 4);
    // Counts per type code: one type 0 synth, two samplers of type 2 (one empty) and one type 4
    // equalizer.
    const std::array<int32_t, kDeviceTypeCount> devices = {1, 0, 2, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(check.devicesPerType, devices);
    // Three Note calls give three starts and three releases; the kind-7 event is the one other
    // event.
    EXPECT_EQ(check.noteStarts, 3);
    EXPECT_EQ(check.noteReleases, 3);
    EXPECT_EQ(check.otherEvents, 1);
    EXPECT_EQ(check.lowestNote, 17);
    EXPECT_EQ(check.highestNote, 68);
    EXPECT_EQ(check.automationCount, 2);
    EXPECT_EQ(check.fewestPoints, 2);
    EXPECT_EQ(check.mostPoints, 3);
    // Two inputs on each of the last two tracks; those two tracks hold no devices.
    EXPECT_EQ(check.inputCount, 4);
    EXPECT_EQ(check.sideChainInputs, 1);
    EXPECT_EQ(check.tracksWithoutDevices, (std::vector<int32_t>{2, 3}));
    // The last track is the master; its inputs are listed by source track in the order they were
    // added.
    EXPECT_EQ(check.masterInputs, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(check.emptySamplers, 1);
    ASSERT_EQ(check.recordings.size(), 1u);
    const SongCheck::Recording& r = check.recordings[0];
    EXPECT_EQ(r.track, 0);
    EXPECT_EQ(r.device, 1);
    EXPECT_EQ(r.compressedBytes, 195);
    EXPECT_EQ(r.blocks, 3);
    // 960 decoded samples over 3 blocks is 320 per block.
    EXPECT_EQ(r.decodedSamples, 960);
    EXPECT_EQ(r.uncompressedSize, 1900);
    EXPECT_EQ(check.dataSize, int64_t(bytes.size()));
    EXPECT_EQ(check.bytesConsumed, int64_t(bytes.size()));

    // The loader reads the same layout: it stops where the walk stopped.
    const Song song(bytes.data());
    // Song reading exactly the bytes the check consumed shows the two walkers agree on the layout.
    EXPECT_EQ(song.LoadedBytes(), int64_t(bytes.size()));
}

TEST(SongCheck, LeavesTheEngineWideSettingsAlone) {
    // The guard restores the globals afterwards; the odd values let any overwrite by the check
    // show.
    const GlobalsGuard guard;
    globalSampleRate = 12345.0;
    globalTempo = 77;
    randomSeed = 99;
    const SongCheck check(SongWriter::Bytes(RichModel()));
    EXPECT_TRUE(check.passed) << check.error;
    EXPECT_EQ(globalSampleRate, 12345.0);
    EXPECT_EQ(globalTempo, 77);
    EXPECT_EQ(randomSeed, 99);
}

TEST(SongCheck, EveryCutOfAValidSongIsRejectedWithinIt) {
    const Bytes bytes = SongWriter::Bytes(RichModel());
    // Every strict prefix, from empty to one byte short, must fail with a fault no later than
    // where the data ends.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly that size, so the sanitizers see any read past it.
        const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        const SongCheck check(cut);
        ASSERT_FALSE(check.passed);
        EXPECT_LE(check.errorOffset, int64_t(size)) << check.error;
    }
}

// Every device type in one chain, every parameter at 0.5, with notes.
SongModel EveryDeviceModel() {
    SongModel song(120, 8000, 1.0);
    SongModel::Track& chain = song.AddTrack();
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        // The sampler's state is a recording, not parameter values, so it gets a raw block; every
        // other type gets as many values as DeviceParameters lists.
        if (DeviceType(type) == DeviceType::GsmSampler) {
            chain.devices.push_back(RawDevice(2, SamplerBlock(1, 640)));
        } else {
            chain.AddDevice(uint8_t(type), std::vector<float>(DeviceParameters(int32_t(type)).size(), 0.5f));
        }
    }
    chain.Note(0, 50, 60).Note(20, 100, 72);
    // A second track reads the chain from channel 2.
    song.AddTrack().Input(0, 1.0f, 2);
    return song;
}

TEST(SongCheck, WhatPassesAfterAnyOneByteChangeLoadsAndRenders) {
    for (const Bytes& original : {SongWriter::Bytes(RichModel()), SongWriter::Bytes(EveryDeviceModel())}) {
        int32_t passedCount = 0;
        for (size_t offset = 0; offset < original.size(); ++offset) {
            // Four byte values at each offset probe zero, both sides of the sign bit and all ones.
            for (const uint8_t value : {uint8_t(0x00), uint8_t(0x7f), uint8_t(0x80), uint8_t(0xff)}) {
                SCOPED_TRACE(std::to_string(offset) + " <- " + std::to_string(value));
                Bytes bytes = original;
                bytes[offset] = value;
                const SongCheck check(bytes);
                // Only files the validator lets pass must load; refused ones are skipped.
                if (!check.passed) continue;
                ++passedCount;
                Song song(bytes.data());
                // The loader must stop exactly at the end, as it does for the unchanged song.
                ASSERT_EQ(song.LoadedBytes(), int64_t(bytes.size()));
                std::vector<int16_t> out(2 * 100);
                song.Render(out.data(), 200);
                // Rendering a second time runs with the state the first call left behind.
                song.Render(out.data(), 200);
            }
        }
        // At least some mutations must pass, or the load and render checks would test nothing.
        EXPECT_GT(passedCount, 0);  // parameter values and note bytes, at least
    }
}

TEST(SongCheck, TheEmbeddedSongPasses) {
    const SongCheck check(std::span<const uint8_t>(kSongData, size_t(kSongSize)));
    EXPECT_TRUE(check.passed) << check.error;
    // The embedded song must be consumed exactly, with no trailing bytes left.
    EXPECT_EQ(check.bytesConsumed, kSongSize);
    EXPECT_GT(check.trackCount, 0);
}

}  // namespace
