/*
 * Loads one track from already checked data and renders it block by block. The constructor reads
 * the track's fields in stored order, builds each device from its type code and saved state, and
 * tells every device up front which values its automations will set. Prepare dispatches the
 * block's note events and steps the automations; Render mixes inputs and outside feeds into the
 * four channels, runs the device chain in place, applies the track gain and advances the position.
 * Connect must fill each input's sources before Render reads them.
 */
#include "engine/track.h"

#include <algorithm>
#include <utility>

#include "dsp/globals.h"
#include "engine/create_device.h"
#include "engine/trusted_reader.h"

Track::Track(TrustedReader& reader, int32_t sampleRate, int32_t tempo) {
    for (size_t c = 0; c < channels.size(); ++c) {
        // One second of samples per channel, so a block may be at most sampleRate samples long.
        channels[c].resize(size_t(sampleRate));
        channelPointers[c] = channels[c].data();
    }
    gain = reader.Read<song_records::TrackHead>().gain;
    inputs.resize(size_t(reader.Count()));
    for (TrackInput& input : inputs) input = reader.Read<TrackInput>();
    sources.resize(inputs.size());
    devices.resize(size_t(reader.Count()));
    for (auto& device : devices) {
        const auto head = reader.Read<song_records::DeviceHead>();
        device = CreateDevice(head.type);
        device->SetSampleRate(float(sampleRate));
        device->SetTempo(tempo);
        // LoadState is given the reader's current position without moving it; Skip then steps past
        // the block so the next device head is read in the right place.
        device->LoadState(reader.cursor, head.blockSize);
        reader.Skip(head.blockSize);
    }
    events.resize(size_t(reader.Count()));
    for (NoteEvent& event : events) {
        const auto record = reader.Read<song_records::Event>();
        event = {record.delta, record.kind, record.note, record.velocity};
    }
    // Every value the automations will set, per device and parameter, so
    // that each device makes room for its largest buffers now.
    std::vector<ParameterValues> automated(devices.size());
    automations.resize(size_t(reader.Count()));
    for (auto& automation : automations) {
        const auto head = reader.Read<song_records::AutomationHead>();
        // The automation drives the device at this chain index, so devices must all be built
        // before automations are read, which the record order gives.
        automation = std::make_unique<Automation>(devices[size_t(head.device)].get(), head.parameter);
        automation->points.resize(size_t(head.pointCount));
        for (AutomationPoint& point : automation->points) point = reader.Read<AutomationPoint>();
        ParameterValues& values = automated[size_t(head.device)];
        const size_t parameter = size_t(head.parameter);
        if (values.size() <= parameter) values.resize(parameter + 1);
        for (const AutomationPoint& point : automation->points) values[parameter].push_back(point.value);
    }
    // Each device gets every value it will be set to, grouped by parameter index, so it can make
    // room for its largest buffers before rendering.
    for (size_t d = 0; d < devices.size(); ++d) devices[d]->Reserve(automated[d]);
}

void Track::Connect(size_t input, const float* left, const float* right) { sources[input] = {left, right}; }

void Track::DropInputsFrom(int32_t source) {
    size_t kept = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Only inputs landing in channels 0/1 are dropped: first channel 0 writes 0/1 and 1 writes
        // 1/2; inputs from the same source at channel 2 (into 2/3) stay. sources is compacted
        // alongside so it stays matched to inputs by index.
        if (inputs[i].sourceTrack == source && inputs[i].firstChannel < 2) continue;
        inputs[kept] = inputs[i];
        sources[kept] = sources[i];
        ++kept;
    }
    inputs.resize(kept);
    sources.resize(kept);
}

void Track::StartAt(int32_t first) {
    if (first <= 0) return;
    std::vector<NoteEvent> kept;
    int64_t time = 0;          // of the event, from the song's start
    int64_t previous = first;  // time of the last event kept
    for (const NoteEvent& event : events) {
        time += event.delta;
        if (time < first) continue;  // begun (or released) before the start
        NoteEvent moved = event;
        // The first kept event's delta is measured from first: with first 100 and events at 50,
        // 120 and 200, the 50 is dropped and the rest get deltas 20 and 80.
        moved.delta = int32_t(time - previous);
        previous = time;
        kept.push_back(moved);
    }
    events = std::move(kept);
    for (auto& automation : automations) automation->StartAt(first);
}

void Track::Process(int32_t n) {
    Prepare(n);
    Render(n);
}

void Track::Prepare(int32_t n) {
    DispatchEvents(n);
    for (auto& automation : automations) automation->Process(n);
}

void Track::Render(int32_t n) {
    // Channels are cleared each block because inputs, feeds and devices all add into them in
    // place.
    for (auto& channel : channels) std::fill_n(channel.begin(), n, 0.0f);

    for (size_t i = 0; i < inputs.size(); ++i) {
        const TrackInput& input = inputs[i];
        for (int32_t k = 0; k < 2; ++k) {
            const float* from = sources[i][size_t(k)];
            float* to = channels[size_t(input.firstChannel + k)].data();
            // An input with first channel c adds into channels c and c+1, scaled by its gain, with
            // the sum worked in double.
            for (int32_t j = 0; j < n; ++j) to[j] = float(to[j] + double(from[j]) * input.gain);
        }
    }
    for (size_t c = 0; c < feeds.size(); ++c) {
        const float* from = feeds[c];
        if (!from) continue;
        float* to = channels[c].data();
        for (int32_t j = 0; j < n; ++j) to[j] = float(to[j] + double(from[j]) * 1.0f);
    }

    const double time = position / globalSampleRate;
    float** pointers = channelPointers.data();
    // The same pointers are passed as input and output, so each device works in place on what the
    // ones before it left.
    for (auto& device : devices) device->Process(time, pointers, pointers, n);

    if (gain != 1.0f) {
        for (auto& channel : channels) {
            for (int32_t j = 0; j < n; ++j) channel[size_t(j)] *= gain;
        }
    }
    position += n;
}

void Track::DispatchEvents(int32_t n) {
    const int32_t eventCount = int32_t(events.size());
    while (nextEvent < eventCount) {
        const NoteEvent& event = events[size_t(nextEvent)];
        // The event's absolute time minus the block's start gives its sample offset in this block:
        // with position 1000, eventTime 900 and delta 150 the offset is 50, so with n 128 it is
        // dispatched at sample 50.
        const int32_t offset = eventTime + event.delta - position;
        // Events at or past the block's end wait for a later block; nextEvent and eventTime are
        // left unchanged, so the next call picks up there.
        if (offset >= n) break;
        if (event.kind == NoteEvent::Start) {
            for (auto& device : devices) device->NoteOn(event.note, event.velocity, offset);
        } else if (event.kind == NoteEvent::Release) {
            for (auto& device : devices) device->NoteOff(event.note, offset);
        }
        eventTime += event.delta;
        ++nextEvent;
    }
}
