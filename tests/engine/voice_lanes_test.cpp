// Voices rendered side by side in vector lanes give the very bits that each
// voice renders alone (voiceLanes 1, the scalar code): every track's
// channels after every block, and the noise state at the end, on one
// thread and on two (where helpers store voices' values side by side).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_type.h"
#include "dsp/globals.h"
#include "engine/song.h"
#include "instruments/instrument_lanes.h"
#include "song_file/song_writer.h"
#include "tests/engine/thread_test_songs.h"
#include "tests/support/globals_guard.h"

namespace {

// Corners of the voice's formulas, a track each, several voices per note so
// that they fill lanes: pitches so high that the period is shorter than a
// sample (the phase's wrap falls back to fmod), a pitch envelope sweeping
// far, every filter response, a filter held shut and one wide open,
// sawtooth and pulse oscillators with oscillator 1 silent, deep vibrato and
// none, noise, and notes starting and ending at odd offsets into blocks;
// and an FM track of unison notes.
std::vector<uint8_t> CornersSong() {
    SongModel song(120, 44100, 1.5);
    std::vector<float> base(40, 0.0f);
    base[2] = 0.8f;    // osc1 level
    base[7] = 0.5f;    // osc2 level
    base[5] = 1.0f;    // osc2 pulse
    base[6] = 0.3f;    // osc2 width
    base[17] = 0.6f;   // cutoff
    base[19] = 0.8f;   // filter envelope amount
    base[20] = 0.05f;  // amp attack
    base[22] = 0.7f;   // amp sustain
    base[23] = 0.08f;  // amp release
    base[28] = 0.6f;   // volume
    base[29] = 0.4f;   // unison: 7 voices
    base[30] = 0.4f;   // detune
    base[31] = 0.8f;   // spread
    struct Track {
        const char* what;
        std::vector<std::pair<int32_t, float>> settings;  // parameter, value
        int32_t lowNote;
    };
    const Track tracks[] = {
        {"above the rate", {{3, 1.0f}, {8, 1.0f}, {34, 1.0f}}, 110},
        {"pitch envelope", {{39, 0.0f}, {35, 0.3f}, {36, 0.3f}, {37, 0.2f}, {38, 0.2f}}, 40},
        {"high pass", {{16, 0.34f}, {18, 0.1f}}, 50},
        {"band pass, deep vibrato", {{16, 0.67f}, {32, 1.0f}, {33, 1.0f}}, 45},
        {"notch, noise", {{16, 1.0f}, {15, 0.7f}}, 55},
        {"shut, osc1 silent", {{2, 0.0f}, {17, 0.0f}, {19, 0.0f}, {10, 0.6f}, {12, 0.7f}}, 35},
        {"open, pulses", {{0, 1.0f}, {1, 0.9f}, {17, 1.0f}, {19, 1.0f}, {33, 0.3f}}, 60},
    };
    for (const Track& t : tracks) {
        std::vector<float> pad = base;
        for (const auto& [index, value] : t.settings) pad[size_t(index)] = value;
        SongModel::Track& track = song.AddTrack();
        track.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
        for (int32_t k = 0; k < 9; ++k) track.Note(k * 6007 + 13, 4001 + 977 * k, uint8_t(t.lowNote + (k * 5) % 17));
    }
    // FM voices in lanes: four detuned unison voices a note, with vibrato,
    // harmonics on both operators (their extra sines), feedback and
    // modulation; short releases end voices inside blocks.
    SongModel::Track& fm = song.AddTrack();
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    const std::pair<int32_t, float> fmSettings[] = {{0, 0.5f},  {3, 0.4f},  {4, 0.5f},  {9, 0.3f}, {12, 0.2f},
                                                    {18, 0.2f}, {19, 0.3f}, {21, 0.5f}, {22, 0.2f}};
    for (const auto& [index, value] : fmSettings) fm.Automate(0, index, {{0, value}});
    for (int32_t k = 0; k < 9; ++k) fm.Note(k * 7919 + 5, 6007, uint8_t(50 + (k * 7) % 19));
    SongModel::Track& master = song.AddTrack();
    for (int32_t t = 0; t <= int32_t(std::size(tracks)); ++t) master.Input(t);
    return SongWriter::Bytes(song);
}

// Every track's two channels after every block, one after another.
std::vector<float> RenderChannels(const std::vector<uint8_t>& bytes, int32_t lanes, int32_t threads,
                                  int32_t blockSamples, int32_t* seedAfter) {
    voiceLanes = lanes;
    Song song(bytes.data());
    song.UseThreads(threads);
    const int32_t total = song.LengthInSamples();
    std::vector<float> channels;
    std::vector<int16_t> out(size_t(blockSamples) * 2);
    for (int32_t c = 0; c < total; c += blockSamples) {
        const int32_t n = std::min(blockSamples, total - c);
        song.Render(out.data(), 2 * n);
        for (int32_t t = 0; t < song.TrackCount(); ++t) {
            for (int32_t ch = 0; ch < 2; ++ch) {
                const float* values = song.Channel(t, ch);
                channels.insert(channels.end(), values, values + n);
            }
        }
    }
    *seedAfter = randomSeed;
    return channels;
}

TEST(VoiceLanesTest, LanesRenderTheBitsOfEachVoiceAlone) {
    GlobalsGuard guard;
    ASSERT_GE(InstrumentLanes::Widest(), 2) << "this build renders no voices side by side";
    struct TestSong {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const TestSong songs[] = {{"corners", CornersSong()},
                              {"noisy pads", thread_test_songs::NoisySong()},
                              {"tracks side by side", thread_test_songs::TracksSideBySide()},
                              {"released from every stage", thread_test_songs::ReleasedFromEveryStage()}};
    struct Case {
        int32_t lanes, threads, blockSamples;
    };
    const Case cases[] = {{2, 1, 100}, {4, 1, 100}, {4, 1, 7}, {2, 2, 100}, {4, 2, 613}};
    for (const TestSong& song : songs) {
        std::map<int32_t, std::pair<std::vector<float>, int32_t>> alones;  // by block size: values, seed after
        for (const Case c : cases) {
            if (c.lanes > InstrumentLanes::Widest()) continue;  // the processor has no AVX
            auto [at, rendered] = alones.try_emplace(c.blockSamples);
            if (rendered) at->second.first = RenderChannels(song.bytes, 1, 1, c.blockSamples, &at->second.second);
            const std::vector<float>& alone = at->second.first;
            const int32_t seedAlone = at->second.second;
            size_t loud = 0;
            for (const float v : alone) loud += v > 0.02f || v < -0.02f;
            ASSERT_GT(loud, alone.size() / 20) << song.name << ": the test song is too quiet to show anything";
            int32_t seed = 0;
            const std::vector<float> lanes = RenderChannels(song.bytes, c.lanes, c.threads, c.blockSamples, &seed);
            ASSERT_EQ(lanes.size(), alone.size());
            size_t first = 0;
            while (first < alone.size() && std::memcmp(&lanes[first], &alone[first], sizeof(float)) == 0) ++first;
            EXPECT_EQ(first, alone.size())
                << song.name << ", " << c.lanes << " lanes, " << c.threads << " threads, blocks of " << c.blockSamples
                << ": first difference at value " << first;
            EXPECT_EQ(seed, seedAlone) << song.name << ": the noise sequence ended elsewhere";
        }
    }
}

}  // namespace
