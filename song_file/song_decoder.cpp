/*
 * Walks the song layout in order: the header, the track count, then for each track its head,
 * inputs, devices, events and automations with their points. Reads go through a CheckedReader, and
 * each record is handed to a Visitor. Decode builds a SongModel with ModelBuilder, and other
 * visitors plug into Walk the same way. A failed read or a callback returning false stops the walk
 * at once. whereTrack, whereDevice, whereType and whereItem follow the walk, so Fail can prefix
 * each message with the byte, track, device and list item.
 */
#include "song_file/song_decoder.h"

#include <algorithm>
#include <climits>

#include "engine/device_types.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "song_file/decimal_text.h"
#include "engine/song_records.h"
#include "song_file/song_model.h"

namespace {

// Builds the SongModel, copying each record as it comes; with settingsOnly,
// of each device's block only the values of its type's parameters.
class ModelBuilder final : public SongDecoder::Visitor {
public:
    ModelBuilder(SongModel* song, bool settingsOnly) : song(song), settingsOnly(settingsOnly) {}

    bool Header(SongDecoder&, const SongDecoder::HeaderRecord& header) override {
        song->tempo = header.tempo;
        song->sampleRate = header.sampleRate;
        song->length = header.length;
        // Cleared so that a model decoded into twice holds only this song's tracks.
        song->tracks.clear();
        return true;
    }
    bool TrackStart(SongDecoder&, int32_t, int64_t, float gain) override {
        // Later callbacks append to this track until the next TrackStart.
        track = &song->AddTrack(gain);
        return true;
    }
    bool Input(SongDecoder&, const SongDecoder::InputRecord& input) override {
        track->inputs.push_back(input.input);
        return true;
    }
    bool Device(SongDecoder&, const SongDecoder::DeviceRecord& device) override {
        std::span<const uint8_t> block = device.block;
        // With settingsOnly, bytes past the type's parameter values are dropped, and a type with
        // no parameters keeps an empty block.
        if (settingsOnly) block = block.first(SettingsBytes(device.type, block.size()));
        track->devices.push_back({device.type, {block.begin(), block.end()}});
        return true;
    }
    bool Event(SongDecoder&, const SongDecoder::EventRecord& event) override {
        track->events.push_back({event.time, event.kind, event.note, event.velocity});
        return true;
    }
    bool Automation(SongDecoder&, const SongDecoder::AutomationRecord& automation) override {
        track->automations.push_back({automation.device, automation.parameter, {}});
        track->automations.back().points.reserve(size_t(automation.pointCount));
        return true;
    }
    bool Point(SongDecoder&, const SongDecoder::PointRecord& point) override {
        track->automations.back().points.push_back(point.point);
        return true;
    }

private:
    // The bytes of a block of `size` that hold the type's parameters (none
    // for a type that keeps its own state, the sampler).
    static size_t SettingsBytes(int32_t type, size_t size) {
        // Example: a type with 3 parameters and a 28-byte block (6 values) keeps Size(3) bytes; a
        // block shorter than Size(0) keeps nothing.
        const size_t count = type >= 0 && type < kDeviceTypeCount ? kDeviceTypes[size_t(type)].parameters.size() : 0;
        if (count == 0 || size < size_t(StateBlock::Size(0))) return 0;
        const size_t held = std::min(count, size_t(StateBlock::ValueCount(int32_t(std::min<size_t>(size, INT32_MAX)))));
        return size_t(StateBlock::Size(int32_t(held)));
    }

    SongModel* song;
    bool settingsOnly;
    SongModel::Track* track = nullptr;
};

}  // namespace

bool SongDecoder::Decode(std::span<const uint8_t> data, SongModel* song, std::string* error) {
    return Decode(data, song, error, false);
}

// Passes no error string, so a caller gets only whether decoding succeeded.
bool SongDecoder::DecodeSettings(std::span<const uint8_t> data, SongModel* song) {
    return Decode(data, song, nullptr, true);
}

bool SongDecoder::Decode(std::span<const uint8_t> data, SongModel* song, std::string* error, bool settingsOnly) {
    SongDecoder decoder(data);
    ModelBuilder builder(song, settingsOnly);
    const bool decoded = decoder.Walk(builder);
    if (!decoded && error) *error = decoder.error;
    return decoded;
}

bool SongDecoder::Walk(Visitor& visitor) {
    HeaderRecord header;
    int32_t trackCount = 0;
    // The visitor sees the header before the track count is read, so it can refuse a bad header
    // first. The count is checked against kTrackBytes per track, so it cannot promise more tracks
    // than the data can hold.
    if (!Read(header) || !visitor.Header(*this, header) || !ReadCount(trackCount, "track", song_records::kTrackBytes) ||
        !visitor.TrackCount(*this, trackCount)) {
        return false;
    }
    for (int32_t t = 0; t < trackCount; ++t) {
        if (!Track(visitor, t)) return false;
    }
    // Cleared so that the trailing-bytes message names no track.
    whereTrack = -1;
    const int64_t left = reader.Left();
    if (left > 0) return Fail(Position(), DecimalText(left) + " trailing bytes after the last track");
    return true;
}

bool SongDecoder::Track(Visitor& visitor, int32_t index) {
    whereTrack = index;
    // The offset of the track's head, which the visitor uses to report faults for the whole track.
    const int64_t at = Position();
    song_records::TrackHead head;
    return Read(head) && visitor.TrackStart(*this, index, at, head.gain) && Inputs(visitor) && Devices(visitor) &&
           Events(visitor) && Automations(visitor) && visitor.TrackEnd(*this, index);
}

template <typename ReadOne>
bool SongDecoder::List(const char* item, int64_t recordBytes, ReadOne readOne) {
    int32_t count = 0;
    if (!ReadCount(count, item, recordBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        // Set for each item, so a fault inside it names the list and index. After a failure the
        // value is left in place, because the walk stops there.
        whereItem = item;
        whereItemIndex = i;
        if (!readOne(i)) return false;
    }
    whereItem = nullptr;
    return true;
}

bool SongDecoder::Inputs(Visitor& visitor) {
    return List("input", song_records::Bytes<TrackInput>(), [&](int32_t) {
        InputRecord record;
        record.at = Position();
        return Read(record.input) && visitor.Input(*this, record);
    });
}

bool SongDecoder::Devices(Visitor& visitor) {
    int32_t count = 0;
    if (!ReadCount(count, "device", song_records::Bytes<song_records::DeviceHead>())) return false;
    for (int32_t d = 0; d < count; ++d) {
        whereDevice = d;
        whereType = -1;
        DeviceRecord record;
        record.at = Position();
        song_records::DeviceHead head;
        const bool read = reader.Read(head);
        // Once its type code is read, messages name the device's type.
        if (Position() > record.at && head.type < kDeviceTypeCount) whereType = head.type;
        if (!read) return Fail(reader.faultAt, reader.fault);
        record.type = head.type;
        const int64_t sizeAt = record.at + song_records::At<song_records::DeviceHead>("block size");
        const int32_t size = head.blockSize;
        // A negative size is refused before it is compared with Left; a size past the end is
        // refused before Take, which does no checking of its own.
        if (size < 0) return Fail(sizeAt, "negative block size " + DecimalText(size));
        const int64_t left = reader.Left();
        if (size > left) {
            return Fail(sizeAt,
                        "truncated: a block of " + DecimalText(size) + " bytes, only " + DecimalText(left) + " left");
        }
        record.block = reader.Take(size);
        if (!visitor.Device(*this, record)) return false;
    }
    whereDevice = -1;
    whereType = -1;
    return true;
}

bool SongDecoder::Events(Visitor& visitor) {
    // Deltas are summed in 64 bits so the total can be compared with INT32_MAX before it wraps.
    // Example: two deltas of 2,000,000,000 fail on the second.
    int64_t time = 0;  // the renderer keeps it in int32
    return List("event", song_records::Bytes<song_records::Event>(), [&](int32_t) {
        EventRecord record;
        record.at = Position();
        song_records::Event event;
        if (!Read(event)) return false;
        if (event.delta < 0) return Fail(record.at, "negative delta " + DecimalText(event.delta));
        time += event.delta;
        if (time > INT32_MAX) {
            return Fail(record.at, "delta " + DecimalText(event.delta) + " takes the event time to " +
                                       DecimalText(time) + " samples, past the 32-bit limit " + DecimalText(INT32_MAX));
        }
        record.time = int32_t(time);
        record.kind = event.kind;
        record.note = event.note;
        record.velocity = event.velocity;
        return visitor.Event(*this, record);
    });
}

bool SongDecoder::Automations(Visitor& visitor) {
    return List("automation", song_records::Bytes<song_records::AutomationHead>(), [&](int32_t) {
        AutomationRecord record;
        record.at = Position();
        song_records::AutomationHead head;
        const int64_t countAt = record.at + song_records::At<song_records::AutomationHead>("point count");
        if (!Read(head)) return false;
        // Refuses negative point counts, and counts with no room left for their points, before the
        // visitor sees the automation.
        if (!reader.CheckCount(head.pointCount, countAt, "point", song_records::Bytes<AutomationPoint>())) {
            return Fail(reader.faultAt, reader.fault);
        }
        record.device = head.device;
        record.parameter = head.parameter;
        record.pointCount = head.pointCount;
        // The visitor sees the automation before its points, so it can prepare where the points
        // go.
        if (!visitor.Automation(*this, record)) return false;
        for (int32_t k = 0; k < record.pointCount; ++k) {
            PointRecord point;
            point.at = Position();
            point.index = k;
            if (!Read(point.point) || !visitor.Point(*this, point)) return false;
        }
        return true;
    });
}

template <typename Record>
bool SongDecoder::Read(Record& record) {
    // The reader's own message is passed through Fail to gain the position prefix.
    return reader.Read(record) || Fail(reader.faultAt, reader.fault);
}

bool SongDecoder::ReadCount(int32_t& count, const char* what, int64_t recordBytes) {
    return reader.Count(count, what, recordBytes) || Fail(reader.faultAt, reader.fault);
}

// Example message: "byte 120, track 2, event 3: negative delta -5".
bool SongDecoder::Fail(int64_t offset, const std::string& what) {
    std::string where = "byte " + DecimalText(offset);
    if (whereTrack >= 0) where += ", track " + DecimalText(whereTrack);
    if (whereDevice >= 0) {
        where += ", device " + DecimalText(whereDevice);
        if (whereType >= 0) where += " (" + std::string(kDeviceTypes[size_t(whereType)].name) + ")";
    }
    if (whereItem) where += ", " + std::string(whereItem) + " " + DecimalText(whereItemIndex);
    error = where + ": " + what;
    errorOffset = offset;
    errorTrack = whereTrack;
    errorDevice = whereDevice;
    return false;
}

// For faults found after a track's device list has ended, when the decoder no longer points at a
// device. whereItem is cleared because no list item is being read.
bool SongDecoder::FailAtDevice(int64_t offset, int32_t device, int32_t type, const std::string& what) {
    whereDevice = device;
    whereType = type >= 0 && type < kDeviceTypeCount ? type : -1;
    whereItem = nullptr;
    return Fail(offset, what);
}
