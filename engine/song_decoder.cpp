/*
 * Decodes the packed song data by walking its records in stored order and handing each one to a
 * Visitor; a false from any read or any visitor call stops the walk at once. Decode pairs the walk
 * with WriterBuilder to fill a SongWriter. Walk reads the header and tracks; Track reads a track's
 * inputs, devices, events and automations in that order, and each list's count is checked against
 * the bytes left before its records are read. The where* fields are set as the walk descends, so
 * Fail can prefix every message with its byte, track, device and list item. Event deltas are
 * summed into absolute times on the way.
 */
#include "engine/song_decoder.h"

#include "devices/device_type.h"
#include "devices/packed_field.h"
#include "engine/decimal_text.h"
#include "engine/song_layout.h"
#include "engine/song_writer.h"

namespace {

// Builds the SongWriter model, copying each record as it comes.
class WriterBuilder final : public SongDecoder::Visitor {
public:
    explicit WriterBuilder(SongWriter* song) : song(song) {}

    // Clearing the tracks lets a reused SongWriter end up holding only the decoded song.
    bool Header(SongDecoder&, const SongDecoder::HeaderRecord& header) override {
        song->tempo = header.tempo;
        song->sampleRate = header.sampleRate;
        song->length = header.length;
        song->tracks.clear();
        return true;
    }
    bool TrackStart(SongDecoder&, int32_t, int64_t, float gain) override {
        // Keeps a pointer to the track just added, so the records that follow are appended to it
        // until the next TrackStart.
        track = &song->AddTrack(gain);
        return true;
    }
    bool Input(SongDecoder&, const SongDecoder::InputRecord& input) override {
        track->inputs.push_back(input.input);
        return true;
    }
    bool Device(SongDecoder&, const SongDecoder::DeviceRecord& device) override {
        // The block is a view into the decoded data, so its bytes are copied into the writer's own
        // vector.
        track->devices.push_back({device.type, {device.block.begin(), device.block.end()}});
        return true;
    }
    bool Event(SongDecoder&, const SongDecoder::EventRecord& event) override {
        track->events.push_back({event.time, event.kind, event.note, event.velocity});
        return true;
    }
    bool Automation(SongDecoder&, const SongDecoder::AutomationRecord& automation) override {
        track->automations.push_back({automation.device, automation.parameter, {}});
        // The point count has already passed ReadCount, so it is non-negative and fits in the
        // bytes left.
        track->automations.back().points.reserve(size_t(automation.pointCount));
        return true;
    }
    bool Point(SongDecoder&, const SongDecoder::PointRecord& point) override {
        // Walk always calls Automation before its points, so back() is the automation these points
        // belong to.
        track->automations.back().points.push_back(point.point);
        return true;
    }

private:
    SongWriter* song;
    SongWriter::Track* track = nullptr;
};

}  // namespace

bool SongDecoder::Decode(std::span<const uint8_t> data, SongWriter* song, std::string* error) {
    SongDecoder decoder(data);
    WriterBuilder builder(song);
    const bool decoded = decoder.Walk(builder);
    // The error string is written only on failure and only if the caller asked for it.
    if (!decoded && error) *error = decoder.error;
    return decoded;
}

bool SongDecoder::Walk(Visitor& visitor) {
    HeaderRecord header;
    int32_t trackCount = 0;
    // Each track takes at least kTrackBytes (its gain and four empty counts), so a track count
    // that could not fit in the remaining data fails before any track is read.
    if (!Read(&header.tempo, "tempo") || !Read(&header.sampleRate, "sample rate") || !Read(&header.length, "length") ||
        !visitor.Header(*this, header) || !ReadCount(&trackCount, "track", SongLayout::kTrackBytes) ||
        !visitor.TrackCount(*this, trackCount)) {
        return false;
    }
    for (int32_t t = 0; t < trackCount; ++t) {
        if (!Track(visitor, t)) return false;
    }
    // Cleared first so that a trailing-bytes error is not reported against the last track.
    whereTrack = -1;
    const int64_t left = int64_t(data.size()) - cursor;
    if (left > 0) return Fail(cursor, DecimalText(left) + " trailing bytes after the last track");
    return true;
}

bool SongDecoder::Track(Visitor& visitor, int32_t index) {
    whereTrack = index;
    // The offset of the track's gain, passed to TrackStart as where the track begins.
    const int64_t at = cursor;
    float gain = 0.0f;
    return Read(&gain, "track gain") && visitor.TrackStart(*this, index, at, gain) && Inputs(visitor) &&
           Devices(visitor) && Events(visitor) && Automations(visitor) && visitor.TrackEnd(*this, index);
}

template <typename ReadOne>
bool SongDecoder::List(const char* item, int64_t recordBytes, ReadOne readOne) {
    int32_t count = 0;
    if (!ReadCount(&count, item, recordBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        // Set before each record so that a failure inside it names the list and the record's
        // index; the reset below runs only on success, so after a failure the context stays for
        // the error.
        whereItem = item;
        whereItemIndex = i;
        if (!readOne(i)) return false;
    }
    whereItem = nullptr;
    return true;
}

bool SongDecoder::Inputs(Visitor& visitor) {
    return List("input", SongLayout::kInputBytes, [&](int32_t) {
        InputRecord record;
        record.at = cursor;
        TrackInput& input = record.input;
        return Read(&input.sourceTrack, "source track") && Read(&input.firstChannel, "first channel") &&
               Read(&input.gain, "input gain") && visitor.Input(*this, record);
    });
}

bool SongDecoder::Devices(Visitor& visitor) {
    int32_t count = 0;
    if (!ReadCount(&count, "device", SongLayout::kDeviceBytes)) return false;
    for (int32_t d = 0; d < count; ++d) {
        whereDevice = d;
        whereType = -1;
        DeviceRecord record;
        record.at = cursor;
        if (!Read(&record.type, "type code")) return false;
        // Only a code inside the type table is kept for Fail, which looks up its name there; an
        // unknown code is still passed to the visitor.
        if (record.type < kDeviceTypeCount) whereType = record.type;
        const int64_t sizeAt = cursor;
        int32_t size = 0;
        if (!Read(&size, "block size")) return false;
        // A negative size is rejected first, since it would otherwise pass the check against the
        // bytes left.
        if (size < 0) return Fail(sizeAt, "negative block size " + DecimalText(size));
        const int64_t left = int64_t(data.size()) - cursor;
        if (size > left) {
            return Fail(sizeAt,
                        "truncated: a block of " + DecimalText(size) + " bytes, only " + DecimalText(left) + " left");
        }
        // The block is a view into data, valid only as long as data is.
        record.block = data.subspan(size_t(cursor), size_t(size));
        cursor += size;
        if (!visitor.Device(*this, record)) return false;
    }
    whereDevice = -1;
    whereType = -1;
    return true;
}

bool SongDecoder::Events(Visitor& visitor) {
    // Summed in 64 bits so that a sum past the int32 range is caught before being narrowed.
    int64_t time = 0;  // the renderer keeps it in int32
    return List("event", SongLayout::kEventBytes, [&](int32_t) {
        EventRecord record;
        record.at = cursor;
        int32_t delta = 0;
        if (!Read(&delta, "delta") || !Read(&record.kind, "kind") || !Read(&record.note, "note") ||
            !Read(&record.velocity, "velocity")) {
            return false;
        }
        if (delta < 0) return Fail(record.at, "negative delta " + DecimalText(delta));
        time += delta;
        // For example, a time of 2147483000 plus a delta of 1000 gives 2147484000, which is over
        // INT32_MAX and fails here.
        if (time > INT32_MAX) {
            return Fail(record.at, "delta " + DecimalText(delta) + " takes the event time to " + DecimalText(time) +
                                       " samples, past the 32-bit limit " + DecimalText(INT32_MAX));
        }
        record.time = int32_t(time);
        return visitor.Event(*this, record);
    });
}

bool SongDecoder::Automations(Visitor& visitor) {
    return List("automation", SongLayout::kAutomationBytes, [&](int32_t) {
        AutomationRecord record;
        record.at = cursor;
        if (!Read(&record.device, "device index") || !Read(&record.parameter, "parameter index") ||
            !ReadCount(&record.pointCount, "point", SongLayout::kPointBytes) || !visitor.Automation(*this, record)) {
            return false;
        }
        for (int32_t k = 0; k < record.pointCount; ++k) {
            PointRecord point;
            point.at = cursor;
            point.index = k;
            if (!Read(&point.point.time, "point time") || !Read(&point.point.value, "point value") ||
                !visitor.Point(*this, point)) {
                return false;
            }
        }
        return true;
    });
}

template <typename T>
bool SongDecoder::Read(T* value, const char* field) {
    const int64_t left = int64_t(data.size()) - cursor;
    // For example, reading an int32 with 2 bytes left fails with "4 bytes needed, 2 left", and the
    // cursor stays where it was.
    if (left < int64_t(sizeof(T))) {
        return Fail(cursor, std::string("truncated: the data ends inside the ") + field + " (" +
                                DecimalText(sizeof(T)) + " bytes needed, " + DecimalText(left) + " left)");
    }
    *value = LoadField<T>(data.data() + cursor);
    cursor += int64_t(sizeof(T));
    return true;
}

bool SongDecoder::ReadCount(int32_t* count, const char* what, int64_t recordBytes) {
    const int64_t at = cursor;
    const std::string field = std::string(what) + " count";
    if (!Read(count, field.c_str())) return false;
    // The error offset is where the count itself starts, not the position after it.
    if (*count < 0) return Fail(at, "negative " + field + " " + DecimalText(*count));
    const int64_t left = int64_t(data.size()) - cursor;
    // For example, an event count of 10 needs at least 70 bytes; with 50 left this fails. The
    // count is multiplied as int64, so it cannot overflow.
    if (*count * recordBytes > left) {
        return Fail(at, field + " " + DecimalText(*count) + " cannot fit: at least " + DecimalText(recordBytes) +
                            " bytes each, only " + DecimalText(left) + " bytes left");
    }
    return true;
}

bool SongDecoder::Fail(int64_t offset, const std::string& what) {
    std::string where = "byte " + DecimalText(offset);
    if (whereTrack >= 0) where += ", track " + DecimalText(whereTrack);
    if (whereDevice >= 0) {
        where += ", device " + DecimalText(whereDevice);
        if (whereType >= 0) where += " (" + std::string(kDeviceTypes[size_t(whereType)].name) + ")";
    }
    if (whereItem) where += ", " + std::string(whereItem) + " " + DecimalText(whereItemIndex);
    // Besides the message, the offset, track and device are kept separately for callers.
    error = where + ": " + what;
    errorOffset = offset;
    errorTrack = whereTrack;
    errorDevice = whereDevice;
    return false;
}

bool SongDecoder::FailAtDevice(int64_t offset, int32_t device, int32_t type, const std::string& what) {
    whereDevice = device;
    // Lets a failure found outside the walk be reported against a given device; a type outside the
    // table gets no name, and any list item context is dropped.
    whereType = type >= 0 && type < kDeviceTypeCount ? type : -1;
    whereItem = nullptr;
    return Fail(offset, what);
}
