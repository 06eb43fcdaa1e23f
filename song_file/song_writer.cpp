/*
 * Serializes a SongModel in one fixed order: the header, the track count, then for each track its
 * gain, inputs, devices with their state blocks, events and automations. Appender is the callback
 * that song_records::Fields calls with each field of a record. Counts are written as 32-bit fields
 * ahead of their records.
 */
#include "song_file/song_writer.h"

#include <algorithm>

#include "devices/packed_field.h"
#include "engine/song_records.h"

namespace {

// Appends each field of a record, little-endian.
struct Appender {
    std::vector<uint8_t>& out;
    // Returns true for every field; the field name is not used.
    template <typename T>
    bool operator()(const T& field, const char* /*name*/) {
        AppendField(out, field);
        return true;
    }
    template <typename Record>
    void Write(Record record) {
        song_records::Fields(*this, record);
    }
    void Count(size_t count) { AppendField(out, int32_t(count)); }
};

}  // namespace

std::vector<uint8_t> SongWriter::Bytes(const SongModel& song) {
    std::vector<uint8_t> out;
    Appender append{out};
    append.Write(song_records::Header{song.tempo, song.sampleRate, song.length});
    append.Count(song.tracks.size());
    for (const SongModel::Track& track : song.tracks) {
        append.Write(song_records::TrackHead{track.gain});
        append.Count(track.inputs.size());
        for (const TrackInput& input : track.inputs) append.Write(input);
        append.Count(track.devices.size());
        for (const SongModel::Device& device : track.devices) {
            // The head carries the block's byte size, and the raw state bytes follow it unchanged.
            append.Write(song_records::DeviceHead{device.type, int32_t(device.state.size())});
            out.insert(out.end(), device.state.begin(), device.state.end());
        }
        // Sorting a copy leaves the model's own event order untouched. The stable sort keeps
        // events at equal times in the order they were added, such as a release and a new start at
        // one time.
        std::vector<SongModel::Event> events = track.events;
        std::stable_sort(events.begin(), events.end(),
                         [](const SongModel::Event& a, const SongModel::Event& b) { return a.time < b.time; });
        append.Count(events.size());
        // Deltas count from 0, so events at 100, 100 and 150 are written as 100, 0 and 50.
        int32_t previous = 0;
        for (const SongModel::Event& event : events) {
            append.Write(song_records::Event{event.time - previous, event.kind, event.note, event.velocity});
            previous = event.time;
        }
        append.Count(track.automations.size());
        for (const SongModel::Automation& automation : track.automations) {
            // The head carries the point count, and that many points follow right after it.
            append.Write(song_records::AutomationHead{automation.device, automation.parameter,
                                                      int32_t(automation.points.size())});
            for (const AutomationPoint& point : automation.points) append.Write(point);
        }
    }
    return out;
}
