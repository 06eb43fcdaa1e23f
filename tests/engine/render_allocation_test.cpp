// Once a song is loaded, rendering allocates nothing: not in the first
// block, not when automation changes a delay line's length or the room
// size, not on the voice threads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "devices/device_type.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/globals_guard.h"

namespace {

constexpr uint8_t Code(DeviceType type) { return uint8_t(type); }

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pad through a delay whose steps and offsets sweep up and down, a
// compressor and a reverb whose room grows from the smallest to the
// largest and back.
std::vector<uint8_t> AutomatedLines() {
    SongModel song(125, 44100, 3.0);
    SongModel::Track& track = song.AddTrack();
    track.AddDevice(Code(DeviceType::SubtractiveSynth));
    track.AddDevice(Code(DeviceType::StereoDelay), {0.0625f, 0.0f, 0.0625f, 0.0f});
    track.AddDevice(Code(DeviceType::Compressor));
    track.AddDevice(Code(DeviceType::Reverb), {0.0f});
    for (int32_t i = 0; i < 12; ++i) track.Note(i * 10000, 8000, uint8_t(48 + i));
    track.Automate(1, 0, {{0, 0.0625f}, {60000, 1.0f}, {120000, 0.125f}});  // left steps 1 .. 16 .. 2
    track.Automate(1, 3, {{20000, 0.0f}, {100000, 1.0f}});                  // right offset 0 .. 200 ms
    track.Automate(3, 0, {{0, 0.0f}, {50000, 1.0f}, {100000, 0.5f}});       // room size 0 .. 2 .. 1
    return SongWriter::Bytes(song);
}

TEST(RenderAllocation, RenderingAllocatesNothingOnceLoaded) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t seconds;
    };
    const Case cases[] = {
        {"automated delay lengths and room size", AutomatedLines(), 3},
        {"the embedded song", std::vector<uint8_t>(kSongData, kSongData + kSongSize), 2},
        {"the full-size song's densest bars", ReadFile(TEST_DATA_DIR "/golden/planned-song-proxy-drop2.bin"), 2},
    };
    for (const Case& c : cases) {
        for (int32_t threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            ASSERT_FALSE(c.bytes.empty());
            const GlobalsGuard globals;
            Song song(c.bytes.data());
            song.UseThreads(threads);
            std::vector<int16_t> block(2 * 441);  // 10 ms, as the player's slices
            const int64_t before = counting_allocator::Allocations();
            for (int32_t i = 0; i < 100 * c.seconds; ++i) song.Render(block.data(), int32_t(block.size()));
            EXPECT_EQ(counting_allocator::Allocations() - before, 0);
        }
    }
}

}  // namespace
