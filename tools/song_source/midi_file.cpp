/*
 * Reads and writes Standard MIDI Files. MidiReader walks the bytes once: Header checks the MThd
 * chunk and sets format and division, and Read loops over chunks and hands each MTrk to
 * TrackChunk. TrackChunk splits the chunk into delta times and events and passes them to Message
 * or Meta. Every read inside a track goes through Byte or Number with the chunk's end, and channel
 * messages and tempos share one count capped at kMaxEvents. Bytes writes a format-1 file: a first
 * track with time signature and tempos, then one chunk per track.
 */
#include "tools/song_source/midi_file.h"

#include <algorithm>

namespace {

// Walks the bytes of a MIDI file front to back; every read is checked
// against the end of the current chunk.
class MidiReader {
public:
    MidiReader(std::span<const uint8_t> bytes, MidiFile* file, std::string* error)
        : bytes(bytes), file(file), error(error) {}

    bool Read();

private:
    // The message carries the byte offset of the problem.
    bool Fail(int64_t at, const std::string& what) {
        *error = "byte " + std::to_string(at) + ": " + what;
        return false;
    }
    bool Header();
    bool TrackChunk(int64_t end, int32_t index);
    bool Message(int64_t end, int64_t tick, uint8_t status, MidiFile::Track* track);
    bool Meta(int64_t end, int64_t tick, MidiFile::Track* track, bool* ended);
    // A variable-length number of at most four bytes, within end.
    bool Number(int64_t end, uint32_t* value);
    bool Byte(int64_t end, uint8_t* value);
    // Reads `count` bytes big-endian from `at` without a bounds check, so each caller first makes
    // sure they are there.
    uint32_t Big(int64_t at, int32_t count) const {
        uint32_t value = 0;
        for (int32_t i = 0; i < count; ++i) value = value << 8 | bytes[size_t(at + i)];
        return value;
    }
    int64_t Size() const { return int64_t(bytes.size()); }
    static std::string TooMany() {
        return "more than " + std::to_string(MidiFile::kMaxEvents) + " channel messages and tempos: too many to import";
    }

    std::span<const uint8_t> bytes;
    MidiFile* file;
    std::string* error;
    // The index of the next byte to read.
    int64_t position = 0;
    // Channel messages and tempos together, across all tracks.
    int64_t eventCount = 0;
};

bool MidiReader::Byte(int64_t end, uint8_t* value) {
    // Reading at the chunk's end fails instead of running into the next chunk.
    if (position >= end) return Fail(position, "the track chunk ends inside an event");
    *value = bytes[size_t(position++)];
    return true;
}

// Seven bits per byte, most significant first, with the high bit meaning more follow: 0x81 0x00
// gives 128. Four bytes give at most 28 bits.
bool MidiReader::Number(int64_t end, uint32_t* value) {
    const int64_t start = position;
    *value = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        if (!Byte(end, &byte)) return false;
        *value = *value << 7 | (byte & 0x7f);
        if ((byte & 0x80) == 0) return true;
    }
    return Fail(start, "a variable-length number longer than four bytes");
}

bool MidiReader::Header() {
    // 14 bytes are the 8-byte chunk header plus the 6 header bytes read below.
    if (Size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd") {
        return Fail(0, "not a Standard MIDI File (it does not start with an MThd chunk of 6 bytes)");
    }
    const uint32_t length = Big(4, 4);
    // Size() is at least 14 here, so Size() - 8 cannot go negative.
    if (length < 6 || length > uint32_t(Size() - 8)) {
        return Fail(4,
                    "the header chunk says " + std::to_string(length) + " bytes; 6 or more, within the file, expected");
    }
    file->format = int32_t(Big(8, 2));
    if (file->format > 1) {
        return Fail(8, "format " + std::to_string(file->format) +
                           " (independent sequences) is not supported: formats 0 and 1 are");
    }
    const uint32_t division = Big(12, 2);
    // With the top bit set, the high byte holds minus the frame rate, so 256 minus it gives the
    // rate. The low byte is ticks per frame.
    if (division & 0x8000) {
        const int32_t frames = 256 - int32_t(division >> 8);
        if (frames != 24 && frames != 25 && frames != 29 && frames != 30) {
            return Fail(12,
                        "SMPTE division of " + std::to_string(frames) + " frames a second; 24, 25, 29 or 30 expected");
        }
        file->framesPerSecond = frames;
        file->division = int32_t(division & 0xff);
    } else {
        file->division = int32_t(division);
    }
    // MidiClock divides by the division, so 0 is refused for both kinds of timing.
    if (file->division == 0) return Fail(12, "a division of 0 ticks");
    // Header bytes beyond the 6 read here are skipped.
    position = 8 + int64_t(length);
    return true;
}

bool MidiReader::Read() {
    if (!Header()) return false;
    // The declared track count, at offset 10 of the header checked above.
    const int64_t declared = Big(10, 2);
    int32_t index = 0;
    while (position < Size()) {
        const int64_t start = position;
        if (Size() - position < 8) return Fail(start, "a chunk header cut short: 8 bytes expected");
        const uint32_t length = Big(position + 4, 4);
        // The 8-byte check above keeps the right side non-negative, so the unsigned compare is
        // sound.
        if (length > uint64_t(Size() - position - 8)) {
            return Fail(start + 4, "the chunk says " + std::to_string(length) + " bytes, but only " +
                                       std::to_string(Size() - position - 8) + " follow");
        }
        // Only the first four bytes are compared, against the four letters of "MTrk".
        const bool isTrack = std::equal(bytes.begin() + start, bytes.begin() + start + 4, "MTrk");
        position += 8;
        const int64_t end = position + int64_t(length);
        if (isTrack) {
            // Only MTrk chunks count toward kMaxTracks.
            if (index >= MidiFile::kMaxTracks) {
                return Fail(start,
                            std::string("more than ").append(std::to_string(MidiFile::kMaxTracks)).append(" tracks"));
            }
            if (!TrackChunk(end, index++)) return false;
        }
        position = end;  // unknown chunks are skipped, as the standard asks
    }
    // Fewer tracks than declared fails; more are accepted.
    if (index < declared) {
        return Fail(Size(), "the file ends after " + std::to_string(index) + " of the " + std::to_string(declared) +
                                " tracks its header declares");
    }
    // A format 0 file must hold exactly one track.
    if (file->format == 0 && index != 1) return Fail(10, "format 0 with " + std::to_string(index) + " tracks");
    // Tempos from all tracks are merged by tick. The stable sort keeps reading order on one tick,
    // and MidiClock lets the later one win.
    std::stable_sort(file->tempos.begin(), file->tempos.end(),
                     [](const MidiFile::Tempo& a, const MidiFile::Tempo& b) { return a.tick < b.tick; });
    return true;
}

bool MidiReader::TrackChunk(int64_t end, int32_t index) {
    MidiFile::Track& track = file->tracks.emplace_back();
    int64_t tick = 0;
    uint8_t running = 0;
    bool ended = false;
    // An end-of-track event stops the loop even if bytes remain; Read then moves to the chunk's
    // end.
    while (position < end && !ended) {
        uint32_t delta = 0;
        if (!Number(end, &delta)) return false;
        tick += delta;
        const int64_t at = position;
        uint8_t status = 0;
        if (!Byte(end, &status)) return false;
        // The byte is put back so Message reads it as the first data byte, under the last channel
        // status.
        if (status < 0x80) {  // running status: the byte is the first data byte
            if (running == 0)
                return Fail(at, "a data byte with no status before it (track " + std::to_string(index + 1) + ")");
            --position;
            status = running;
        }
        if (status == 0xff) {
            if (!Meta(end, tick, &track, &ended)) return false;
        } else if (status == 0xf0 || status == 0xf7) {
            uint32_t length = 0;
            if (!Number(end, &length)) return false;
            if (length > uint64_t(end - position))
                return Fail(position, "a system exclusive message past its track's end");
            position += length;
            ++file->sysexCount;
        } else if (status >= 0xf0) {
            return Fail(
                at, std::string("status byte ").append(std::to_string(status)).append(" does not belong in a file"));
        } else {
            // Only channel messages set the running status.
            running = status;
            if (!Message(end, tick, status, &track)) return false;
        }
        // The standard has meta and system exclusive events end a running
        // status; files that keep it across them are read as they mean.
        track.endTick = tick;
    }
    return true;
}

bool MidiReader::Message(int64_t end, int64_t tick, uint8_t status, MidiFile::Track* track) {
    MidiFile::Event event{tick, status, 0, 0};
    const int64_t at = position;
    if (!Byte(end, &event.data1)) return false;
    const uint8_t kind = status & 0xf0;
    // Program change (0xc0) and channel pressure (0xd0) carry one data byte, so data2 stays 0 for
    // them.
    if (kind != 0xc0 && kind != 0xd0 && !Byte(end, &event.data2)) return false;
    // Data bytes must be below 128.
    if ((event.data1 | event.data2) & 0x80) return Fail(at, "a data byte of 128 or more in a channel message");
    if (++eventCount > MidiFile::kMaxEvents) return Fail(at, TooMany());
    track->events.push_back(event);
    return true;
}

bool MidiReader::Meta(int64_t end, int64_t tick, MidiFile::Track* track, bool* ended) {
    uint8_t type = 0;
    uint32_t length = 0;
    // The payload is skipped first and then read from `at`, so every branch below sees it in
    // place.
    if (!Byte(end, &type) || !Number(end, &length)) return false;
    const int64_t at = position;
    if (length > uint64_t(end - position)) return Fail(at, "a meta event past its track's end");
    position += length;
    if (type == 0x2f) *ended = true;
    // Only the first track name event of a track is kept.
    if (type == 0x03 && track->name.empty()) track->name.assign(bytes.begin() + at, bytes.begin() + at + length);
    // The first time signature sets beatsPerBar in quarter notes: 3/4 gives 3, 2/2 gives 4, 6/8
    // gives 3, and 7/8 is not whole, so it leaves 0.
    if (type == 0x58 && length >= 2 && file->beatsPerBar == 0) {
        // numerator / 2^power of a whole note: in quarter notes when whole.
        const int32_t numerator = bytes[size_t(at)], power = bytes[size_t(at + 1)];
        if (power <= 2 && numerator > 0) file->beatsPerBar = numerator << (2 - power);
        if (power > 2 && power < 9 && numerator % (1 << (power - 2)) == 0) file->beatsPerBar = numerator >> (power - 2);
    }
    // A tempo is three big-endian bytes of microseconds a beat.
    if (type == 0x51) {
        if (length != 3) return Fail(at, "a tempo event of " + std::to_string(length) + " bytes; 3 expected");
        const int32_t tempo = int32_t(Big(at, 3));
        if (tempo == 0) return Fail(at, "a tempo of 0 microseconds a beat");
        if (++eventCount > MidiFile::kMaxEvents) return Fail(at, TooMany());
        file->tempos.push_back({tick, tempo});
    }
    return true;
}

void PutBig(std::vector<uint8_t>* out, uint32_t value, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) out->push_back(uint8_t(value >> (8 * i)));
}

// Seven-bit groups are taken from the low end, then written from the high end with the top bit set
// on all but the last: 128 gives 0x81 0x00.
void PutNumber(std::vector<uint8_t>* out, uint64_t value) {
    uint8_t groups[10];
    int32_t count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out->push_back(groups[--count] | 0x80);
    out->push_back(groups[0]);
}

// Puts the track chunk whose events body holds, with its header.
void PutChunk(std::vector<uint8_t>* out, const std::vector<uint8_t>& body) {
    // The chunk length is the body's size, four bytes big-endian.
    out->insert(out->end(), {'M', 'T', 'r', 'k'});
    PutBig(out, uint32_t(body.size()), 4);
    out->insert(out->end(), body.begin(), body.end());
}

// A delta time may hold 28 bits: a longer wait is split over empty
// text events.
void PutDelta(std::vector<uint8_t>* body, int64_t delta) {
    // 2^28 - 1 is the largest four-byte number. Each longer step is followed by an empty text
    // event (type 1, length 0).
    constexpr int64_t kLongest = (int64_t(1) << 28) - 1;
    delta = std::max<int64_t>(delta, 0);  // events out of order are written at once
    for (; delta > kLongest; delta -= kLongest) {
        PutNumber(body, kLongest);
        body->insert(body->end(), {0xff, 0x01, 0x00});
    }
    PutNumber(body, uint64_t(delta));
}

}  // namespace

// The file is reset first, but after a failure it keeps whatever was read before it.
bool MidiFile::Read(std::span<const uint8_t> bytes, MidiFile* file, std::string* error) {
    *file = MidiFile();
    return MidiReader(bytes, file, error).Read();
}

std::vector<uint8_t> MidiFile::Bytes() const {
    // A header of length 6 and format 1.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // One more than the tracks, for the tempo track written first.
    PutBig(&out, uint32_t(tracks.size() + 1), 2);
    // An SMPTE division is written back the way Header reads it.
    PutBig(&out, framesPerSecond ? uint32_t((256 - framesPerSecond) << 8 | division) : uint32_t(division), 2);
    std::vector<uint8_t> body;
    // A time signature of beatsPerBar quarter notes (a power of 2), with 24 clocks a click and 8
    // thirty-seconds a quarter.
    if (beatsPerBar > 0 && beatsPerBar < 256)
        body.insert(body.end(), {0x00, 0xff, 0x58, 0x04, uint8_t(beatsPerBar), 2, 24, 8});
    int64_t last = 0;
    for (const Tempo& tempo : tempos) {
        PutDelta(&body, tempo.tick - last);
        last = tempo.tick;
        body.insert(body.end(), {0xff, 0x51, 0x03});
        PutBig(&body, uint32_t(tempo.microsecondsPerBeat), 3);
    }
    body.insert(body.end(), {0x00, 0xff, 0x2f, 0x00});
    PutChunk(&out, body);
    for (const Track& track : tracks) {
        // The body buffer is reused; each track opens with its name at delta 0.
        body.assign({0x00, 0xff, 0x03});
        PutNumber(&body, track.name.size());
        body.insert(body.end(), track.name.begin(), track.name.end());
        last = 0;
        for (const Event& event : track.events) {
            PutDelta(&body, event.tick - last);
            last = event.tick;
            body.push_back(event.status);
            body.push_back(event.data1);
            // One data byte for 0xc0 and 0xd0, matching Message.
            if ((event.status & 0xf0) != 0xc0 && (event.status & 0xf0) != 0xd0) body.push_back(event.data2);
        }
        // The end of track falls on endTick, or on the last event if endTick is earlier.
        PutDelta(&body, std::max<int64_t>(track.endTick - last, 0));
        body.insert(body.end(), {0xff, 0x2f, 0x00});
        PutChunk(&out, body);
    }
    return out;
}
