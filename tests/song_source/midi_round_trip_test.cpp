// A song's notes through a MIDI file and back: songtool export-midi, then
// songtool import and build, give every track with notes the same note
// events (sample, kind, note, velocity), in the same order.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "tests/song_source/source_test_helpers.h"
#include "tools/song_source/midi_export.h"
#include "tools/song_source/midi_import.h"

namespace {

using Events = std::vector<std::vector<int32_t>>;  // {time, kind, note, velocity}

// The note events of each track that has any.
std::vector<Events> NoteTracks(const SongModel& song) {
    std::vector<Events> tracks;
    // Tracks with no note events, such as the master, are skipped, so the two lists line up by
    // index.
    for (const SongModel::Track& track : song.tracks) {
        Events events;
        for (const SongModel::Event& e : track.events) events.push_back({e.time, e.kind, e.note, e.velocity});
        if (!events.empty()) tracks.push_back(events);
    }
    return tracks;
}

struct Trip {
    SongModel original{0, 0, 0.0};
    SongModel back{0, 0, 0.0};
    std::vector<std::string> exportReports;
    std::vector<std::string> importReports;
};

Trip RoundTrip(const std::vector<uint8_t>& bytes) {
    Trip trip;
    trip.original = source_test::Decode(bytes);
    // An empty names list is passed to the export.
    const std::vector<std::string> names;
    const MidiFile file = MidiExport::Export(trip.original, names, 4, &trip.exportReports);
    MidiFile read;
    std::string error;
    EXPECT_TRUE(MidiFile::Read(file.Bytes(), &read, &error)) << error;
    MidiImport::Options options;
    // The importer is given the song's own rate so that ticks turn back into samples at it.
    options.sampleRate = trip.original.sampleRate;
    std::string source;
    EXPECT_TRUE(MidiImport::Import(read, options, &source, &trip.importReports, &error)) << error;
    const source_test::Built built = source_test::Build(source);
    EXPECT_TRUE(built.ok) << built.Where();
    if (built.ok) trip.back = source_test::Decode(built.bytes);
    return trip;
}

void ExpectSameNotes(const Trip& trip) {
    const std::vector<Events> original = NoteTracks(trip.original);
    const std::vector<Events> back = NoteTracks(trip.back);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(back.size(), original.size());
    for (size_t t = 0; t < original.size(); ++t) {
        EXPECT_TRUE(back[t] == original[t]) << "track " << t << " of " << original.size();
    }
    EXPECT_EQ(trip.back.tempo, trip.original.tempo);
    EXPECT_EQ(trip.back.sampleRate, trip.original.sampleRate);
    // The message is streamed only when the check fails, when the list is not empty, so
    // exportReports[0] then exists.
    EXPECT_TRUE(trip.exportReports.empty()) << trip.exportReports[0];
}

TEST(MidiRoundTrip, TheEmbeddedSongKeepsEveryNote) {
    // The song compiled into the program from data/song_data.h.
    const Trip trip = RoundTrip(std::vector<uint8_t>(kSongData, kSongData + kSongSize));
    ExpectSameNotes(trip);
    // Length is compared only for this song.
    EXPECT_EQ(trip.back.length, trip.original.length);
}

TEST(MidiRoundTrip, TheProxySongKeepsEveryNote) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/golden/planned-song-proxy.bin", std::ios::binary);
    // A missing file reads as no bytes, which the next assertion catches.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    ExpectSameNotes(RoundTrip(bytes));
}

// Off the beat grid, at another rate and a tempo whose beat is no whole
// number of microseconds; velocities, release velocities, chords, the
// highest MIDI note.
TEST(MidiRoundTrip, ASongOffTheGridKeepsEveryNote) {
    // Tempo 90 makes a beat 2/3 s, no whole number of microseconds. Notes at samples 12345 and
    // 191999 lie off the beat grid, and 127 with velocity 127 is the highest MIDI note.
    const source_test::Built built = source_test::Build(R"(
tempo 90
rate 48000
length 4 bars
track a
  device fm
  event 1:1 on C4 30
  event 1:1:32 off C4 7
  event @12345 on 127 127
  event @20000 off 127
  event 2:1 on E4
  event 2:1 on G4
  event 2:2 off E4
  event 2:2 off G4
  event @191999 on 0 1
  event @192000 off 0
track b
  device subtractive
  event 1:3 on A2
  event 1:4 off A2
track master
  input a
  input b
)");
    ASSERT_TRUE(built.ok) << built.Where();
    ExpectSameNotes(RoundTrip(built.bytes));
}

TEST(MidiExport, NamesWhatAMidiFileCannotHold) {
    // 40 bpm at 96000 Hz, slow and fine enough that one tick spans several samples.
    SongModel song(40, 96000, 1.0);
    SongModel::Track& track = song.AddTrack();
    // Events are {time, kind, note, velocity}. Note 200 is dropped, velocity 0 becomes 1, 255
    // becomes 127, and kind 5 is dropped. The three kept, at samples 2, 3 and 5, each fall between
    // ticks.
    track.events = {{1, 0, 200, 100}, {2, 0, 60, 0}, {3, 0, 61, 255}, {4, 5, 60, 0}, {5, 1, 60, 0}};
    std::vector<std::string> reports;
    const MidiFile file = MidiExport::Export(song, std::vector<std::string>{"lead"}, 4, &reports);
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "1 events of notes above 127 (G9), which MIDI has not, left out",
                           "1 velocities above 127 written as 127",
                           "1 notes started at velocity 0 (in MIDI a release) written at velocity 1",
                           "1 events of kinds other than start and release, left out",
                           // At 40 bpm and 96 kHz a tick is 1.5 s / 32736, 4.4 samples.
                           "3 events between two ticks (at this tempo and rate a tick is longer than a sample), put "
                           "on the nearest: they may come back a sample off",
                       }));
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].name, "lead");
    // The three kept are the starts of notes 60 and 61 and the release of 60.
    EXPECT_EQ(file.tracks[0].events.size(), 3u);
}

}  // namespace
