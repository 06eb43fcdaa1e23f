// The validator refuses songs whose channel buffers (four one-second float
// buffers a track, allocated when the song loads) would not fit in memory.
#include <gtest/gtest.h>

#include "engine/song_check.h"
#include "engine/song_writer.h"

namespace {

std::vector<uint8_t> EmptyTracks(int32_t count, int32_t rate) {
    SongWriter song(120, rate, 1.0);
    for (int32_t t = 0; t < count; ++t) song.AddTrack();
    return song.Bytes();
}

TEST(SongCheckMemory, RefusesMoreChannelBuffersThanAGigabyte) {
    // 349 tracks x 192,000 samples x 16 bytes = 1,072,128,000 bytes: fits.
    EXPECT_TRUE(SongCheck(EmptyTracks(349, 192000)).passed);
    // 2,000 tracks would need 6 GB.
    const SongCheck check(EmptyTracks(2000, 192000));
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.errorOffset, 16);  // the track count
    EXPECT_EQ(check.error, "byte 16: 2000 tracks at 192000 Hz need 5859 MB of channel buffers, more than 1024 MB");
    // The same tracks at a lower rate fit.
    EXPECT_TRUE(SongCheck(EmptyTracks(1521, 44100)).passed);
    EXPECT_FALSE(SongCheck(EmptyTracks(1522, 44100)).passed);
}

}  // namespace
