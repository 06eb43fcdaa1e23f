// The C API over a small song: what a program gets for its calls.
#include "include/songplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/export_stream.h"
#include "engine/song.h"
#include "song_file/song_writer.h"

namespace {

// An FM synth with automation into the master: 0.3 s at 44.1 kHz, 132
// blocks of the export.
std::vector<uint8_t> SmallSong() {
    SongModel song(128, 44100, 0.3);
    SongModel::Track& fm = song.AddTrack(0.8f);
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    for (int i = 0; i < 5; ++i) fm.Note(100 + 2500 * i, 2000, uint8_t(57 + 4 * i));
    fm.Automate(0, 4, {{0, 0.1f}, {13000, 0.9f}});
    song.AddTrack().Input(0);
    return SongWriter::Bytes(song);
}

// The export's values, as the engine's stream gives them.
std::vector<int16_t> Export(const std::vector<uint8_t>& bytes, int32_t start) {
    Song song(bytes.data());
    ExportStream stream(song);
    stream.StartAt(start);
    std::vector<int16_t> values(2 * size_t(stream.End()));
    stream.Fill(values.data(), int32_t(values.size()));
    return values;
}

struct Player {
    explicit Player(const std::vector<uint8_t>& bytes)
        : player(songplayer_load(bytes.data(), bytes.size(), error, sizeof error)) {}
    ~Player() { songplayer_free(player); }
    char error[200] = "unset";
    songplayer* player;
};

TEST(Songplayer, TellsTheSongsSizes) {
    const std::vector<uint8_t> bytes = SmallSong();
    Player p(bytes);
    ASSERT_NE(p.player, nullptr) << p.error;
    EXPECT_EQ(std::string(p.error), "");
    EXPECT_EQ(songplayer_sample_count(p.player), 13200);
    EXPECT_EQ(songplayer_sample_rate(p.player), 44100);
    EXPECT_EQ(songplayer_track_count(p.player), 2);
}

// Bad data gives a message and no player, never a crash; a short buffer
// gets the message cut and ended.
TEST(Songplayer, BadDataSaysWhy) {
    std::vector<uint8_t> cut = SmallSong();
    cut.resize(30);
    Player p(cut);
    EXPECT_EQ(p.player, nullptr);
    EXPECT_EQ(std::string(p.error).rfind("not song data that plays: byte ", 0), 0u) << p.error;
    char small[8];
    EXPECT_EQ(songplayer_load(cut.data(), cut.size(), small, sizeof small), nullptr);
    EXPECT_EQ(std::string(small), "not son");
    EXPECT_EQ(songplayer_load(nullptr, 10, nullptr, 0), nullptr);
    EXPECT_EQ(songplayer_load(nullptr, 0, small, sizeof small), nullptr);
    songplayer_free(nullptr);
}

// Frames asked for in any counts are the export's values, then silence;
// 16-bit and float calls go on from the same place.
TEST(Songplayer, RendersTheExportInAnyCounts) {
    const std::vector<uint8_t> bytes = SmallSong();
    const std::vector<int16_t> expected = Export(bytes, 0);
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v > 1000; }), 1000);
    Player p(bytes);
    ASSERT_NE(p.player, nullptr) << p.error;
    std::vector<int16_t> values;
    int32_t fromSong = 0;
    for (int32_t k = 0; values.size() < expected.size() + 100; ++k) {
        const int32_t frames = 1 + (k * 37) % 250;
        if (k % 3 == 2) {
            std::vector<float> part(2 * size_t(frames));
            fromSong += songplayer_render_float(p.player, part.data(), frames);
            for (const float x : part)
                values.push_back(int16_t(std::max(-32768.0, std::min(32767.0, std::nearbyint(x * 32767.0)))));
        } else {
            std::vector<int16_t> part(2 * size_t(frames), 1);
            fromSong += songplayer_render_s16(p.player, part.data(), frames);
            values.insert(values.end(), part.begin(), part.end());
        }
    }
    EXPECT_EQ(fromSong, 13200);
    ASSERT_EQ(std::vector<int16_t>(values.begin(), values.begin() + int64_t(expected.size())), expected);
    for (size_t i = expected.size(); i < values.size(); ++i) ASSERT_EQ(values[i], 0) << i;
    EXPECT_EQ(songplayer_render_s16(p.player, nullptr, 0), 0);
}

TEST(Songplayer, StartsLaterAndMutes) {
    const std::vector<uint8_t> bytes = SmallSong();
    // First: a song renders alone (the noise sequence is the process's).
    const std::vector<int16_t> expected = Export(bytes, 6000);
    Player later(bytes);
    ASSERT_EQ(songplayer_start_at(later.player, -1), 0);
    ASSERT_EQ(songplayer_start_at(later.player, 13201), 0);
    ASSERT_EQ(songplayer_start_at(later.player, 6000), 1);
    std::vector<int16_t> values(expected.size());
    EXPECT_EQ(songplayer_render_s16(later.player, values.data(), 7200), 7200);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(songplayer_start_at(later.player, 100), 0) << "once it plays, it stays where it is";
    EXPECT_EQ(songplayer_mute_track(later.player, 0), 0);

    Player muted(bytes);
    EXPECT_EQ(songplayer_mute_track(muted.player, 2), 0);
    EXPECT_EQ(songplayer_mute_track(muted.player, -1), 0);
    ASSERT_EQ(songplayer_mute_track(muted.player, 0), 1);
    std::vector<int16_t> silent(2 * 13200, 1);
    EXPECT_EQ(songplayer_render_s16(muted.player, silent.data(), 13200), 13200);
    EXPECT_EQ(silent, std::vector<int16_t>(silent.size(), 0));
}

}  // namespace
