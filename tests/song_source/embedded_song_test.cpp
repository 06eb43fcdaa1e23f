// The song built into the player has a fixed shape: its size, what it holds
// and how its tracks are wired. Every figure is checked on the embedded bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/song_check.h"
#include "song_file/song_decoder.h"
#include "song_file/song_model.h"

namespace {

// A view over the song bytes compiled into the player, kSongSize long, used for both checking and
// decoding.
std::span<const uint8_t> Embedded() { return {kSongData, size_t(kSongSize)}; }

// The checker's tally of devices, indexed by the device type's value.
int32_t Count(const SongCheck& check, DeviceType type) { return check.devicesPerType[size_t(type)]; }

// Reads the state as consecutive 4-byte floats and returns number `index`. memcpy avoids unaligned
// access and aliasing.
float StoredParameter(const SongModel::Device& device, int32_t index) {
    float value = 0.0f;
    std::memcpy(&value, device.state.data() + 4 * index, sizeof value);
    return value;
}

// Members initialise in declaration order. `song` must exist before `decoded`, whose initializer
// writes into it. The checker and the decoder both read the same embedded bytes.
struct Shape {
    SongCheck check{Embedded()};
    SongModel song{0, 0, 0.0};
    bool decoded = SongDecoder::Decode(Embedded(), &song);
};

TEST(EmbeddedSong, HasEveryFigureOfItsShape) {
    const Shape shape;
    ASSERT_TRUE(shape.check.passed) << shape.check.error;
    ASSERT_TRUE(shape.decoded);
    const SongCheck& c = shape.check;
    // The total of points across every automation on every track, compared with 336 below.
    int64_t points = 0;
    for (const SongModel::Track& track : shape.song.tracks) {
        for (const SongModel::Automation& automation : track.automations) points += int64_t(automation.points.size());
    }
    // Stored sizes are 2 bytes a sample, so for example 12558 bytes gives 6279 samples.
    std::vector<int32_t> recordedSamples;  // before compression: the stored size is 2 bytes a sample
    std::vector<int32_t> compressedBytes, blocks, decodedSamples;
    for (const SongCheck::Recording& r : c.recordings) {
        recordedSamples.push_back(r.uncompressedSize / 2);
        compressedBytes.push_back(r.compressedBytes);
        blocks.push_back(r.blocks);
        decodedSamples.push_back(r.decodedSamples);
    }
    // Boolean checks are stored as their result, so an expected 1 means the condition holds. For
    // example, `c.length == 217.5` must be true.
    struct Figure {
        const char* what;
        int64_t actual;
        int64_t expected;
    };
    // The figures are consistent with 65 bytes and 320 decoded samples per block. Recording 1 has
    // 20 blocks, giving 1300 bytes and 6400 samples. Recording 4 has 177 blocks, giving 11505
    // bytes and 56640 samples. Length in tenths: 217.5 × 10 + 0.5 = 2175.5, which truncates to
    // 2175. 217.5 s × 44100 Hz = 9591750, whose whole hundreds are 9591700. The WAV size is 44 + 4
    // × 9591700 = 38366844. Progress bars are (95917 + 199) / 200 = 480, the rounded-up count of
    // 200-block steps.
    const Figure figures[] = {
        {"bytes of song data", kSongSize, 75616},
        {"bytes consumed by loading", c.bytesConsumed, 75616},
        {"tempo", c.tempo, 128},
        {"sample rate", c.sampleRate, 44100},
        {"length in tenths of a second", int64_t(c.length * 10.0 + 0.5), 2175},
        {"length exactly 217.5 s", c.length == 217.5, 1},
        {"tracks", c.trackCount, 27},
        {"FM synths", Count(c, DeviceType::FmSynth), 7},
        {"subtractive synths", Count(c, DeviceType::SubtractiveSynth), 7},
        {"samplers", Count(c, DeviceType::GsmSampler), 4},
        {"distortions", Count(c, DeviceType::Distortion), 14},
        {"equalizers", Count(c, DeviceType::Equalizer), 38},
        {"bitcrushers", Count(c, DeviceType::Bitcrusher), 5},
        {"stereo delays", Count(c, DeviceType::StereoDelay), 4},
        {"compressors", Count(c, DeviceType::Compressor), 11},
        {"reverbs", Count(c, DeviceType::Reverb), 2},
        {"note starts", c.noteStarts, 3693},
        {"note releases", c.noteReleases, 3693},
        {"other events", c.otherEvents, 0},
        {"lowest note", c.lowestNote, 17},
        {"highest note", c.highestNote, 68},
        {"automations", c.automationCount, 23},
        {"fewest points in an automation", c.fewestPoints >= 2, 1},
        {"most points in an automation", c.mostPoints <= 60, 1},
        {"automation points", points, 336},
        {"inputs", c.inputCount, 35},
        {"inputs on the side-chain channels", c.sideChainInputs, 2},
        {"samplers with a recording", int64_t(c.recordings.size()) - c.emptySamplers, 4},
        {"recording 1 samples", recordedSamples.at(0), 6279},
        {"recording 2 samples", recordedSamples.at(1), 5816},
        {"recording 3 samples", recordedSamples.at(2), 1685},
        {"recording 4 samples", recordedSamples.at(3), 56368},
        {"recording 1 compressed bytes", compressedBytes.at(0), 1300},
        {"recording 2 compressed bytes", compressedBytes.at(1), 1235},
        {"recording 3 compressed bytes", compressedBytes.at(2), 390},
        {"recording 4 compressed bytes", compressedBytes.at(3), 11505},
        {"recording 1 blocks", blocks.at(0), 20},
        {"recording 2 blocks", blocks.at(1), 19},
        {"recording 3 blocks", blocks.at(2), 6},
        {"recording 4 blocks", blocks.at(3), 177},
        {"recording 1 decoded samples", decodedSamples.at(0), 6400},
        {"recording 2 decoded samples", decodedSamples.at(1), 6080},
        {"recording 3 decoded samples", decodedSamples.at(2), 1920},
        {"recording 4 decoded samples", decodedSamples.at(3), 56640},
        {"samples exported per channel (whole blocks of 100)", c.sampleCount / 100 * 100, 9591700},
        {"bytes of the exported WAV", 44 + 4 * int64_t(c.sampleCount / 100 * 100), 38366844},
        {"progress bars drawn (one every 200 blocks)", (c.sampleCount / 100 + 199) / 200, 480},
    };
    // EXPECT rather than ASSERT, so every differing figure is reported in one run, each by its
    // name.
    for (const Figure& f : figures) EXPECT_EQ(f.actual, f.expected) << f.what;
}

// The busses carry their inputs as they are; the master takes only the
// mastering chain; the kick alone feeds the side-chains.
TEST(EmbeddedSong, IsWiredAsDesigned) {
    // Tracks are numbered by position in the decoded deque. Track 26 is the master, fed only by
    // track 25 at unity gain on channel 0.
    const Shape shape;
    ASSERT_TRUE(shape.decoded);
    const std::deque<SongModel::Track>& tracks = shape.song.tracks;
    ASSERT_EQ(tracks.size(), 27u);
    std::vector<int32_t> withoutDevices;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].devices.empty()) {
            withoutDevices.push_back(int32_t(i));
            EXPECT_EQ(tracks[i].gain, 1.0f) << "track " << i;
        }
    }
    // The exact set of tracks without devices, each of which must also keep unity gain.
    EXPECT_EQ(withoutDevices, (std::vector<int32_t>{14, 16, 21, 23, 26}));
    ASSERT_EQ(tracks[26].inputs.size(), 1u);
    EXPECT_EQ(tracks[26].inputs[0].sourceTrack, 25);
    EXPECT_EQ(tracks[26].inputs[0].gain, 1.0f);
    EXPECT_EQ(tracks[26].inputs[0].firstChannel, 0);
    int32_t sideChains = 0;
    for (const SongModel::Track& track : tracks) {
        for (const TrackInput& input : track.inputs) {
            // Inputs go to channel 0 or to channel 2. Those on channel 2 are counted as side-chain
            // inputs, and there must be exactly two.
            EXPECT_TRUE(input.firstChannel == 0 || input.firstChannel == 2) << input.firstChannel;
            if (input.firstChannel == 2) ++sideChains;
        }
    }
    EXPECT_EQ(sideChains, 2);

    // Samplers in track order: kick, clap, closed hat, crash on tracks 0..3.
    std::vector<int32_t> samplerTracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        for (const SongModel::Device& device : tracks[i].devices) {
            if (device.type == uint8_t(DeviceType::GsmSampler)) samplerTracks.push_back(int32_t(i));
        }
    }
    EXPECT_EQ(samplerTracks, (std::vector<int32_t>{0, 1, 2, 3}));
}

// Two reverbs: one on a send track that gathers several tracks at low levels
// (its only sound), one in an instrument's chain; both keep the reverb's own
// feedback and filter frequencies.
TEST(EmbeddedSong, HasTwoReverbsAtTheirDefaultFeedbackAndFilters) {
    // A freshly created reverb supplies the defaults. Stored parameters 1 to 3 must equal them
    // exactly, as floats.
    const Shape shape;
    ASSERT_TRUE(shape.decoded);
    const std::unique_ptr<Device> fresh = CreateDevice(int32_t(DeviceType::Reverb));
    ASSERT_NE(fresh, nullptr);
    int32_t onSends = 0, onInstruments = 0;
    for (const SongModel::Track& track : shape.song.tracks) {
        for (const SongModel::Device& device : track.devices) {
            if (device.type != uint8_t(DeviceType::Reverb)) continue;
            for (int32_t parameter : {1, 2, 3}) {  // feedback, high-pass, low-pass
                EXPECT_EQ(StoredParameter(device, parameter), fresh->GetParameter(parameter)) << parameter;
            }
            // A reverb counts as part of an instrument chain when the first device on its track is
            // an fm or subtractive synth. Otherwise it counts as a send, which needs at least
            // three inputs, each at gain 0.5 or lower.
            const uint8_t first = track.devices.front().type;
            if (first == uint8_t(DeviceType::FmSynth) || first == uint8_t(DeviceType::SubtractiveSynth)) {
                ++onInstruments;
            } else {
                ++onSends;
                EXPECT_GE(track.inputs.size(), 3u);
                for (const TrackInput& input : track.inputs) EXPECT_LE(input.gain, 0.5f);
            }
        }
    }
    // Exactly one reverb of each kind; a third reverb or a second send would fail here.
    EXPECT_EQ(onSends, 1);
    EXPECT_EQ(onInstruments, 1);
}

}  // namespace
