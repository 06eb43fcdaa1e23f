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
#include "tests/engine/thread_test_songs.h"

namespace {

using namespace thread_test_songs;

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
