/*
 * Builds a song in memory through chained Track calls and serializes it with Bytes in exactly the
 * record order that SongDecoder reads. Events are held with absolute times and turned into deltas
 * only when written, after a stable sort, so they may be added in any order. Device state is held
 * as raw bytes; ParameterBlock makes the parameter form of it.
 */
#include "engine/song_writer.h"

#include <algorithm>

#include "devices/packed_field.h"
#include "devices/state_block.h"

SongWriter::Track& SongWriter::Track::Input(int32_t source, float inputGain, int32_t firstChannel) {
    // The arguments come in a different order from the record's fields (source, channel, gain),
    // which this brace list follows.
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
    // A note becomes two events: a start (kind 0) and a release (kind 1, velocity 0) noteLength
    // samples later.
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
    // The size from StateBlock for this parameter count is appended as a trailing field after the
    // values.
    AppendField(block, StateBlock::Size(int32_t(parameters.size())));
    return block;
}

std::vector<uint8_t> SongWriter::Bytes() const {
    std::vector<uint8_t> out;
    AppendField(out, tempo);
    AppendField(out, sampleRate);
    AppendField(out, length);
    AppendField(out, int32_t(tracks.size()));
    for (const Track& track : tracks) {
        AppendField(out, track.gain);
        AppendField(out, int32_t(track.inputs.size()));
        for (const TrackInput& input : track.inputs) {
            AppendField(out, input.sourceTrack);
            AppendField(out, input.firstChannel);
            AppendField(out, input.gain);
        }
        AppendField(out, int32_t(track.devices.size()));
        for (const Device& device : track.devices) {
            AppendField(out, device.type);
            AppendField(out, int32_t(device.state.size()));
            out.insert(out.end(), device.state.begin(), device.state.end());
        }
        std::vector<Event> events = track.events;
        // Sorted on a copy so the track is left as built; a stable sort keeps events with equal
        // times in the order they were added.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
        AppendField(out, int32_t(events.size()));
        int32_t previous = 0;
        for (const Event& event : events) {
            // Deltas run from the previous written event, the first from time 0: events added at
            // 100 then 40 are written as deltas 40 and 60.
            AppendField(out, event.time - previous);
            previous = event.time;
            AppendField(out, event.kind);
            AppendField(out, event.note);
            AppendField(out, event.velocity);
        }
        AppendField(out, int32_t(track.automations.size()));
        for (const AutomationRecord& automation : track.automations) {
            AppendField(out, automation.device);
            AppendField(out, automation.parameter);
            AppendField(out, int32_t(automation.points.size()));
            for (const AutomationPoint& point : automation.points) {
                AppendField(out, point.time);
                AppendField(out, point.value);
            }
        }
    }
    return out;
}
