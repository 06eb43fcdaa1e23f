#include "song_file/song_writer.h"

#include <algorithm>

#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "engine/song_records.h"

SongWriter::Track& SongWriter::Track::Input(int32_t source, float inputGain, int32_t firstChannel) {
    inputs.push_back({source, firstChannel, inputGain});
    return *this;
}

SongWriter::Track& SongWriter::Track::AddDevice(uint8_t type, std::initializer_list<float> parameters) {
    return AddDevice(type, std::vector<float>(parameters));
}

SongWriter::Track& SongWriter::Track::AddDevice(uint8_t type, const std::vector<float>& parameters) {
    devices.push_back({type, ParameterBlock(parameters)});
    return *this;
}

SongWriter::Track& SongWriter::Track::Note(int32_t start, int32_t noteLength, uint8_t note, uint8_t velocity) {
    events.push_back({start, 0, note, velocity});
    events.push_back({start + noteLength, 1, note, 0});
    return *this;
}

SongWriter::Track& SongWriter::Track::Automate(int32_t device, int32_t parameter, std::vector<AutomationPoint> points) {
    automations.push_back({device, parameter, std::move(points)});
    return *this;
}

SongWriter::Track& SongWriter::AddTrack(float gain) {
    tracks.emplace_back();
    tracks.back().gain = gain;
    return tracks.back();
}

std::vector<uint8_t> SongWriter::ParameterBlock(const std::vector<float>& parameters) {
    std::vector<uint8_t> block;
    for (float value : parameters) AppendField(block, value);
    AppendField(block, StateBlock::Size(int32_t(parameters.size())));
    return block;
}

namespace {

// Appends each field of a record, little-endian.
struct Appender {
    std::vector<uint8_t>& out;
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

std::vector<uint8_t> SongWriter::Bytes() const {
    std::vector<uint8_t> out;
    Appender append{out};
    append.Write(song_records::Header{tempo, sampleRate, length});
    append.Count(tracks.size());
    for (const Track& track : tracks) {
        append.Write(song_records::TrackHead{track.gain});
        append.Count(track.inputs.size());
        for (const TrackInput& input : track.inputs) append.Write(input);
        append.Count(track.devices.size());
        for (const Device& device : track.devices) {
            append.Write(song_records::DeviceHead{device.type, int32_t(device.state.size())});
            out.insert(out.end(), device.state.begin(), device.state.end());
        }
        std::vector<Event> events = track.events;
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
        append.Count(events.size());
        int32_t previous = 0;
        for (const Event& event : events) {
            append.Write(song_records::Event{event.time - previous, event.kind, event.note, event.velocity});
            previous = event.time;
        }
        append.Count(track.automations.size());
        for (const AutomationRecord& automation : track.automations) {
            append.Write(song_records::AutomationHead{automation.device, automation.parameter,
                                                      int32_t(automation.points.size())});
            for (const AutomationPoint& point : automation.points) append.Write(point);
        }
    }
    return out;
}
