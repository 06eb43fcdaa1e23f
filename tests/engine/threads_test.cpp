// Rendering on several threads gives the very same output as on one: the
// voices draw their noise in voice order and their values are summed in
// voice order whatever thread renders them.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "devices/device_type.h"
#include "dsp/globals.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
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

}  // namespace
