#pragma once

#include <cstdint>
#include <string_view>

#include "engine/automation_point.h"
#include "engine/track_input.h"

// The song data's fixed records, little-endian and packed, field by field in
// the order they are stored: the one place the layout is written. Every
// Fields hands each field of its record, with the name messages give it, to
// io(field, name), which reads it (the loader's TrustedReader, the song
// files' CheckedReader) or writes it (SongWriter), and stops at the first
// field io refuses. Between the records stand counts (int32) and a device's
// saved-state block, which belongs to the device (StateBlock,
// GsmSamplerBlock):
//
//     header, track count, then per track: gain, input count, inputs,
//     device count, devices (each a DeviceHead and its block), event count,
//     events, automation count, automations (each an AutomationHead and its
//     points)
namespace song_records {

struct Header {
    int32_t tempo = 0;       // beats per minute
    int32_t sampleRate = 0;  // samples per second
    double length = 0.0;     // seconds
};

struct TrackHead {
    float gain = 1.0f;
};

struct DeviceHead {
    uint8_t type = 0;       // DeviceType code
    int32_t blockSize = 0;  // bytes of saved state that follow
};

struct Event {
    int32_t delta = 0;  // samples since the track's previous event
    uint8_t kind = 0;   // 0 start, 1 release; others do nothing
    uint8_t note = 0;
    uint8_t velocity = 0;
};

struct AutomationHead {
    int32_t device = 0;      // index in the track's chain
    int32_t parameter = 0;   // index in the device's table
    int32_t pointCount = 0;  // AutomationPoint records that follow
};

template <typename Io>
constexpr bool Fields(Io& io, Header& r) {
    return io(r.tempo, "tempo") && io(r.sampleRate, "sample rate") && io(r.length, "length");
}

template <typename Io>
constexpr bool Fields(Io& io, TrackHead& r) {
    return io(r.gain, "track gain");
}

template <typename Io>
constexpr bool Fields(Io& io, TrackInput& r) {
    return io(r.sourceTrack, "source track") && io(r.firstChannel, "first channel") && io(r.gain, "input gain");
}

template <typename Io>
constexpr bool Fields(Io& io, DeviceHead& r) {
    return io(r.type, "type code") && io(r.blockSize, "block size");
}

template <typename Io>
constexpr bool Fields(Io& io, Event& r) {
    return io(r.delta, "delta") && io(r.kind, "kind") && io(r.note, "note") && io(r.velocity, "velocity");
}

template <typename Io>
constexpr bool Fields(Io& io, AutomationHead& r) {
    return io(r.device, "device index") && io(r.parameter, "parameter index") && io(r.pointCount, "point count");
}

template <typename Io>
constexpr bool Fields(Io& io, AutomationPoint& r) {
    return io(r.time, "point time") && io(r.value, "point value");
}

// Counts the bytes of a record, and those before one of its fields.
struct ByteCount {
    std::string_view field;  // the field whose offset is asked for, or ""
    int64_t bytes = 0;
    int64_t at = -1;  // offset of field, once passed
    template <typename T>
    constexpr bool operator()(const T&, std::string_view name) {
        if (name == field) at = bytes;
        bytes += int64_t(sizeof(T));
        return true;
    }
};

// A record's size in the data.
template <typename Record>
constexpr int64_t Bytes() {
    ByteCount count;
    Record record{};
    Fields(count, record);
    return count.bytes;
}

// The offset of a field inside its record.
template <typename Record>
constexpr int64_t At(std::string_view field) {
    ByteCount count{field};
    Record record{};
    Fields(count, record);
    return count.at;
}

inline constexpr int64_t kCountBytes = 4;  // every list starts with its record count, int32
// The smallest track: its gain and four empty lists.
inline constexpr int64_t kTrackBytes = Bytes<TrackHead>() + 4 * kCountBytes;

static_assert(Bytes<Header>() == 16 && Bytes<TrackHead>() == 4 && Bytes<TrackInput>() == 12 &&
                  Bytes<DeviceHead>() == 5 && Bytes<Event>() == 7 && Bytes<AutomationHead>() == 12 &&
                  Bytes<AutomationPoint>() == 8,
              "packed little-endian records");

}  // namespace song_records
