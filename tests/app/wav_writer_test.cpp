#include "app/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/song.h"
#include "song_file/song_writer.h"

namespace {

uint32_t U32(const std::array<uint8_t, 44>& h, int at) {
    return uint32_t(h[size_t(at)]) | uint32_t(h[size_t(at + 1)]) << 8 | uint32_t(h[size_t(at + 2)]) << 16 |
           uint32_t(h[size_t(at + 3)]) << 24;
}
uint32_t U16(const std::array<uint8_t, 44>& h, int at) {
    return uint32_t(h[size_t(at)]) | uint32_t(h[size_t(at + 1)]) << 8;
}

TEST(WavWriter, HeaderForAFullLengthSong) {
    const std::array<uint8_t, 44> h = WavWriter::Header(44100, 9591700);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(U32(h, 4), 38366836u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(h, 16), 16u);
    EXPECT_EQ(U16(h, 20), 1u);
    EXPECT_EQ(U16(h, 22), 2u);
    EXPECT_EQ(U32(h, 24), 44100u);
    EXPECT_EQ(U32(h, 28), 176400u);
    EXPECT_EQ(U16(h, 32), 4u);
    EXPECT_EQ(U16(h, 34), 16u);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(U32(h, 40), 38366800u);
}

TEST(WavWriter, SampleCountRoundsTiesToEvenThenCutsToWholeBlocks) {
    struct Case {
        int32_t rate;
        double length;
        int32_t count;
    };
    const Case cases[] = {
        {44100, 217.5, 9591700},  // 9,591,750 cut to whole blocks
        {2, 99.75, 200},          // 199.5 goes to 200: two blocks
        {2, 125.25, 200},         // 250.5 goes to 250, cut to 200
        {2, 49.25, 0},            // 98.5 goes to 98, below one block: nothing
        {8000, 1.0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " x " << c.length);
        SongModel writer(120, c.rate, c.length);
        writer.AddTrack();
        const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
        Song song(bytes.data());
        EXPECT_EQ(WavWriter::SampleCount(song), c.count);
    }
}

TEST(WavWriter, ProgressBarDrawings) {
    const std::string empty(31, '-');
    EXPECT_EQ(WavWriter::ProgressBar(0, 9591700), "\r[*" + empty + "]");
    EXPECT_EQ(WavWriter::ProgressBar(9580000, 9591700), "\r[" + std::string(32, '*') + "]");
    // 30.5 / 31 of the way is a tie that goes to the even 30: one mark short.
    EXPECT_EQ(WavWriter::ProgressBar(305, 310), "\r[" + std::string(31, '*') + "-]");
    EXPECT_EQ(WavWriter::ProgressBar(50, 100), "\r[" + std::string(17, '*') + std::string(15, '-') + "]");
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WavWriter, WritesHeaderAndSamplesAndDrawsTheBar) {
    SongModel writer(120, 1000, 0.45);  // 450 samples: 4 blocks
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "wav_writer_test.wav";
    std::FILE* bar = std::tmpfile();
    WavWriter wav(&song);
    wav.progress = bar;
    std::string error;
    ASSERT_TRUE(wav.Write(path.string(), &error)) << error;
    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.size(), 44u + 400u * 4u);
    EXPECT_EQ(song.tracks[0]->position, 400);
    std::rewind(bar);
    char drawn[100] = {};
    std::fread(drawn, 1, sizeof drawn - 1, bar);
    EXPECT_EQ(std::string(drawn), "\r[*" + std::string(31, '-') + "]");  // only after the first block
    std::fclose(bar);
    std::filesystem::remove(path);
}

TEST(WavWriter, ReportsAFileThatCannotBeCreated) {
    SongModel writer(120, 1000, 1.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    WavWriter wav(&song);
    wav.progress = nullptr;
    std::string error;
    const std::string path = "/nonexistent-folder/out.wav";
    EXPECT_FALSE(wav.Write(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(WavWriter, ADeviceThatFailsEveryWriteIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // /dev/full accepts the open and fails every write with ENOSPC; a real
    // device is written through, never replaced or removed.
    SongModel writer(120, 44100, 30.0);
    writer.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    Song song(bytes.data());
    WavWriter wav(&song);
    wav.progress = nullptr;
    std::string error;
    EXPECT_FALSE(wav.Write("/dev/full", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
