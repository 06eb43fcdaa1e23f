/*
 * Reads song data into a SongWriter through a Cursor that walks the bytes from front to back and
 * refuses any read past the end. Decode reads the song header and the track count, then
 * DecodeTrack reads each track's gain, inputs, devices, events and automations in that fixed
 * order. The first short or out-of-range field stops the whole decode with false, and bytes left
 * over after the last track fail it too.
 */
#include "tools/song_source/song_decoder.h"

#include <cstring>

namespace {

class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> data) : data(data) {}

    template <typename T>
    bool Read(T* value) {
        // at never exceeds data.size(), so this difference is the number of bytes left and cannot
        // wrap.
        if (data.size() - at < sizeof(T)) return false;
        std::memcpy(value, data.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    bool Count(int32_t* count, size_t recordBytes) {
        // recordBytes is the least each record can take, so a count that the remaining bytes could
        // not hold is refused before the caller resizes to it; a negative count fails too.
        return Read(count) && *count >= 0 && size_t(*count) * recordBytes <= data.size() - at;
    }
    bool Bytes(int32_t size, std::vector<uint8_t>* out) {
        if (size < 0 || size_t(size) > data.size() - at) return false;
        out->assign(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + size_t(size)));
        at += size_t(size);
        return true;
    }
    bool AtEnd() const { return at == data.size(); }

private:
    std::span<const uint8_t> data;
    size_t at = 0;
};

bool DecodeTrack(Cursor& in, SongWriter::Track* track) {
    int32_t count = 0;
    if (!in.Read(&track->gain) || !in.Count(&count, 12)) return false;
    track->inputs.resize(size_t(count));
    for (TrackInput& input : track->inputs) {
        if (!in.Read(&input.sourceTrack) || !in.Read(&input.firstChannel) || !in.Read(&input.gain)) return false;
    }
    if (!in.Count(&count, 5)) return false;
    track->devices.resize(size_t(count));
    for (SongWriter::Device& device : track->devices) {
        int32_t size = 0;
        if (!in.Read(&device.type) || !in.Read(&size) || !in.Bytes(size, &device.state)) return false;
    }
    if (!in.Count(&count, 7)) return false;
    track->events.resize(size_t(count));
    int64_t time = 0;
    for (SongWriter::Event& event : track->events) {
        int32_t delta = 0;
        if (!in.Read(&delta) || !in.Read(&event.kind) || !in.Read(&event.note) || !in.Read(&event.velocity)) {
            return false;
        }
        // Times are stored as deltas from the previous event and summed in 64 bits: deltas 0, 480,
        // 240 give times 0, 480, 720; a negative delta, or a sum past INT32_MAX, fails the decode.
        time += delta;
        if (delta < 0 || time > INT32_MAX) return false;
        event.time = int32_t(time);
    }
    if (!in.Count(&count, 12)) return false;
    track->automations.resize(size_t(count));
    for (SongWriter::AutomationRecord& automation : track->automations) {
        int32_t points = 0;
        if (!in.Read(&automation.device) || !in.Read(&automation.parameter) || !in.Count(&points, 8)) return false;
        automation.points.resize(size_t(points));
        for (AutomationPoint& point : automation.points) {
            if (!in.Read(&point.time) || !in.Read(&point.value)) return false;
        }
    }
    return true;
}

}  // namespace

bool SongDecoder::Decode(std::span<const uint8_t> data, SongWriter* song) {
    Cursor in(data);
    int32_t trackCount = 0;
    if (!in.Read(&song->tempo) || !in.Read(&song->sampleRate) || !in.Read(&song->length) ||
        !in.Count(&trackCount, 20)) {
        return false;
    }
    song->tracks.clear();
    for (int32_t t = 0; t < trackCount; ++t) {
        if (!DecodeTrack(in, &song->AddTrack())) return false;
    }
    // Bytes after the last track mean the data is not a whole song.
    return in.AtEnd();
}
