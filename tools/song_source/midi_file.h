#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A Standard MIDI File (formats 0 and 1) as the importer needs it, and as
// the exporter writes it: each track's channel messages at absolute ticks,
// the tempo changes of the whole file, and counts of what was skipped.
//
// Read takes bytes from anywhere and trusts none of them: every length is
// checked against the chunk and the file, and a fault names its byte
// offset. Memory stays within a bound: at most kMaxEvents channel messages
// and tempo changes are kept, whatever the file says.
class MidiFile {
public:
    // Enough for any piece; each becomes at most two lines of a track,
    // within what one track of a song holds.
    static constexpr int64_t kMaxEvents = 2'000'000;
    static constexpr int32_t kMaxTracks = 4096;

    // A channel message: status 0x80..0xEF (kind in the high four bits,
    // channel 0..15 in the low), its one or two data bytes.
    struct Event {
        int64_t tick = 0;  // since the track's start
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
    };
    struct Track {
        std::string name;  // its first track name meta event, if any
        std::vector<Event> events;
        int64_t endTick = 0;  // of its last event or end of track
    };
    struct Tempo {
        int64_t tick = 0;
        int32_t microsecondsPerBeat = 500'000;
    };

    int32_t format = 1;
    // Ticks per beat (quarter note), 1..32767; or, when framesPerSecond is
    // set (24, 25, 29 for 29.97 drop frame, or 30), ticks per frame.
    int32_t division = 96;
    int32_t framesPerSecond = 0;
    std::vector<Track> tracks;
    std::vector<Tempo> tempos;  // from every track, by tick
    int32_t beatsPerBar = 0;    // the first time signature's, in quarter notes, or 0
    int64_t sysexCount = 0;     // system exclusive messages skipped

    // False with "byte B: what is wrong" in *error.
    static bool Read(std::span<const uint8_t> bytes, MidiFile* file, std::string* error);
    // Format 1: a first track with the tempo changes and the time signature,
    // then one track per entry of tracks, with its name. Events of a track
    // must be in tick order.
    std::vector<uint8_t> Bytes() const;
};
