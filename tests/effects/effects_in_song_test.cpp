// The effects as the engine builds and runs them: created from their type
// codes, loaded from saved-state blocks and fed by the track graph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/device_type.h"
#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "engine/create_device.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

template <typename T>
bool Is(const Device* device) {
    return dynamic_cast<const T*>(device) != nullptr;
}

TEST(EffectsInSong, CreateDeviceBuildsTheSixEffects) {
    const struct {
        int32_t code;
        bool (*is)(const Device*);
        int32_t parameterCount;
    } cases[] = {
        {3, Is<Distortion>, 5},  {4, Is<Equalizer>, 13}, {5, Is<Bitcrusher>, 3},
        {6, Is<StereoDelay>, 9}, {7, Is<Compressor>, 7}, {8, Is<Reverb>, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::unique_ptr<Device> device = CreateDevice(c.code);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(c.is(device.get()));
        EXPECT_EQ(device->parameterCount, c.parameterCount);
        EXPECT_EQ(device->parameterCount, int32_t(DeviceParameters(c.code).size()));
    }
}

TEST(EffectsInSong, SavedStateRestoresTheSettings) {
    // Values on each device's own grid, so that they read back (almost) exactly.
    const std::vector<std::vector<float>> states = {
        {0.5f, 0.25f, 0.75f, 0.125f, 1.0f},
        {0.0f, 0.5f, 0.25f, 0.75f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f, 0.625f, 1.0f, 1.0f, 0.5f},
        {0.25f, 0.5f, 0.75f},
        {0.25f, 0.5f, 0.0625f, 0.005f, 0.0f, 1.0f, 0.375f, 0.625f, 0.25f},
        {1.0f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f},
        {1.0f, 1.0f, 0.0f, 1.0f, 0.125f},
    };
    for (int32_t code = 3; code <= 8; ++code) {
        SCOPED_TRACE(code);
        const std::vector<float>& values = states[size_t(code - 3)];
        const std::vector<uint8_t> block = SongModel::ParameterBlock(values);
        const std::unique_ptr<Device> device = CreateDevice(code);
        device->LoadState(block.data(), int32_t(block.size()));
        const uint8_t* saved = nullptr;
        ASSERT_EQ(device->SaveState(&saved), int32_t(block.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            float value;
            std::memcpy(&value, saved + 4 * i, sizeof value);
            EXPECT_NEAR(value, values[i], 1e-6) << "parameter " << i;
        }
        int32_t size;
        std::memcpy(&size, saved + 4 * values.size(), sizeof size);
        EXPECT_EQ(size, int32_t(block.size()));
    }
}

// Two tracks: a note on track 0 is mixed into track 1's side-chain
// channels; track 1, the master, holds one long note through a compressor.
std::vector<int16_t> RenderDuckingSong(bool duckNote, float sideChain) {
    SongModel writer(120, 44100, 1.0);
    SongModel::Track& source = writer.AddTrack();
    source.AddDevice(uint8_t(DeviceType::FmSynth));
    if (duckNote) source.Note(22050, 11025, 48);
    writer.AddTrack()
        .Input(0, 8.0f, 2)
        .AddDevice(uint8_t(DeviceType::FmSynth))
        // Side-chain, 0 dB in, -36 dB threshold, 20:1, 0.2 ms attack, 51 ms release, 0 dB out.
        .AddDevice(uint8_t(DeviceType::Compressor), {sideChain, 0.5f, 0.0f, 1.0f, 0.0f, 0.1f, 0.5f})
        .Note(0, 44100, 69);
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    GlobalsGuard globals;
    Song song(bytes.data());
    std::vector<int16_t> out(2 * 44100);
    for (size_t i = 0; i < out.size(); i += 200) song.Render(out.data() + i, 200);
    return out;
}

double Rms(const std::vector<int16_t>& x, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(end - begin));
}

TEST(EffectsInSong, SideChainDucksATrackWhileAnotherPlays) {
    const std::vector<int16_t> ducked = RenderDuckingSong(true, 1.0f);
    const std::vector<int16_t> alone = RenderDuckingSong(false, 1.0f);
    // Interleaved values: sample n is at 2n and 2n + 1.
    const size_t duckStart = 2 * 22050;
    const size_t duckEnd = 2 * 33075;
    EXPECT_EQ(std::vector<int16_t>(ducked.begin(), ducked.begin() + duckStart),
              std::vector<int16_t>(alone.begin(), alone.begin() + duckStart));
    const double level = Rms(alone, duckStart + 1000, duckEnd);
    EXPECT_GT(level, 1000.0);
    EXPECT_LT(Rms(ducked, duckStart + 1000, duckEnd), 0.2 * level);
    // Well after the note ends (and the 51 ms release), the level is back.
    EXPECT_NEAR(Rms(ducked, 2 * 40000, 2 * 44100), Rms(alone, 2 * 40000, 2 * 44100), 0.01 * level);
}

TEST(EffectsInSong, WithoutSideChainTheOtherTrackIsNotHeard) {
    EXPECT_EQ(RenderDuckingSong(true, 0.0f), RenderDuckingSong(false, 0.0f));
}

}  // namespace
