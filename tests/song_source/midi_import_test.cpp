// MidiImport: the source it writes builds at once, puts every note on the
// sample its MIDI time gives, moves mapped parameters, and names what the
// song cannot hold.
#include "tools/song_source/midi_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "tests/song_source/source_test_helpers.h"

namespace {

using Events = std::vector<std::vector<int32_t>>;  // {time, kind, note, velocity}

MidiFile::Track Track(std::vector<MidiFile::Event> events, const std::string& name = "") {
    MidiFile::Track track;
    track.name = name;
    track.events = std::move(events);
    // endTick is the last event's tick, or 0 when there are none, so events are expected in tick
    // order.
    track.endTick = track.events.empty() ? 0 : track.events.back().tick;
    return track;
}

MidiFile Midi(std::vector<MidiFile::Track> tracks, std::vector<MidiFile::Tempo> tempos = {}) {
    MidiFile file;
    // 96 ticks a beat; with no tempos the clock falls back to 120 bpm, so tick 96 is 22050 samples
    // at 44100 Hz.
    file.division = 96;
    file.tracks = std::move(tracks);
    file.tempos = std::move(tempos);
    return file;
}

struct Imported {
    std::string source;
    std::vector<std::string> reports;
    std::string error;
    // The song stays default-built when import or build fails, so its track list is empty and
    // TrackEvents returns nothing.
    SongModel song{0, 0, 0.0};

    // The report of a kind ("velocity: ..."), or empty.
    std::string Report(const std::string& kind) const {
        for (const std::string& report : reports) {
            // rfind from position 0 is a prefix test: the report must begin with the kind and a
            // colon.
            if (report.rfind(kind + ":", 0) == 0) return report;
        }
        return "";
    }
};

// Imports and builds; the build must succeed.
Imported Import(const MidiFile& file, std::vector<std::string> mappings = {}) {
    Imported imported;
    MidiImport::Options options;
    for (const std::string& text : mappings) {
        MidiMapping mapping;
        // A parse failure also writes imported.error, which a later import failure overwrites.
        EXPECT_TRUE(MidiMapping::Parse(text, &mapping, &imported.error)) << imported.error;
        options.mappings.push_back(mapping);
    }
    // On import failure the error is kept and nothing is built; RefusesWhatItCannotWrite reads
    // only that error.
    if (!MidiImport::Import(file, options, &imported.source, &imported.reports, &imported.error)) return imported;
    const source_test::Built built = source_test::Build(imported.source);
    EXPECT_TRUE(built.ok) << built.Where() << "\n" << imported.source;
    if (built.ok) imported.song = source_test::Decode(built.bytes);
    return imported;
}

// Out-of-range track indices give an empty list instead of failing.
Events TrackEvents(const SongModel& song, size_t track) {
    Events events;
    if (track >= song.tracks.size()) return events;
    for (const SongModel::Event& e : song.tracks[track].events) events.push_back({e.time, e.kind, e.note, e.velocity});
    return events;
}

TEST(MidiImport, PlacesNotesOnTheirSamplesThroughTempoChanges) {
    // 120 bpm, then 100 bpm from the second beat on.
    const MidiFile file =
        Midi({Track({{0, 0x90, 60, 100}, {96, 0x80, 60, 0}, {288, 0x90, 60, 100}, {289, 0x80, 60, 9}})},
             {{0, 500000}, {192, 600000}});
    const Imported imported = Import(file);
    // Tick 96 is 0.5 s (22050 samples); tick 192 is 1 s; 96 more ticks at 0.6 s give 1.6 s, 70560
    // samples.
    ASSERT_EQ(imported.song.tracks.size(), 2u) << imported.source;  // the notes' track and the master
    // Tick 288: 1 s + 96 ticks at 0.6 s a beat = 1.6 s; tick 289 1.60625 s (70835.625 samples).
    EXPECT_EQ(TrackEvents(imported.song, 0),
              (Events{{0, 0, 60, 100}, {22050, 1, 60, 0}, {70560, 0, 60, 100}, {70836, 1, 60, 9}}));
    EXPECT_EQ(imported.song.tempo, 120);
    // The song keeps the first tempo (120); the later change is only reported.
    EXPECT_NE(imported.Report("tempo").find("1 changes"), std::string::npos);
    // On the song's grid a note is written in bars and beats, elsewhere as a sample.
    EXPECT_NE(imported.source.find("event 1:2 off C4"), std::string::npos) << imported.source;
    EXPECT_NE(imported.source.find("event @70836 off C4 9"), std::string::npos) << imported.source;
}

TEST(MidiImport, GivesEachChannelOfATrackItsOwnTrack) {
    MidiFile file =
        Midi({Track({{0, 0x90, 60, 100}, {0, 0x99, 36, 100}, {96, 0x80, 60, 0}, {96, 0x89, 36, 0}}, "Piano & Drums")});
    file.format = 0;
    file.beatsPerBar = 3;
    const Imported imported = Import(file);
    EXPECT_NE(imported.source.find("track Piano-Drums-ch1 "), std::string::npos) << imported.source;
    EXPECT_NE(imported.source.find("track Piano-Drums-ch10 "), std::string::npos) << imported.source;
    EXPECT_NE(imported.source.find("beatsPerBar 3"), std::string::npos);
    EXPECT_EQ(TrackEvents(imported.song, 0), (Events{{0, 0, 60, 100}, {22050, 1, 60, 0}}));
    EXPECT_EQ(TrackEvents(imported.song, 1), (Events{{0, 0, 36, 100}, {22050, 1, 36, 0}}));
    // Everything here fits the song, so nothing is reported.
    EXPECT_TRUE(imported.reports.empty());
}

TEST(MidiImport, ReleasesASoundingNoteWhereItStartsAgain) {
    const Imported imported =
        Import(Midi({Track({{0, 0x90, 60, 100}, {96, 0x90, 60, 90}, {192, 0x80, 60, 0}, {288, 0x80, 60, 0}})}));
    EXPECT_EQ(TrackEvents(imported.song, 0),
              (Events{{0, 0, 60, 100}, {22050, 1, 60, 0}, {22050, 0, 60, 90}, {66150, 1, 60, 0}}));
    // Only the first 21 characters, the kind and the count, are compared.
    EXPECT_EQ(imported.Report("overlapping notes").substr(0, 21), "overlapping notes: 1 ");
}

TEST(MidiImport, NamesOncePerKindWithACountWhatTheSongCannotHold) {
    struct Case {
        const char* kind;
        std::vector<MidiFile::Event> events;
        std::string report;  // its start
    };
    const std::vector<Case> cases = {
        {"velocity",
         {{0, 0x90, 60, 100}, {1, 0x90, 62, 50}, {2, 0x80, 60, 0}, {2, 0x80, 62, 0}},
         "velocity: 2 notes with 2 different velocities"},
        {"aftertouch",
         {{0, 0x90, 60, 100}, {1, 0xa0, 60, 5}, {2, 0xd0, 5, 0}, {3, 0x80, 60, 0}},
         "aftertouch: 2 messages"},
        {"program change", {{0, 0xc0, 3, 0}, {0, 0x90, 60, 100}, {1, 0x80, 60, 0}}, "program change: 1 left out"},
        {"releases", {{0, 0x80, 61, 0}, {0, 0x90, 60, 100}, {1, 0x80, 60, 0}}, "releases: 1 of notes"},
        {"unreleased notes", {{0, 0x90, 60, 100}, {0, 0x90, 61, 100}}, "unreleased notes: 2 never released"},
        {"controllers",
         {{0, 0xb0, 7, 100}, {0, 0xb0, 7, 90}, {0, 0xe0, 0, 64}, {0, 0x90, 60, 100}, {1, 0x80, 60, 0}},
         "controllers: 3 changes with no --map, left out (7 on channel 1, bend on channel 1)"},
        {"no notes", {}, "no notes: "},
    };
    for (const Case& c : cases) {
        // Each case imports one track. Each must give its report and exactly one report in all, so
        // no case also trips another kind.
        const Imported imported = Import(Midi({Track(c.events)}));
        EXPECT_EQ(imported.Report(c.kind).substr(0, c.report.size()), c.report) << c.kind;
        EXPECT_EQ(imported.reports.size(), 1u) << c.kind;
    }
}

TEST(MidiImport, MappedControllersMoveTheirParameter) {
    const MidiFile file = Midi({Track({{0, 0x90, 60, 100},
                                       {0, 0xb0, 74, 0},
                                       {96, 0xb0, 74, 127},
                                       {96, 0xb0, 74, 127},
                                       {192, 0xe0, 0, 64},
                                       {192, 0x80, 60, 0}})});
    // A mapping reads channel:controller=parameter, with channels counted from 1; "bend" names
    // pitch bend.
    const Imported imported = Import(file, {"1:74=cutoff", "1:bend=pitchOffset"});
    ASSERT_EQ(imported.song.tracks.size(), 2u) << imported.error;
    int32_t cutoff = -1, pitch = -1;
    // Parameter indices come from the subtractive synth's list by name, the instrument whose names
    // the mappings are checked against.
    const auto parameters = DeviceParameters(int32_t(DeviceType::SubtractiveSynth));
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == "cutoff") cutoff = int32_t(i);
        if (parameters[i].name == "pitchOffset") pitch = int32_t(i);
    }
    const auto& automations = imported.song.tracks[0].automations;
    ASSERT_EQ(automations.size(), 2u) << imported.source;
    EXPECT_EQ(automations[0].parameter, cutoff);
    // A controller holds its value to the next change: the change is a jump.
    const std::vector<std::vector<float>> expected = {{0, 0.0f}, {22050, 0.0f}, {22050, 1.0f}};
    std::vector<std::vector<float>> points;
    for (const AutomationPoint& point : automations[0].points) points.push_back({float(point.time), point.value});
    EXPECT_EQ(points, expected);
    EXPECT_EQ(automations[1].parameter, pitch);
    ASSERT_EQ(automations[1].points.size(), 1u);
    // The bend's data bytes 0 and 64 form the 14-bit value 64 × 128 = 8192, scaled by 16383.
    EXPECT_EQ(automations[1].points[0].value, float(8192 / 16383.0));
    EXPECT_TRUE(imported.reports.empty());
}

TEST(MidiImport, RefusesWhatItCannotWrite) {
    struct Case {
        const char* what;
        MidiFile file;
        std::vector<std::string> mappings;
        std::string error;
    };
    MidiFile manyTracks;
    for (int32_t t = 0; t < 17; ++t) {
        MidiFile::Track& track = manyTracks.tracks.emplace_back();
        // One note-on on each of the 16 channels in each of 17 tracks: 272 channel tracks, past
        // the 256 a song takes.
        for (int32_t c = 0; c < 16; ++c) track.events.push_back({0, uint8_t(0x90 | c), 60, 100});
    }
    const std::vector<Case> cases = {
        {"a misspelt parameter",
         Midi({}),
         {"1:74=cutof"},
         "the subtractive instrument has no parameter \"cutof\"; did you mean \"cutoff\"?"},
        {"two mappings of one parameter",
         Midi({}),
         {"1:74=cutoff", "1:71=cutoff"},
         "two mappings move cutoff on channel 1"},
        {"a time past int32",
         Midi({Track({{int64_t(1) << 40, 0x90, 60, 100}})}),
         {},
         "MIDI track 1 has an event at tick 1099511627776, past the longest time a song holds (2^31 samples at 44100 "
         "Hz)"},
        {"272 tracks",
         manyTracks,
         {},
         "notes on 272 channels of the file's tracks: a song takes 256 tracks with an instrument at most"},
    };
    for (const Case& c : cases) {
        const Imported imported = Import(c.file, c.mappings);
        EXPECT_EQ(imported.error, c.error) << c.what;
    }
}

TEST(MidiMapping, RefusesWhatItDoesNotUnderstand) {
    for (const char* text :
         {"74=cutoff", "0:74=cutoff", "17:1=cutoff", "1:128=cutoff", "1:x=cutoff", "1:74=", "1=74:cutoff"}) {
        MidiMapping mapping;
        std::string error;
        EXPECT_FALSE(MidiMapping::Parse(text, &mapping, &error)) << text;
        EXPECT_NE(error.find("1:74=cutoff"), std::string::npos) << error;  // an example that works
    }
    MidiMapping mapping;
    std::string error;
    ASSERT_TRUE(MidiMapping::Parse("16:bend=pitchOffset", &mapping, &error)) << error;
    // Channels are stored from 0, so channel 16 is 15.
    EXPECT_EQ(mapping.channel, 15);
    EXPECT_EQ(mapping.controller, MidiMapping::kBend);
    EXPECT_EQ(mapping.parameter, "pitchOffset");
}

}  // namespace
