// Rendering on several threads gives the very same output as on one: the
// voices draw their noise in voice order and their values are summed in
// voice order whatever thread renders them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "devices/device_type.h"
#include "dsp/globals.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/engine/test_devices.h"

namespace {

// Two noisy unison pads (voices ending inside blocks, overlapping chords,
// noise drawn by both tracks), an FM track between them and a master.
std::vector<uint8_t> NoisySong() {
    SongModel song(120, 44100, 3.0);
    std::vector<float> pad(40, 0.0f);
    pad[0] = 0.0f;    // osc1 sawtooth
    pad[2] = 0.8f;    // osc1 level
    pad[5] = 1.0f;    // osc2 pulse
    pad[6] = 0.3f;    // osc2 width
    pad[7] = 0.6f;    // osc2 level
    pad[15] = 0.5f;   // noise level
    pad[17] = 0.4f;   // cutoff
    pad[18] = 0.3f;   // resonance
    pad[19] = 0.8f;   // filter envelope amount
    pad[20] = 0.1f;   // amp attack
    pad[21] = 0.2f;   // amp decay
    pad[22] = 0.7f;   // amp sustain
    pad[23] = 0.13f;  // amp release: ends voices at odd samples
    pad[24] = 0.2f;   // filter attack
    pad[25] = 0.3f;   // filter decay
    pad[28] = 0.6f;   // volume
    pad[29] = 0.2f;   // unison: 4 voices
    pad[30] = 0.3f;   // detune
    pad[31] = 0.9f;   // spread
    pad[32] = 0.5f;   // vibrato rate
    pad[33] = 0.1f;   // vibrato depth
    SongModel::Track& first = song.AddTrack();
    first.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 12; ++k) first.Note(k * 9001, 20000 + 337 * k, uint8_t(48 + (k * 5) % 24));
    SongModel::Track& fm = song.AddTrack();
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    for (int32_t k = 0; k < 8; ++k) fm.Note(k * 15013, 7000, uint8_t(60 + k));
    pad[15] = 0.9f;
    pad[29] = 0.1f;  // 2 voices
    SongModel::Track& second = song.AddTrack();
    second.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 10; ++k) second.Note(4000 + k * 11111, 15000, uint8_t(40 + (k * 7) % 30));
    song.AddTrack().Input(0).Input(1).Input(2);
    return SongWriter::Bytes(song);
}

// Tracks that can run side by side: two noise-free pads (one with enough
// voices to post them for helpers while the noisy ones draw), a noisy pad
// whose noise level automation switches off and on, FM notes that draw as
// they start, an effect track reading an earlier track and a side-chain
// feed from a later-rendered one, and a master reading three of them.
std::vector<uint8_t> TracksSideBySide() {
    SongModel song(120, 44100, 2.5);
    std::vector<float> pad(40, 0.0f);
    pad[2] = 0.7f;    // osc1 level
    pad[5] = 1.0f;    // osc2 pulse
    pad[7] = 0.5f;    // osc2 level
    pad[17] = 0.5f;   // cutoff
    pad[19] = 0.7f;   // filter envelope amount
    pad[20] = 0.1f;   // amp attack
    pad[22] = 0.8f;   // amp sustain
    pad[23] = 0.17f;  // amp release
    pad[28] = 0.5f;   // volume
    pad[29] = 0.3f;   // unison: 5 voices
    pad[30] = 0.2f;   // detune
    pad[32] = 0.6f;   // vibrato rate
    pad[33] = 0.05f;  // vibrato depth
    SongModel::Track& quiet = song.AddTrack();
    quiet.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 9; ++k) quiet.Note(k * 11003, 18000, uint8_t(50 + (k * 3) % 12));
    pad[15] = 0.6f;  // noise
    pad[29] = 0.2f;  // 4 voices
    SongModel::Track& noisy = song.AddTrack(0.8f);
    noisy.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 11; ++k) noisy.Note(2000 + k * 9007, 12000, uint8_t(45 + (k * 5) % 20));
    noisy.Automate(0, 15, {{0, 0.6f}, {40000, 0.0f}, {60000, 0.0f}, {90000, 0.7f}});
    SongModel::Track& fm = song.AddTrack();
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    for (int32_t k = 0; k < 14; ++k) fm.Note(k * 7001, 5000, uint8_t(60 + k % 7));
    SongModel::Track& effect = song.AddTrack().Input(0).Input(2, 0.5f, 2);
    effect.AddDevice(uint8_t(DeviceType::Compressor));
    effect.AddDevice(uint8_t(DeviceType::Equalizer));
    pad[15] = 0.0f;
    pad[29] = 0.5f;  // 8 voices
    SongModel::Track& wide = song.AddTrack();
    wide.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 6; ++k) wide.Note(k * 17011, 25000, uint8_t(38 + k * 2));
    song.AddTrack().Input(1).Input(3).Input(4);
    return SongWriter::Bytes(song);
}

// A noisy unison pad whose notes are released in their attack (one on its
// first sample), in their decay and in their sustain, with releases short
// enough to end inside a block and long enough to span several: voices end
// from every stage, on samples of every kind of offset into a block.
std::vector<uint8_t> ReleasedFromEveryStage() {
    SongModel song(120, 44100, 2.0);
    std::vector<float> pad(40, 0.0f);
    pad[2] = 0.8f;    // osc1 level
    pad[15] = 0.6f;   // noise level
    pad[17] = 0.5f;   // cutoff
    pad[20] = 0.2f;   // amp attack: 201 ms, 8864 samples
    pad[21] = 0.2f;   // amp decay: 201 ms
    pad[22] = 0.5f;   // amp sustain
    pad[23] = 0.05f;  // amp release: 13.5 ms, 595 samples
    pad[28] = 0.6f;   // volume
    pad[29] = 0.2f;   // unison: 4 voices
    pad[32] = 0.5f;   // vibrato rate
    pad[33] = 0.1f;   // vibrato depth: the voice's phase runs on from note to note
    SongModel::Track& shortRelease = song.AddTrack();
    shortRelease.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    struct Note {
        int32_t start, length;  // samples
    };
    // In the attack (8864 samples), the decay (to 17728), the sustain.
    const Note notes[] = {{0, 1},         {0, 3001},      {1000, 12007}, {2000, 25013}, {30011, 8863},  {30500, 8865},
                          {31000, 17727}, {40000, 17729}, {60000, 1},    {60001, 2},    {61003, 20000}, {61004, 113}};
    for (size_t k = 0; k < std::size(notes); ++k) {
        shortRelease.Note(notes[k].start, notes[k].length, uint8_t(48 + (k * 5) % 24));
    }
    pad[15] = 0.3f;
    pad[23] = 0.3f;  // amp release: 451 ms, spanning many blocks
    SongModel::Track& longRelease = song.AddTrack();
    longRelease.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (size_t k = 0; k < std::size(notes); ++k) {
        longRelease.Note(notes[k].start + 5, notes[k].length, uint8_t(50 + (k * 7) % 24));
    }
    song.AddTrack().Input(0).Input(1);
    return SongWriter::Bytes(song);
}

std::vector<int16_t> Render(const std::vector<uint8_t>& bytes, int32_t threads, int32_t blockSamples,
                            int32_t* seedAfter) {
    Song song(bytes.data());
    song.UseThreads(threads);
    const int32_t total = song.LengthInSamples();
    std::vector<int16_t> out(size_t(total) * 2);
    for (int32_t c = 0; c < total; c += blockSamples) {
        const int32_t n = std::min(blockSamples, total - c);
        song.Render(&out[size_t(c) * 2], 2 * n);
    }
    *seedAfter = randomSeed;
    return out;
}

// Compared at the same block size: with two tracks drawing noise, the block
// size decides how their draws interleave, with one thread as with several.
TEST(ThreadsTest, SeveralThreadsRenderExactlyWhatOneRenders) {
    struct TestSong {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const TestSong songs[] = {{"noisy pads", NoisySong()},
                              {"tracks side by side", TracksSideBySide()},
                              {"released from every stage", ReleasedFromEveryStage()}};
    struct Case {
        int32_t threads, blockSamples;
    };
    for (const TestSong& song : songs) {
        for (const Case c : {Case{2, 100}, Case{3, 100}, Case{2, 44100}, Case{4, 613}, Case{2, 7}}) {
            int32_t seedOne = 0, seed = 0;
            const std::vector<int16_t> one = Render(song.bytes, 1, c.blockSamples, &seedOne);
            size_t loud = 0;
            for (const int16_t v : one) loud += v > 1000 || v < -1000;
            ASSERT_GT(loud, one.size() / 10) << song.name << ": the test song is too quiet to show anything";
            const std::vector<int16_t> many = Render(song.bytes, c.threads, c.blockSamples, &seed);
            size_t first = 0;
            while (first < one.size() && many[first] == one[first]) ++first;
            EXPECT_EQ(first, one.size()) << song.name << ", " << c.threads << " threads, blocks of " << c.blockSamples
                                         << ": first difference at value " << first;
            EXPECT_EQ(seed, seedOne) << song.name << ": the noise sequence ended elsewhere";
        }
    }
}

// Raises a flag as it renders: what a watchdog does while a block runs.
class RaisingDevice final : public Device {
public:
    explicit RaisingDevice(std::atomic<bool>* flag) : Device(0), flag(flag) {}
    void Process(double, float**, float**, int32_t) override { flag->store(true); }
    std::atomic<bool>* flag;
};

// A render stops between tracks once its stop flag is up, on one thread and
// on several: a chain of six tracks (each reads the one before, so their
// order is fixed) whose third raises the flag renders three tracks only;
// a flag up before the block renders none, and one taken down renders all.
// A seventh track beside the chain gives the threads work to share.
TEST(ThreadsTest, ARenderStopsBetweenTracksOnceItsFlagIsUp) {
    SongModel model(120, 8000, 1.0);
    model.AddTrack();
    for (int32_t t = 1; t < 6; ++t) model.AddTrack().Input(t - 1);
    model.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(model);
    for (const int32_t threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        Song song(bytes.data());
        std::atomic<bool> stop{false};
        std::vector<RecordingDevice*> devices;
        for (int32_t t = 0; t < 6; ++t) {
            auto device = std::make_unique<RecordingDevice>();
            devices.push_back(device.get());
            song.AppendDevice(t, std::move(device));
        }
        song.AppendDevice(2, std::make_unique<RaisingDevice>(&stop));
        ASSERT_EQ(song.UseThreads(threads), threads);
        song.StopWhen(&stop);
        const auto renderedBlocks = [&] {
            std::vector<size_t> counts;
            for (const RecordingDevice* device : devices) counts.push_back(device->calls.size());
            return counts;
        };
        int16_t out[200];
        song.Render(out, 200);
        EXPECT_EQ(renderedBlocks(), (std::vector<size_t>{1, 1, 1, 0, 0, 0})) << "stopped by the third track";
        song.Render(out, 200);
        EXPECT_EQ(renderedBlocks(), (std::vector<size_t>{1, 1, 1, 0, 0, 0})) << "the flag up before the block";
        stop.store(false);
        song.StopWhen(nullptr);
        song.Render(out, 200);
        EXPECT_EQ(renderedBlocks(), (std::vector<size_t>{2, 2, 2, 1, 1, 1})) << "no flag";
    }
}

// Threads are taken only where the song gives them work side by side: two
// tracks that can render at once, or a subtractive synth's voices. In a
// chain of effect tracks each waits for the one before, and more threads
// would only wait on each other.
TEST(ThreadsTest, AChainGivesThreadsNothingToShare) {
    const uint8_t fm = uint8_t(DeviceType::FmSynth);
    const uint8_t distortion = uint8_t(DeviceType::Distortion);
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> inputs;  // per track, the tracks it reads
        bool subtractive;                          // track 0 plays a subtractive synth, else FM
        bool shares;
    };
    const Case cases[] = {
        {"a chain", {{}, {0}, {1}, {2}, {3}}, false, false},
        {"one track", {{}}, false, false},
        {"a feed from a later track", {{1}, {}, {0, 1}}, false, false},  // 1 waits for 0, whose last block it feeds
        {"a chain that the master reads twice", {{}, {0}, {1}, {0, 2}}, false, false},
        {"two tracks into the master", {{}, {}, {0, 1}}, false, true},
        {"two tracks reading one", {{}, {0}, {0}, {1, 2}}, false, true},
        {"one track of voices", {{}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongModel model(120, 8000, 0.5);
        for (size_t t = 0; t < c.inputs.size(); ++t) {
            SongModel::Track& track = model.AddTrack();
            for (const int32_t input : c.inputs[t]) track.Input(input);
            track.AddDevice(t == 0 ? (c.subtractive ? uint8_t(DeviceType::SubtractiveSynth) : fm) : distortion);
        }
        model.tracks[0].Note(0, 2000, 60);
        const std::vector<uint8_t> bytes = SongWriter::Bytes(model);
        Song song(bytes.data());
        EXPECT_EQ(song.Shares(), c.shares);
        EXPECT_EQ(song.UseThreads(2), c.shares ? 2 : 1);
        std::vector<int16_t> many(8000);
        song.Render(many.data(), int32_t(many.size()));
        Song alone(bytes.data());
        std::vector<int16_t> one(8000);
        alone.Render(one.data(), int32_t(one.size()));
        EXPECT_EQ(many, one);
        EXPECT_NE(one, std::vector<int16_t>(8000)) << "the song is heard";
    }
}

}  // namespace
