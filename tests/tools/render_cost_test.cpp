/*
 * Checks RenderCost's estimate of the work in rendering a song. Each test builds a SongModel,
 * writes it to bytes with SongWriter, requires SongCheck to pass, and builds RenderCost from the
 * bytes and the check. Voice counts are compared with note lengths and release tails worked out by
 * hand at 8,000 samples. Prices are checked through seconds, from a cost in nanoseconds per
 * sample. Parameters turns named settings into a device's stored values.
 */
#include "tools/songtool/render_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/song_check.h"
#include "song_file/song_writer.h"
#include "tests/support/song_bytes.h"

namespace {

// A device's saved state with every parameter at its default but those
// given, in their units.
std::vector<float> Parameters(DeviceType type, const std::vector<std::pair<std::string, double>>& settings) {
    std::vector<float> values;
    // Walks the device's whole parameter table, so the result holds one value per parameter in
    // table order; a setting whose name matches no parameter is ignored.
    for (const ParameterDescription& p : DeviceParameters(int32_t(type))) {
        double value = p.Default();
        for (const auto& [name, setting] : settings) {
            // When a name is given twice, the later setting wins.
            if (p.name == name) value = setting;
        }
        // Settings are given in the parameter's units and go through toParam like the defaults.
        values.push_back(p.toParam(value));
    }
    return values;
}

struct Note {
    int32_t time;
    int32_t kind;  // 0 start, 1 release
    uint8_t note;
};

// At 8,000 Hz a release of 100 ms is 800 samples; the song is 8,000 long.
TEST(RenderCost, CountsEachVoiceFromItsStartToTheEndOfItsRelease) {
    const std::vector<std::pair<std::string, double>> fm = {{"op2Release", 100.0}};
    const std::vector<std::pair<std::string, double>> unison = {{"voiceCount", 3.0}, {"ampRelease", 100.0}};
    const std::vector<std::pair<std::string, double>> wide = {{"voiceCount", 16.0}, {"ampRelease", 100.0}};
    std::vector<Note> chord;
    // Twenty notes, 40 to 59, each asking for 16 voices, make 320 voices at once; only 256 are
    // counted, each sounding 1,000 samples plus its 800-sample release.
    for (uint8_t n = 40; n < 60; ++n) chord.insert(chord.end(), {{0, 0, n}, {1000, 1, n}});
    struct Case {
        const char* what;
        DeviceType type;
        std::vector<std::pair<std::string, double>> settings;
        std::vector<Note> notes;
        // Per voice, samples from its start to its release plus 800, or to 8,000 if that comes
        // first: a start at 7,000 released at 7,500 would run to 8,300 and is cut to 1,000.
        double voiceSamples;
        // The expected count is the larger of the saved count and the highest automated value:
        // points 1 then 16 count 16 voices, points 2 then 1 leave the saved 3.
        std::vector<double> automatedVoices = {};  // voiceCount points, one every 1,000 samples
    };
    const Case cases[] = {
        {"a note and its release", DeviceType::FmSynth, fm, {{1000, 0, 60}, {3000, 1, 60}}, 2000 + 800},
        {"unison voices each count",
         DeviceType::SubtractiveSynth,
         unison,
         {{0, 0, 60}, {1000, 1, 60}},
         3 * (1000 + 800)},
        {"a note never released sounds to the end", DeviceType::FmSynth, fm, {{3000, 0, 60}}, 5000},
        {"a release past the end is cut there", DeviceType::FmSynth, fm, {{7000, 0, 60}, {7500, 1, 60}}, 1000},
        {"a release ends every start of its note before it",
         DeviceType::FmSynth,
         fm,
         {{0, 0, 60}, {1000, 0, 60}, {2000, 1, 60}, {2000, 0, 61}},
         (2000 + 800) + (1000 + 800) + 6000},
        {"no more than 256 voices sound at once", DeviceType::SubtractiveSynth, wide, chord, 256 * (1000 + 800)},
        // An automation from 1 voice to 16 took 18 times its estimate.
        {"an automated voice count counts at its most",
         DeviceType::SubtractiveSynth,
         unison,
         {{0, 0, 60}, {1000, 1, 60}},
         16 * (1000 + 800),
         {1.0, 16.0}},
        {"an automation below the saved count leaves it",
         DeviceType::SubtractiveSynth,
         unison,
         {{0, 0, 60}, {1000, 1, 60}},
         3 * (1000 + 800),
         {2.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongModel song(120, 8000, 1.0);
        SongModel::Track& track = song.AddTrack().AddDevice(uint8_t(c.type), Parameters(c.type, c.settings));
        for (const Note& n : c.notes) track.events.push_back({n.time, uint8_t(n.kind), n.note, 100});
        if (!c.automatedVoices.empty()) {
            const auto table = DeviceParameters(int32_t(c.type));
            int32_t index = 0;
            while (table[size_t(index)].name != "voiceCount") ++index;
            std::vector<AutomationPoint> points;
            for (size_t k = 0; k < c.automatedVoices.size(); ++k) {
                // Point values are stored through toParam, like the device's saved parameters.
                points.push_back({int32_t(1000 * k), table[size_t(index)].toParam(c.automatedVoices[k])});
            }
            track.Automate(0, index, points);
        }
        const std::vector<uint8_t> bytes = SongWriter::Bytes(song);
        const SongCheck check(bytes);
        ASSERT_TRUE(check.passed) << check.error;
        // The estimate reads the written bytes, as it would a song file, and is built only once
        // SongCheck has accepted them.
        const RenderCost cost(bytes, check);
        // A release time in ms comes back from its stored form within a
        // hundredth of a sample.
        EXPECT_NEAR(cost.voiceSamples, c.voiceSamples, 0.01 * 256);
        // Effects are zero because the track holds only an instrument; its one track runs all
        // 8,000 samples.
        EXPECT_EQ(cost.effectSamples, 0.0);
        EXPECT_EQ(cost.trackSamples, 8000.0);
    }
}

// A sampler plays its whole recording, released or not; effects work
// through every sample of the song.
TEST(RenderCost, SamplersPlayTheirRecordingAndEffectsEverySample) {
    SongModel song(120, 8000, 1.0);
    SongModel::Track& drums = song.AddTrack();
    drums.devices.push_back({uint8_t(DeviceType::GsmSampler), test::SamplerBlock(2, 1000)});  // 640 samples
    // The hit at 100 plays all 640 samples; the one at 7,800 is cut by the song's end after 200,
    // hence 640 + 200.
    drums.Note(100, 10, 60).Note(7800, 10, 60);
    drums.AddDevice(uint8_t(DeviceType::Reverb));
    // A second track, fed by the first, adds a delay: two effects and two tracks, each over all
    // 8,000 samples.
    song.AddTrack().Input(0).AddDevice(uint8_t(DeviceType::StereoDelay));
    const std::vector<uint8_t> bytes = SongWriter::Bytes(song);
    const SongCheck check(bytes);
    ASSERT_TRUE(check.passed) << check.error;
    const RenderCost cost(bytes, check);
    EXPECT_EQ(cost.voiceSamples, 640 + 200);
    EXPECT_EQ(cost.effectSamples, 2 * 8000);
    EXPECT_EQ(cost.trackSamples, 2 * 8000);
    EXPECT_GT(cost.seconds, 0.0);
}

// What a sample costs follows a subtractive voice's and an equalizer's
// settings: each oscillator that sounds, its second pulse, a moving pitch,
// the noise; each band with a gain.
TEST(RenderCost, SettingsSetWhatASampleCosts) {
    struct Case {
        const char* what;
        DeviceType type;
        std::vector<std::pair<std::string, double>> settings;
        double nanoseconds;  // a voice's sample for instruments, a sample for effects
    };
    // Prices these cases pin: an equalizer costs 12.5 plus 7 per band with a gain (three bands:
    // 12.5 + 3 × 7 = 33.5); a subtractive voice costs 20, plus 14 per sounding oscillator, 9 more
    // for a pulse, 15 more when its pitch moves, 8 for vibrato and 2 for noise.
    const Case cases[] = {
        {"an equalizer's filters", DeviceType::Equalizer, {}, 12.5},
        {"a band with a gain", DeviceType::Equalizer, {{"band2Gain", 6.0}}, 12.5 + 7.0},
        {"three bands", DeviceType::Equalizer, {{"band1Gain", -3.0}, {"band2Gain", 1.0}, {"band3Gain", 2.0}}, 33.5},
        {"one plain oscillator", DeviceType::SubtractiveSynth, {}, 20.0 + 14.0},
        {"a pulse", DeviceType::SubtractiveSynth, {{"osc1Shape", 0.5}}, 20.0 + 14.0 + 9.0},
        {"no oscillator heard", DeviceType::SubtractiveSynth, {{"osc1Level", 0.0}}, 20.0},
        {"a pitch envelope", DeviceType::SubtractiveSynth, {{"pitchEnvAmount", 12.0}}, 20.0 + 14.0 + 15.0},
        {"vibrato, noise and a second pulse",
         DeviceType::SubtractiveSynth,
         {{"vibratoAmount", 0.5}, {"noiseLevel", 0.1}, {"osc3Level", 0.5}, {"osc3Shape", 0.5}},
         20.0 + 8.0 + 2.0 + (14.0 + 15.0) + (14.0 + 9.0 + 15.0)},
        {"an FM voice", DeviceType::FmSynth, {}, 33.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongModel song(120, 8000, 1.0);
        SongModel::Track& track = song.AddTrack().AddDevice(uint8_t(c.type), Parameters(c.type, c.settings));
        track.Note(0, 1000, 60);
        const std::vector<uint8_t> bytes = SongWriter::Bytes(song);
        const SongCheck check(bytes);
        ASSERT_TRUE(check.passed) << check.error;
        const RenderCost cost(bytes, check);
        // Summing both lets the same formula price an instrument's voices or an effect's samples.
        const double samples = cost.voiceSamples + cost.effectSamples;
        ASSERT_GT(samples, 0.0);
        // A fixed 7.6 ns per song sample plus each counted sample at its price; for the plain
        // equalizer over 8,000 samples that is 8,000 × 7.6 + 8,000 × 12.5 = 160,800 ns.
        EXPECT_NEAR(cost.seconds, (8000.0 * 7.6 + samples * c.nanoseconds) * 1e-9, 1e-15);
    }
}

}  // namespace
