#include "engine/export_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/output_value.h"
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

TEST(ExportStream, HeaderForAFullLengthSong) {
    const std::array<uint8_t, 44> h = ExportStream::WavHeader(44100, 9591700);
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

TEST(ExportStream, SampleCountRoundsTiesToEvenThenCutsToWholeBlocks) {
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
        EXPECT_EQ(ExportStream::SampleCount(song), c.count);
        EXPECT_EQ(ExportStream(song).End(), c.count);
    }
}

// Two synths into a master, with automation (which moves once per block,
// so blocks of another size would give other values). 0.35 s: 154 blocks of
// 100 at 44.1 kHz, the last 35 samples of the length cut.
std::vector<uint8_t> TwoSynths() {
    SongModel song(128, 44100, 0.35);
    SongModel::Track& fm = song.AddTrack(0.8f);
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    SongModel::Track& sub = song.AddTrack(0.7f);
    sub.AddDevice(uint8_t(DeviceType::SubtractiveSynth));
    for (int i = 0; i < 6; ++i) {
        fm.Note(100 + 2311 * i, 2000, uint8_t(60 + 3 * i));
        sub.Note(700 + 1907 * i, 2500, uint8_t(40 + 5 * i));
    }
    fm.Automate(0, 4, {{0, 0.1f}, {15000, 0.9f}});
    song.AddTrack().Input(0).Input(1, 0.5f);
    return SongWriter::Bytes(song);
}

// The whole stream, block by block, with the mix of each block.
std::vector<int16_t> ByBlocks(const std::vector<uint8_t>& bytes) {
    Song song(bytes.data());
    ExportStream stream(song);
    std::vector<int16_t> values;
    while (stream.Position() < stream.End()) {
        const int32_t count = stream.NextBlock();
        values.insert(values.end(), stream.BlockValues(), stream.BlockValues() + 2 * count);
    }
    return values;
}

// Whatever counts a caller asks for, it gets the export's values, then
// silence past the end.
TEST(ExportStream, FillGivesTheExportsValuesInAnyCounts) {
    const std::vector<uint8_t> bytes = TwoSynths();
    const std::vector<int16_t> blocks = ByBlocks(bytes);
    ASSERT_EQ(blocks.size(), 2u * 15400u);
    Song reference(bytes.data());
    std::vector<int16_t> direct(blocks.size());
    for (size_t done = 0; done < direct.size(); done += 200) reference.Render(direct.data() + done, 200);
    ASSERT_EQ(blocks, direct) << "blocks of 100 are the song's own output";
    for (const std::vector<int32_t>& counts :
         {std::vector<int32_t>{1}, {7, 2, 333}, {200}, {4410}, {30799, 5}, {1, 30800}}) {
        SCOPED_TRACE(testing::Message() << counts.front() << " first");
        Song song(bytes.data());
        ExportStream stream(song);
        std::vector<int16_t> values;
        int32_t fromSong = 0;
        for (size_t k = 0; values.size() < blocks.size() + 50; ++k) {
            const int32_t count = counts[k % counts.size()];
            std::vector<int16_t> part(size_t(count), 12345);
            fromSong += stream.Fill(part.data(), count);
            values.insert(values.end(), part.begin(), part.end());
        }
        EXPECT_TRUE(stream.Done());
        EXPECT_EQ(fromSong, int32_t(blocks.size()));
        EXPECT_EQ(std::vector<int16_t>(values.begin(), values.begin() + int64_t(blocks.size())), blocks);
        for (size_t i = blocks.size(); i < values.size(); ++i) ASSERT_EQ(values[i], 0) << i;
    }
}

// The float values are the master's channels 0/1 before their conversion:
// converted, they give the 16-bit values.
TEST(ExportStream, FloatsAreTheMasterBeforeItsConversion) {
    const std::vector<uint8_t> bytes = TwoSynths();
    const std::vector<int16_t> blocks = ByBlocks(bytes);
    Song song(bytes.data());
    ExportStream stream(song);
    std::vector<float> values(blocks.size() + 10, 7.0f);
    for (size_t done = 0; done < values.size(); done += 333) {
        stream.Fill(values.data() + done, int32_t(std::min<size_t>(333, values.size() - done)));
    }
    int32_t loud = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(ClampedOutputValue(UnclampedOutputValue(values[i])), blocks[i]) << i;
        loud += values[i] > 0.05f;
    }
    EXPECT_GT(loud, 1000) << "the song should be clearly audible";
    for (size_t i = blocks.size(); i < values.size(); ++i) EXPECT_EQ(values[i], 0.0f);
}

// The taps: a muted master is silence while the song still runs; a solo is
// the sum of the soloed tracks, converted as the master is.
TEST(ExportStream, MutedMasterIsSilenceAndSoloSumsTheTracks) {
    const std::vector<uint8_t> bytes = TwoSynths();
    Song muted(bytes.data());
    ExportStream silent(muted);
    ASSERT_TRUE(silent.MuteTrack(2));
    std::vector<int16_t> values(2 * 15400, 1);
    EXPECT_EQ(silent.Fill(values.data(), int32_t(values.size())), int32_t(values.size()));
    EXPECT_EQ(values, std::vector<int16_t>(values.size(), 0));
    EXPECT_GT(muted.Position(), 15000) << "the song runs all the same";

    Song song(bytes.data());
    ExportStream solo(song);
    solo.Solo({0, 1});
    int32_t loud = 0;
    for (int32_t block = 0; block < 154; ++block) {
        solo.NextBlock();
        for (int32_t i = 0; i < ExportStream::kBlockSamples; ++i) {
            for (int32_t c = 0; c < 2; ++c) {
                const double sum = double(song.Channel(0, c)[i]) + double(song.Channel(1, c)[i]);
                ASSERT_EQ(solo.MixFrame(i)[size_t(c)], sum);
                ASSERT_EQ(solo.BlockValues()[2 * i + c], ClampedOutputValue(UnclampedOutputValue(sum)));
                loud += sum > 0.05;
            }
        }
    }
    EXPECT_GT(loud, 1000);
}

// A start moves the end with it: the stream hands out the rest of the
// export, which is what the song gives from there.
TEST(ExportStream, AStartMovesTheEnd) {
    const std::vector<uint8_t> bytes = TwoSynths();
    Song moved(bytes.data());
    moved.StartAt(5000);
    std::vector<int16_t> expected(2 * 10400);
    for (size_t done = 0; done < expected.size(); done += 200) moved.Render(expected.data() + done, 200);

    Song song(bytes.data());
    ExportStream stream(song);
    ASSERT_TRUE(stream.StartAt(5000));
    EXPECT_EQ(stream.End(), 10400);
    std::vector<int16_t> values(expected.size() + 6, 1);
    EXPECT_EQ(stream.Fill(values.data(), int32_t(values.size())), int32_t(expected.size()));
    EXPECT_EQ(std::vector<int16_t>(values.begin(), values.begin() + int64_t(expected.size())), expected);
}

}  // namespace
