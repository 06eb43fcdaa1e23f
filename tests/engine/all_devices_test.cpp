// Songs made of the real devices: loading through CreateDevice, and output
// that does not depend on the block sizes it is rendered in.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "devices/instrument.h"
#include "dsp/random.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "engine/create_device.h"
#include "engine/device_types.h"
#include "engine/song.h"
#include "instruments/fm_synth.h"
#include "instruments/subtractive_synth.h"
#include "song_file/song_writer.h"
#include "tests/support/globals_guard.h"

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

// One device with settings away from its defaults, rendered in blocks of
// one size: an effect fed noise, an instrument played two overlapping notes.
struct SplitCase {
    DeviceType type;
    std::vector<std::pair<int32_t, float>> settings;
    int32_t length;
};

std::array<std::vector<float>, 2> RenderInBlocks(const SplitCase& c, int32_t block) {
    GlobalsGuard globals;
    randomSeed = 1;  // a subtractive synth's voices draw their start phases when built
    const auto device = CreateDevice(int32_t(c.type));
    for (const auto& [index, value] : c.settings) device->SetParameter(index, value);
    randomSeed = 1;
    const bool instrument = kDeviceTypes[size_t(c.type)].isInstrument;
    // An instrument must not hear what its channels held.
    std::array<std::vector<float>, 4> channels;
    for (auto& channel : channels) channel.assign(size_t(c.length), instrument ? 0.25f : 0.0f);
    for (size_t i = 0; !instrument && i < size_t(c.length); ++i) {
        channels[0][i] = float(Random());
        channels[1][i] = float(Random());
    }
    struct Event {
        int32_t time;
        bool start;
        int32_t note;
    };
    const std::vector<Event> events =
        instrument ? std::vector<Event>{{3, true, 60}, {300, true, 67}, {700, false, 60}, {900, false, 67}}
                   : std::vector<Event>{};
    size_t next = 0;
    for (int32_t start = 0; start < c.length; start += block) {
        const int32_t n = std::min(block, c.length - start);
        for (; next < events.size() && events[next].time < start + n; ++next) {
            const Event& e = events[next];
            if (e.start) {
                device->NoteOn(e.note, 100, e.time - start);
            } else {
                device->NoteOff(e.note, e.time - start);
            }
        }
        float* pointers[4];
        for (size_t ch = 0; ch < 4; ++ch) pointers[ch] = channels[ch].data() + start;
        device->Process(start / globalSampleRate, pointers, pointers, n);
    }
    return {channels[0], channels[1]};
}

// Every device that keeps state from one block to the next (delay lines,
// voices, envelopes, vibrato) carries it across any cut bit for bit.
TEST(AllDevices, EachKeepsItsOutputInAnyBlockSizes) {
    using Common = Instrument::CommonParam;
    auto common = [](int32_t first, Common parameter) { return first + int32_t(parameter); };
    const SplitCase cases[] = {
        {DeviceType::FmSynth,
         {{FmSynth::ModDepth, 0.4f},
          {FmSynth::Op1Feedback, 0.5f},
          {FmSynth::Op2Feedback, 0.3f},
          {common(FmSynth::Common, Instrument::VibratoAmount), 0.5f},
          {common(FmSynth::Common, Instrument::VoiceCount), 0.2f},
          {common(FmSynth::Common, Instrument::VoiceDetune), 0.3f}},
         1200},
        // Noise is left out: voices take their draws piece by piece, so with
        // two voices sounding the split decides which voice hears which value.
        {DeviceType::SubtractiveSynth,
         {{SubtractiveSynth::Osc2Level, 0.7f},
          {SubtractiveSynth::Osc2Shape, 0.6f},
          {common(SubtractiveSynth::Common, Instrument::VoiceCount), 0.1f},
          {common(SubtractiveSynth::Common, Instrument::VoiceDetune), 0.2f},
          {common(SubtractiveSynth::Common, Instrument::VibratoAmount), 0.5f},
          {SubtractiveSynth::FilterEnvAmount, 0.2f}},
         1200},
        {DeviceType::StereoDelay,
         {{StereoDelay::LeftSteps, 0.0f},
          {StereoDelay::LeftOffset, 0.05f},  // 10 ms
          {StereoDelay::RightSteps, 0.0f},
          {StereoDelay::RightOffset, 0.035f},  // 7 ms
          {StereoDelay::Feedback, 0.7f},
          {StereoDelay::CrossFeed, 0.3f},
          {StereoDelay::HighPassFreq, 0.1f},
          {StereoDelay::LowPassFreq, 0.5f}},
         3000},
        {DeviceType::Reverb, {{Reverb::RoomSize, 0.0f}}, 3000},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(kDeviceTypes[size_t(c.type)].name));
        const auto whole = RenderInBlocks(c, c.length);
        for (int32_t block : {1, 7, 100, 250}) {
            SCOPED_TRACE(block);
            EXPECT_EQ(RenderInBlocks(c, block), whole);
        }
    }
}

}  // namespace
