/*
 * Tests WavWriter: the text drawn by its progress bar, the file it writes from a rendered Song
 * while drawing that bar, and the errors it returns for a path that cannot be created and for a
 * device that fails every write.
 */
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

TEST(WavWriter, ProgressBarDrawings) {
    // The bar has 32 cells, and even at zero one mark is drawn, so 31 stay empty.
    const std::string empty(31, '-');
    EXPECT_EQ(WavWriter::ProgressBar(0, 9591700), "\r[*" + empty + "]");
    EXPECT_EQ(WavWriter::ProgressBar(9580000, 9591700), "\r[" + std::string(32, '*') + "]");
    // 30.5 / 31 of the way is a tie that goes to the even 30: one mark short.
    EXPECT_EQ(WavWriter::ProgressBar(305, 310), "\r[" + std::string(31, '*') + "-]");
    // Halfway, 15.5 of 31 ties to the even 16; adding the first mark gives 17.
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
    // A temporary stream catches the bar's drawing so it can be read back after rewinding.
    std::FILE* bar = std::tmpfile();
    WavWriter wav(&song);
    wav.progress = bar;
    std::string error;
    ASSERT_TRUE(wav.Write(path.string(), &error)) << error;
    const std::vector<uint8_t> file = ReadAll(path);
    // A 44-byte header plus 400 stereo 16-bit frames of 4 bytes each; the track's position
    // confirms that 400 samples were rendered.
    ASSERT_EQ(file.size(), 44u + 400u * 4u);
    EXPECT_EQ(song.TrackAt(0).position, 400);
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
    // The message must carry both the failing path and the system's reason.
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
    // Write must fail and pass on the device's ENOSPC text.
    EXPECT_FALSE(wav.Write("/dev/full", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
