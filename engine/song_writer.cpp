#include "engine/song_writer.h"

#include <algorithm>
#include <cstring>

#include "devices/state_block.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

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
    for (float value : parameters) Put(block, value);
    Put(block, StateBlock::Size(int32_t(parameters.size())));
    return block;
}

std::vector<uint8_t> SongWriter::Bytes() const {
    std::vector<uint8_t> out;
    Put(out, tempo);
    Put(out, sampleRate);
    Put(out, length);
    Put(out, int32_t(tracks.size()));
    for (const Track& track : tracks) {
        Put(out, track.gain);
        Put(out, int32_t(track.inputs.size()));
        for (const TrackInput& input : track.inputs) {
            Put(out, input.sourceTrack);
            Put(out, input.firstChannel);
            Put(out, input.gain);
        }
        Put(out, int32_t(track.devices.size()));
        for (const Device& device : track.devices) {
            Put(out, device.type);
            Put(out, int32_t(device.state.size()));
            out.insert(out.end(), device.state.begin(), device.state.end());
        }
        std::vector<Event> events = track.events;
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
        Put(out, int32_t(events.size()));
        int32_t previous = 0;
        for (const Event& event : events) {
            Put(out, event.time - previous);
            previous = event.time;
            Put(out, event.kind);
            Put(out, event.note);
            Put(out, event.velocity);
        }
        Put(out, int32_t(track.automations.size()));
        for (const AutomationRecord& automation : track.automations) {
            Put(out, automation.device);
            Put(out, automation.parameter);
            Put(out, int32_t(automation.points.size()));
            for (const AutomationPoint& point : automation.points) {
                Put(out, point.time);
                Put(out, point.value);
            }
        }
    }
    return out;
}
