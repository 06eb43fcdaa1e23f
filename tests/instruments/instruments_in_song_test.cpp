// The three instruments created through CreateDevice and rendered inside a
// song built with SongModel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "dsp/globals.h"
#include "engine/create_device.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "instruments/fm_synth.h"
#include "instruments/gsm_sampler.h"
#include "instruments/subtractive_synth.h"

namespace {

// Builds the same sampler state block as the fixture's Block, reading the wave file directly. The
// block holds the data size, an uncompressed size of 6174, the format record and the data, and
// ends with the total size in its last 4 bytes.
std::vector<uint8_t> SamplerBlock() {
    std::ifstream in(TEST_DATA_DIR "/gsm/sweep_noise.wav", std::ios::binary);
    std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> format, data;
    // After the 12-byte RIFF header, each chunk is a 4-byte id, a 4-byte size and a body padded to
    // an even length.
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size;
        std::memcpy(&size, &wav[at + 4], 4);
        std::string id(wav.begin() + long(at), wav.begin() + long(at) + 4);
        if (id == "fmt ") format.assign(wav.begin() + long(at) + 8, wav.begin() + long(at) + 8 + size);
        if (id == "data") data.assign(wav.begin() + long(at) + 8, wav.begin() + long(at) + 8 + size);
        at += 8 + size + (size & 1);
    }
    const int32_t n = int32_t(data.size()), u = 6174, total = 8 + int32_t(format.size()) + n + 4;
    std::vector<uint8_t> block(static_cast<size_t>(total));
    std::memcpy(block.data(), &n, 4);
    std::memcpy(block.data() + 4, &u, 4);
    std::memcpy(block.data() + 8, format.data(), format.size());
    std::memcpy(block.data() + 8 + format.size(), data.data(), data.size());
    std::memcpy(block.data() + total - 4, &total, 4);
    return block;
}

// Device types 0, 1 and 2 give the FM synth, the subtractive synth and the GSM sampler. Each
// created device is a temporary, freed at the end of its line.
TEST(InstrumentsInSong, CreateDeviceMakesTheThreeInstruments) {
    EXPECT_NE(dynamic_cast<FmSynth*>(CreateDevice(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<SubtractiveSynth*>(CreateDevice(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<GsmSampler*>(CreateDevice(2).get()), nullptr);
}

TEST(InstrumentsInSong, EachInstrumentSoundsInASong) {
    for (uint8_t type : {0, 1, 2}) {
        SCOPED_TRACE(int(type));
        SongModel writer(120, 44100, 0.5);
        auto& track = writer.AddTrack();
        // The sampler only sounds with a recording in its state bytes. Its device is therefore
        // pushed with the block, instead of being added with empty state like the synths.
        if (type == 2) {
            track.devices.push_back({2, SamplerBlock()});
        } else {
            track.AddDevice(type, {});
        }
        // The checks below expect silence for the first 4410 frames and sound during the next
        // 4410.
        track.Note(4410, 4410, 69);
        const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
        Song song(bytes.data());
        // The render holds 22050 interleaved stereo frames: frame i is out[2i] on the left and
        // out[2i + 1] on the right.
        std::vector<int16_t> out(2 * 22050);
        song.Render(out.data(), int32_t(out.size()));
        int32_t before = 0, during = 0;
        for (int32_t i = 0; i < 2 * 4410; ++i) before = std::max(before, std::abs(int32_t(out[size_t(i)])));
        for (int32_t i = 2 * 4410; i < 2 * 8820; ++i) during = std::max(during, std::abs(int32_t(out[size_t(i)])));
        EXPECT_EQ(before, 0);
        EXPECT_GT(during, 500);
        if (type == 2) {
            // The sample plays once, 3200 samples, both channels alike.
            for (int32_t i = 0; i < 3200; ++i) {
                ASSERT_EQ(out[size_t(2 * (4410 + i))], out[size_t(2 * (4410 + i) + 1)]);
            }
            // From frame 4410 + 3200 = 7610 on, after the recording has played once, every value
            // is zero.
            for (size_t i = 2 * (4410 + 3200); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
        }
    }
}

}  // namespace
