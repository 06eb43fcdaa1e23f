// The validator refuses songs that would need more memory than a limit, or
// delay lines longer than any music needs; its memory figure bounds what
// loading and rendering really allocate.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/song.h"
#include "song_file/song_check.h"
#include "song_file/song_writer.h"
#include "tests/support/counting_allocator.h"

namespace {

constexpr uint8_t kStereoDelay = 6;
constexpr uint8_t kReverb = 8;
constexpr int64_t kMB = int64_t(1) << 20;

std::vector<uint8_t> EmptyTracks(int32_t count, int32_t rate) {
    SongModel song(120, rate, 1.0);
    for (int32_t t = 0; t < count; ++t) song.AddTrack();
    return SongWriter::Bytes(song);
}

// One track holding count devices of one type with the given parameters.
std::vector<uint8_t> Devices(int32_t tempo, int32_t rate, uint8_t type, int32_t count,
                             std::initializer_list<float> parameters = {}) {
    SongModel song(tempo, rate, 1.0);
    SongModel::Track& track = song.AddTrack();
    for (int32_t d = 0; d < count; ++d) track.AddDevice(type, parameters);
    return SongWriter::Bytes(song);
}

TEST(SongCheckMemory, RefusesMoreChannelBuffersThanTheLimit) {
    // 349 tracks x 192,000 samples x 16 bytes = 1,072,128,000 bytes: fits.
    EXPECT_TRUE(SongCheck(EmptyTracks(349, 192000)).passed);
    // 2,000 tracks would need 6 GB.
    const SongCheck check(EmptyTracks(2000, 192000));
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.errorOffset, 16);  // the track count
    EXPECT_EQ(check.error, "byte 16: 2000 tracks at 192000 Hz need 5860 MB of channel buffers, more than 1024 MB");
    // The same tracks at a lower rate fit.
    EXPECT_TRUE(SongCheck(EmptyTracks(1521, 44100)).passed);
    EXPECT_FALSE(SongCheck(EmptyTracks(1522, 44100)).passed);
}

TEST(SongCheckMemory, RefusesSongsThatWouldExhaustMemory) {
    struct Case {
        const char* name;
        std::vector<uint8_t> song;
        std::string error;  // the start of it
    };
    // At tempo 1 a sixteenth lasts 15 s: the default delay (3 and 4
    // sixteenths) holds 105 s of audio, 80.6 MB at 192 kHz.
    SongModel automated(120, 44100, 2.0);
    automated.AddTrack().AddDevice(kStereoDelay).Automate(0, 1, {{0, 0.0f}, {88200, 7000.0f}});
    const Case cases[] = {
        {"30 default delays at tempo 1, 192 kHz", Devices(1, 192000, kStereoDelay, 30),
         "byte 149, track 0, device 13 (delay): needs 77 MB, which takes the song to 1080 MB, more than the "
         "1024 MB allowed"},
        {"delay steps of a million", Devices(120, 44100, kStereoDelay, 1, {1e6f, 0.0f, 1e6f, 0.0f}),
         "byte 32, track 0, device 0 (delay): a parameter value asks for a delay line of 1521.7 s, longer "
         "than the 60 s allowed"},
        {"an automated offset of 1,400 s", SongWriter::Bytes(automated),
         "byte 32, track 0, device 0 (delay): a parameter value asks for a delay line of 1400.4 s"},
        {"10,000 reverbs", Devices(120, 44100, kReverb, 10000),
         "(reverb): needs 1 MB, which takes the song to 1025 MB, more than the 1024 MB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongCheck check(c.song);
        EXPECT_FALSE(check.passed);
        EXPECT_NE(check.error.find(c.error), std::string::npos) << check.error;
    }
}

TEST(SongCheckMemory, TheLimitCanBeRaised) {
    const std::vector<uint8_t> song = Devices(1, 192000, kStereoDelay, 30);
    EXPECT_FALSE(SongCheck(song).passed);
    const SongCheck check(song, 4096 * kMB);
    EXPECT_TRUE(check.passed) << check.error;
    EXPECT_GT(check.memoryBytes, 30 * 2 * int64_t(192000 * 45) * 4);  // 30 x two lines of 45 s or more
    // A delay line of a minute is the most any song gets: tempo 1, four sixteenths.
    EXPECT_TRUE(SongCheck(Devices(1, 44100, kStereoDelay, 1)).passed);
    EXPECT_FALSE(SongCheck(Devices(1, 44100, kStereoDelay, 1, {0.0f, 0.0f, 0.25f, 0.01f})).passed);
}

// The figure is an upper bound of what loading and rendering a real song
// allocate, and not a wild one.
TEST(SongCheckMemory, TheFigureBoundsWhatTheFullSizeSongAllocates) {
    std::ifstream in(TEST_DATA_DIR "/golden/planned-song-proxy-drop2.bin", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    const SongCheck check(bytes);
    ASSERT_TRUE(check.passed) << check.error;

    std::vector<int16_t> block(2 * 44100);
    const int64_t before = counting_allocator::LiveBytes();
    counting_allocator::ResetPeak();
    {
        Song song(bytes.data());
        for (int32_t second = 0; second < 4; ++second) song.Render(block.data(), int32_t(block.size()));
    }
    const int64_t allocated = counting_allocator::PeakBytes() - before + int64_t(bytes.size());
    EXPECT_GE(check.memoryBytes, allocated);
    EXPECT_LE(check.memoryBytes, allocated + allocated / 4);
}

}  // namespace
