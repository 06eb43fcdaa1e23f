// A song through a sequencer's files and back: songtool export-daw's MIDI
// file and LV2 presets, then songtool import --presets and build, give every
// track with notes its notes and every device of every track (instruments,
// effects, the master's, a bus's) its type and its stored values, bit for
// bit; a sampler its very GSM blocks. Gains, inputs and automation are not
// carried, and the comparison leaves them out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "devices/device_type.h"
#include "engine/device_types.h"
#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/daw_export.h"
#include "tools/song_source/device_preset.h"
#include "tools/song_source/midi_import.h"

namespace {

struct Trip {
    SongModel original{0, 0, 0.0};
    SongModel back{0, 0, 0.0};
    std::vector<std::string> exportReports;
    std::vector<std::string> importReports;
    std::string source;
};

// A folder of its own, removed at the end.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("daw-round-trip-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    static inline int made = 0;
};

Trip RoundTrip(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names = {}) {
    Trip trip;
    trip.original = source_test::Decode(bytes);
    const Folder folder;
    for (const DawExport::File& file : DawExport::Export(trip.original, names, 4, "song", &trip.exportReports)) {
        std::filesystem::create_directories((folder.path / file.path).parent_path());
        std::ofstream(folder.path / file.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    }
    std::vector<uint8_t> midi;
    std::string error;
    EXPECT_TRUE(SongCompiler::ReadFromDisk((folder.path / "song.mid").string(), &midi, &error)) << error;
    MidiFile read;
    EXPECT_TRUE(MidiFile::Read(midi, &read, &error)) << error;
    MidiImport::Options options;
    options.sampleRate = trip.original.sampleRate;
    options.sourceFolder = folder.path.string();
    EXPECT_TRUE(DevicePreset::ReadFolder(folder.path.string(), &options.presets, &trip.importReports, &error)) << error;
    EXPECT_TRUE(MidiImport::Import(read, options, &trip.source, &trip.importReports, &error)) << error;
    std::vector<uint8_t> built;
    SourceError fault;
    EXPECT_TRUE(SongCompiler::Build(trip.source, folder.path.string(), SongCompiler::ReadFromDisk, &built, &fault))
        << fault.Text("song.txt") << "\n"
        << trip.source;
    if (!built.empty()) trip.back = source_test::Decode(built);
    return trip;
}

bool IsBus(const SongModel::Track& track) {
    return track.events.empty() && !track.devices.empty() &&
           std::none_of(track.devices.begin(), track.devices.end(),
                        [](const SongModel::Device& d) { return kDeviceTypes[d.type].isInstrument; });
}

// The tracks as an import makes them: those with notes, then the buses of
// effects, then the master.
std::vector<const SongModel::Track*> ImportOrder(const SongModel& song) {
    std::vector<const SongModel::Track*> order;
    for (size_t t = 0; t + 1 < song.tracks.size(); ++t) {
        if (!song.tracks[t].events.empty()) order.push_back(&song.tracks[t]);
    }
    for (size_t t = 0; t + 1 < song.tracks.size(); ++t) {
        if (IsBus(song.tracks[t])) order.push_back(&song.tracks[t]);
    }
    order.push_back(&song.tracks.back());
    return order;
}

void ExpectSameTracks(const Trip& trip) {
    const std::vector<const SongModel::Track*> original = ImportOrder(trip.original);
    ASSERT_EQ(trip.back.tracks.size(), original.size()) << trip.source;
    size_t devices = 0;
    for (size_t t = 0; t < original.size(); ++t) {
        const SongModel::Track& was = *original[t];
        const SongModel::Track& is = trip.back.tracks[t];
        ASSERT_EQ(is.devices.size(), was.devices.size()) << "track " << t;
        for (size_t d = 0; d < was.devices.size(); ++d, ++devices) {
            EXPECT_EQ(int(is.devices[d].type), int(was.devices[d].type)) << "track " << t << " device " << d;
            EXPECT_TRUE(is.devices[d].state == was.devices[d].state) << "track " << t << " device " << d;
        }
        ASSERT_EQ(is.events.size(), was.events.size()) << "track " << t;
        for (size_t e = 0; e < was.events.size(); ++e) {
            const SongModel::Event &a = was.events[e], &b = is.events[e];
            EXPECT_TRUE(a.time == b.time && a.kind == b.kind && a.note == b.note && a.velocity == b.velocity)
                << "track " << t << " event " << e;
        }
    }
    EXPECT_GT(devices, 0u);
}

TEST(DawRoundTrip, TheEmbeddedSongKeepsEveryNoteAndSetting) {
    const Trip trip = RoundTrip(std::vector<uint8_t>(kSongData, kSongData + kSongSize));
    ExpectSameTracks(trip);
    // Two transpositions that no float in semitones gives (one below the
    // range) come back through the value kept beside the control; gains,
    // buses and automation, which neither file carries, are said.
    const std::vector<std::string> said = {
        "preset \"track11\": pitchOffset = -0.00416667 norm is no value its control gives exactly",
        "preset \"track20\": pitchOffset = 0.4975 norm is no value its control gives exactly",
        "19 track gains other than 1",
        "35 inputs and side-chains",
        "23 automations",
    };
    ASSERT_EQ(trip.exportReports.size(), said.size());
    for (size_t i = 0; i < said.size(); ++i) {
        EXPECT_EQ(trip.exportReports[i].rfind(said[i], 0), 0u) << trip.exportReports[i];
    }
}

TEST(DawRoundTrip, TheProxySongKeepsEveryNoteAndSetting) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/golden/planned-song-proxy.bin", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    ExpectSameTracks(RoundTrip(bytes));
}

// Values at the ends of ranges and between floats, choices, whole numbers,
// two devices of one type on a track, a bus, the master's own effects, and a
// sampler whose recording goes out as a WAV file and comes back block for
// block.
TEST(DawRoundTrip, ExtremeSettingsABusAndARecordingComeBack) {
    const source_test::Built built = source_test::Build(R"(
tempo 133
rate 48000
length 2 bars
track lead
  device fm
    op1Coarse = 17 ratio
    op1Feedback = 1
    volume = 0.333333343
    modDepth = 1.5 norm
  device eq
    band1Gain = -7.3 dB
  device eq
    highPassQ = 0.33
  event 1:1 on C4
  event 1:3 off C4
track kick
  device sampler
    sample = "kick.wav"
  device delay
    leftSteps = 16
  event 1:2 on C3
track verb
  device reverb
    mix = 1
  device compressor
    sideChain = on
track master
  input lead
  input kick
  input verb
  device distortion
    drive = 0.123456789
)",
                                                        {{"kick.wav", source_test::SineWav(5000, 48000)}});
    ASSERT_TRUE(built.ok) << built.Where();
    const Trip trip = RoundTrip(built.bytes, {"lead", "kick", "verb", "master"});
    ExpectSameTracks(trip);
    EXPECT_NE(trip.source.find("track verb  # from presets alone"), std::string::npos) << trip.source;
    ASSERT_EQ(trip.exportReports.size(), 2u);  // the norm value past the range, and the inputs
    EXPECT_EQ(trip.exportReports[0].rfind("preset \"lead\": modDepth = 1.5 norm is no value its control gives", 0), 0u)
        << trip.exportReports[0];
}

}  // namespace
