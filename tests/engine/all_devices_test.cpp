// Songs made of the real devices: loading through CreateDevice, and output
// that does not depend on the block sizes it is rendered in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/song.h"
#include "song_file/song_writer.h"

namespace {

constexpr uint8_t Code(DeviceType type) { return uint8_t(type); }

// Two instruments into a bus with every effect, a side-chained compressor
// and automation, then the master. Only the FM synth draws from the shared
// noise sequence (one draw per note start), so block sizes cannot reorder
// the draws.
std::vector<uint8_t> BusySong(bool automate) {
    constexpr int32_t kRate = 44100;
    SongModel song(128, kRate, 0.6);
    SongModel::Track& fm = song.AddTrack(0.9f);
    fm.AddDevice(Code(DeviceType::FmSynth),
                 {0.3f, 0.05f, 0.55f, 0.2f, 0.5f,  0.05f, 0.1f, 0.6f, 0.1f, 0.1f, 0.0f, 0.5f,
                  0.1f, 0.02f, 0.1f,  0.7f, 0.15f, 0.8f,  0.2f, 0.3f, 0.9f, 0.4f, 0.2f, 0.0f});
    SongModel::Track& sub = song.AddTrack();
    sub.AddDevice(Code(DeviceType::SubtractiveSynth),
                  {1.0f, 0.3f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f,  0.7f,  0.5f,  0.2f, 0.5f,  0.5f, 0.0f, 0.0f,
                   0.0f, 0.0f, 0.5f, 0.4f, 0.6f, 0.8f, 0.02f, 0.1f,  0.6f,  0.1f, 0.01f, 0.1f, 0.3f, 0.1f,
                   0.7f, 0.1f, 0.2f, 0.8f, 0.3f, 0.1f, 0.0f,  0.01f, 0.05f, 0.0f, 0.1f,  0.6f});
    const uint8_t melody[] = {60, 63, 67, 70, 72, 67};
    for (int i = 0; i < 12; ++i) {
        fm.Note(311 + i * 2003, 1700 + 31 * i, melody[i % 6]);
        sub.Note(150 + i * 2207, 900 + 53 * i, uint8_t(melody[(i + 2) % 6] - 24));
    }
    if (automate) {
        fm.Automate(0, 4, {{0, 0.1f}, {12000, 0.8f}, {12000, 0.3f}, {20000, 0.6f}});
        sub.Automate(0, 17, {{5000, 0.2f}, {25000, 0.9f}});
    }

    SongModel::Track& bus = song.AddTrack();
    bus.Input(0, 0.7f).Input(1, 0.6f).Input(0, 1.0f, 2);
    bus.AddDevice(Code(DeviceType::Distortion), {0.35f, 0.7f, 0.4f, 0.6f, 0.0f});
    bus.AddDevice(Code(DeviceType::Equalizer),
                  {0.05f, 0.5f, 0.2f, 0.6f, 0.6f, 0.38f, 0.4f, 0.5f, 0.6f, 0.55f, 0.3f, 0.9f, 0.5f});
    bus.AddDevice(Code(DeviceType::Bitcrusher), {0.3f, 0.4f, 0.5f});
    bus.AddDevice(Code(DeviceType::StereoDelay), {0.125f, 0.05f, 0.1875f, 0.0f, 0.1f, 0.8f, 0.5f, 0.3f, 0.4f});
    bus.AddDevice(Code(DeviceType::Compressor), {1.0f, 0.6f, 0.6f, 0.5f, 0.05f, 0.1f, 0.55f});
    bus.AddDevice(Code(DeviceType::Reverb), {0.0f, 0.6f, 0.1f, 0.6f, 0.4f});
    if (automate) bus.Automate(1, 3, {{0, 0.5f}, {8000, 0.9f}});
    song.AddTrack().Input(2);
    return SongWriter::Bytes(song);
}

std::vector<int16_t> Render(const std::vector<uint8_t>& bytes, int32_t total, int32_t block) {
    Song song(bytes.data());
    std::vector<int16_t> out(size_t(2 * total));
    for (int32_t done = 0; done < total; done += block) {
        song.Render(out.data() + 2 * done, 2 * std::min(block, total - done));
    }
    return out;
}

TEST(AllDevices, EveryTypeCodeLoads) {
    const std::vector<uint8_t> bytes = BusySong(true);
    Song song(bytes.data());
    EXPECT_EQ(song.LoadedBytes(), int64_t(bytes.size()));
    EXPECT_EQ(song.TrackAt(2).devices.size(), 6u);
    EXPECT_EQ(song.TrackAt(0).automations.size(), 1u);
}

// Automation moves once per block, so it is left out here.
TEST(AllDevices, BlockSizesDoNotChangeTheOutput) {
    const std::vector<uint8_t> bytes = BusySong(false);
    const int32_t total = 20000;
    const std::vector<int16_t> whole = Render(bytes, total, total);
    int loud = 0;
    for (int16_t v : whole) loud += v > 1000 || v < -1000;
    ASSERT_GT(loud, 1000) << "the song should be clearly audible";
    for (int32_t block : {1, 7, 100, 250}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(Render(bytes, total, block), whole);
    }
}

TEST(AllDevices, AutomatedSongRendersTheSameTwice) {
    const std::vector<uint8_t> bytes = BusySong(true);
    EXPECT_EQ(Render(bytes, 20000, 100), Render(bytes, 20000, 100));
}

// Muting a track and starting later are edits of the song before it plays:
// whichever comes first, and whether the threads were set up before them or
// after, the song plays the same. Track 0 feeds the bus's main pair and its
// side-chain; the start falls inside automation ramps and held notes.
TEST(AllDevices, MuteAndStartComposeInEitherOrder) {
    const std::vector<uint8_t> bytes = BusySong(true);
    constexpr int32_t kStart = 9000;
    constexpr int32_t kTotal = 12000;
    auto render = [&](const std::string& steps) {
        Song song(bytes.data());
        for (const char step : steps) {
            const bool done = step == 'm'   ? song.MuteTrack(0)
                              : step == 's' ? song.StartAt(kStart)
                                            : song.UseThreads(2) > 0;
            EXPECT_TRUE(done) << step;
        }
        std::vector<int16_t> out(2 * size_t(kTotal));
        for (int32_t done = 0; done < kTotal; done += 100) song.Render(out.data() + 2 * done, 200);
        return out;
    };
    const std::vector<int16_t> both = render("ms");
    for (const char* steps : {"sm", "tms", "stm", "smt"}) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(render(steps), both);
    }
    // Each edit does something on its own.
    EXPECT_NE(render("s"), both);
    EXPECT_NE(render("m"), render(""));
}

}  // namespace
