// MidiFile: what a Standard MIDI File holds is read as it means, what is
// broken is refused with the byte it breaks at, and what it writes reads
// back the same.
#include "tools/song_source/midi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/song_source/midi_bytes.h"

namespace {

using midi_test::Bytes;
using midi_test::File;

// Flattens events into plain rows so a whole track compares in one EXPECT_EQ and prints readably
// when it fails.
std::vector<std::vector<int64_t>> Events(const MidiFile::Track& track) {
    std::vector<std::vector<int64_t>> events;
    for (const MidiFile::Event& e : track.events) events.push_back({e.tick, e.status, e.data1, e.data2});
    return events;
}

TEST(MidiFile, ReadsRunningStatusMetaEventsAndSkipsWhatItDoesNotUse) {
    // An empty initializer list declares zero tracks; an unknown chunk is put before the track to
    // show it is skipped by its length.
    Bytes file = File(1, 96, {});
    const Bytes unknown = midi_test::Chunk("XFIH", {1, 2, 3});
    file.insert(file.end(), unknown.begin(), unknown.end());
    const Bytes track = midi_test::Chunk("MTrk", {
                                                     0x00, 0xff, 0x03, 0x04, 'l',  'e',  'a',  'd',  // name
                                                     0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,       // 120 bpm
                                                     0x00, 0xff, 0x58, 0x04, 0x06, 0x03, 24,   8,    // 6/8
                                                     0x00, 0x90, 0x3c, 0x64,                         // C4 on
                                                     0x60, 0x3e, 0x64,                    // running status: D4 on
                                                     0x00, 0xf0, 0x03, 0x01, 0x02, 0xf7,  // sysex
                                                     0x60, 0x3c, 0x00,        // running status kept past it: C4 off
                                                     0x81, 0x00, 0xc0, 0x05,  // a program change, one data byte
                                                     0x00, 0xff, 0x2f, 0x00,
                                                 });
    file.insert(file.end(), track.begin(), track.end());
    // Byte 11 is the low byte of the track count: "MThd" (4), length (4), format (2) fill bytes 0
    // to 9.
    file[11] = 1;  // the header declares the one track
    MidiFile read;
    std::string error;
    ASSERT_TRUE(MidiFile::Read(file, &read, &error)) << error;
    ASSERT_EQ(read.tracks.size(), 1u);
    EXPECT_EQ(read.tracks[0].name, "lead");
    // Ticks add up from the deltas: 0, then 0x60 gives 96, the sysex adds 0, 0x60 gives 192, and
    // the two-byte variable-length 0x81 0x00 is 128, giving 320. Meta and sysex events leave no
    // entries.
    EXPECT_EQ(Events(read.tracks[0]),
              (std::vector<std::vector<int64_t>>{
                  {0, 0x90, 0x3c, 0x64}, {96, 0x90, 0x3e, 0x64}, {192, 0x90, 0x3c, 0}, {320, 0xc0, 5, 0}}));
    EXPECT_EQ(read.tracks[0].endTick, 320);
    ASSERT_EQ(read.tempos.size(), 1u);
    EXPECT_EQ(read.tempos[0].microsecondsPerBeat, 500000);
    // 6/8 is numerator 6, power 3: six eighths make three quarter notes.
    EXPECT_EQ(read.beatsPerBar, 3);  // six eighths: three quarter notes
    EXPECT_EQ(read.sysexCount, 1);
    EXPECT_EQ(read.division, 96);
}

TEST(MidiFile, TakesATimeSignatureOfWholeQuarterNotesAsTheBar) {
    struct Case {
        uint8_t numerator;
        uint8_t power;  // of two: the note value
        int32_t beatsPerBar;
    };
    // 108: a note value of 2^108, as a file once said (found by fuzzing).
    for (const Case& c : std::vector<Case>{{3, 2, 3}, {6, 3, 3}, {2, 1, 4}, {7, 3, 0}, {12, 4, 3}, {4, 108, 0}}) {
        MidiFile read;
        std::string error;
        ASSERT_TRUE(MidiFile::Read(File(1, 96, {{0x00, 0xff, 0x58, 0x04, c.numerator, c.power, 24, 8}}), &read, &error))
            << error;
        EXPECT_EQ(read.beatsPerBar, c.beatsPerBar) << int(c.numerator) << "/2^" << int(c.power);
    }
}

struct Broken {
    const char* what;
    Bytes bytes;
    std::string error;
};

// The track's events start at byte 22: a 14-byte header, then the 8-byte "MTrk" chunk header. So
// the 23s and 25s below count from there, and byte 23 is the byte after a one-byte delta time.
TEST(MidiFile, RefusesBrokenFilesNamingTheByte) {
    Bytes longHeader = File(1, 96, {});
    // Byte 7 is the low byte of the header's 4-byte length, which starts at byte 4, where the
    // error points.
    longHeader[7] = 100;
    Bytes cutChunk = File(1, 96, {{0x00, 0xff, 0x2f, 0x00}});
    // Byte 21 ends the track chunk's length field, which begins at byte 18; only the 4-byte body
    // follows.
    cutChunk[21] = 100;
    Bytes cutHeader = File(1, 96, {});
    // Three bytes of a chunk header after the 14-byte header chunk, so the cut is reported at byte
    // 14.
    cutHeader.insert(cutHeader.end(), {'M', 'T', 'r'});
    const std::vector<Broken> cases = {
        {"empty", {}, "byte 0: not a Standard MIDI File (it does not start with an MThd chunk of 6 bytes)"},
        {"header past the end", longHeader,
         "byte 4: the header chunk says 100 bytes; 6 or more, within the file, expected"},
        {"format 2", File(2, 96, {}), "byte 8: format 2 (independent sequences) is not supported: formats 0 and 1 are"},
        {"division 0", File(1, 0, {}), "byte 12: a division of 0 ticks"},
        {"SMPTE 23", File(1, 0xe928, {}), "byte 12: SMPTE division of 23 frames a second; 24, 25, 29 or 30 expected"},
        {"chunk past the end", cutChunk, "byte 18: the chunk says 100 bytes, but only 4 follow"},
        {"chunk header cut", cutHeader, "byte 14: a chunk header cut short: 8 bytes expected"},
        {"five-byte number", File(1, 96, {{0xff, 0xff, 0xff, 0xff, 0x7f}}),
         "byte 22: a variable-length number longer than four bytes"},
        {"data without status", File(1, 96, {{0x00, 0x3c, 0x64}}),
         "byte 23: a data byte with no status before it (track 1)"},
        {"event cut", File(1, 96, {{0x00, 0x90, 0x3c}}), "byte 25: the track chunk ends inside an event"},
        {"data byte 128", File(1, 96, {{0x00, 0x90, 0x3c, 0x80}}),
         "byte 24: a data byte of 128 or more in a channel message"},
        {"tempo of 2 bytes", File(1, 96, {{0x00, 0xff, 0x51, 0x02, 0x07, 0xa1}}),
         "byte 26: a tempo event of 2 bytes; 3 expected"},
        {"tempo 0", File(1, 96, {{0x00, 0xff, 0x51, 0x03, 0, 0, 0}}), "byte 26: a tempo of 0 microseconds a beat"},
        {"meta past the track", File(1, 96, {{0x00, 0xff, 0x01, 0x05, 'a'}}),
         "byte 26: a meta event past its track's end"},
        {"sysex past the track", File(1, 96, {{0x00, 0xf0, 0x05, 0x01}}),
         "byte 25: a system exclusive message past its track's end"},
        {"real-time byte", File(1, 96, {{0x00, 0xf8}}), "byte 23: status byte 248 does not belong in a file"},
        {"tracks missing", File(1, 96, {{0x00, 0xff, 0x2f, 0x00}}, 2),
         "byte 26: the file ends after 1 of the 2 tracks its header declares"},
        {"format 0, two tracks", File(0, 96, {{}, {}}), "byte 10: format 0 with 2 tracks"},
    };
    for (const Broken& c : cases) {
        MidiFile read;
        std::string error;
        // Each case must fail and give exactly the message, byte offset included.
        EXPECT_FALSE(MidiFile::Read(c.bytes, &read, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(MidiFile, RefusesMoreEventsThanItKeeps) {
    // Notes in running status, three bytes each; or tempo changes.
    const std::vector<std::pair<Bytes, Bytes>> kinds = {{{0x00, 0x90, 0x3c, 0x64}, {0x00, 0x3c, 0x64}},
                                                        {{}, {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}}};
    for (const auto& [first, each] : kinds) {
        Bytes body = first;
        // Reserving up front avoids regrowing a body of several megabytes while one event over the
        // limit is appended.
        body.reserve(size_t(MidiFile::kMaxEvents + 1) * each.size() + first.size());
        for (int64_t i = 0; i <= MidiFile::kMaxEvents; ++i) body.insert(body.end(), each.begin(), each.end());
        MidiFile read;
        std::string error;
        // Format 0 with a single track puts every event in one chunk.
        EXPECT_FALSE(MidiFile::Read(File(0, 96, {body}), &read, &error));
        EXPECT_NE(error.find("more than 2000000 channel messages and tempos: too many to import"), std::string::npos)
            << error;
    }
}

TEST(MidiFile, WhatItWritesReadsBack) {
    MidiFile file;
    // The division, tempo and bar length set here must come back unchanged through Bytes and Read.
    file.division = 32736;
    file.beatsPerBar = 3;
    file.tempos = {{0, 468750}};
    MidiFile::Track& a = file.tracks.emplace_back();
    a.name = "lead";
    // A wait longer than a delta time holds (28 bits) is split.
    a.events = {{0, 0x90, 60, 100}, {5, 0x80, 60, 7}, {(int64_t(1) << 29) + 3, 0xc1, 4, 0}};
    a.endTick = (int64_t(1) << 30);
    MidiFile::Track& b = file.tracks.emplace_back();
    b.name = "bass";
    b.events = {{96, 0x92, 36, 1}, {96, 0x82, 36, 0}};
    b.endTick = 96;
    MidiFile read;
    std::string error;
    ASSERT_TRUE(MidiFile::Read(file.Bytes(), &read, &error)) << error;
    // The writer puts a track with no channel events ahead of the written ones, so read track t +
    // 1 is compared with written track t.
    ASSERT_EQ(read.tracks.size(), 3u);  // the conductor track first
    EXPECT_TRUE(read.tracks[0].events.empty());
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(read.tracks[t + 1].name, file.tracks[t].name);
        EXPECT_EQ(Events(read.tracks[t + 1]), Events(file.tracks[t]));
        EXPECT_EQ(read.tracks[t + 1].endTick, file.tracks[t].endTick);
    }
    EXPECT_EQ(read.format, 1);
    EXPECT_EQ(read.division, 32736);
    EXPECT_EQ(read.beatsPerBar, 3);
    ASSERT_EQ(read.tempos.size(), 1u);
    EXPECT_EQ(read.tempos[0].microsecondsPerBeat, 468750);
}

}  // namespace
