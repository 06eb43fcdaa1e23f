#include "engine/track.h"

#include <algorithm>

#include "dsp/globals.h"
#include "engine/create_device.h"
#include "engine/song.h"

Track::Track(Song* song) : song(song) {
    for (size_t c = 0; c < channels.size(); ++c) {
        channels[c].resize(size_t(song->sampleRate));
        channelPointers[c] = channels[c].data();
    }
    TrustedReader& reader = song->reader;
    gain = reader.Read<song_records::TrackHead>().gain;
    inputs.resize(size_t(reader.Count()));
    for (TrackInput& input : inputs) input = reader.Read<TrackInput>();
    devices.resize(size_t(reader.Count()));
    for (auto& device : devices) {
        const auto head = reader.Read<song_records::DeviceHead>();
        device = CreateDevice(head.type);
        device->SetSampleRate(float(song->sampleRate));
        device->SetTempo(song->tempo);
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
        automation = std::make_unique<Automation>(devices[size_t(head.device)].get(), head.parameter);
        automation->points.resize(size_t(head.pointCount));
        for (AutomationPoint& point : automation->points) point = reader.Read<AutomationPoint>();
        ParameterValues& values = automated[size_t(head.device)];
        const size_t parameter = size_t(head.parameter);
        if (values.size() <= parameter) values.resize(parameter + 1);
        for (const AutomationPoint& point : automation->points) values[parameter].push_back(point.value);
    }
    for (size_t d = 0; d < devices.size(); ++d) devices[d]->Reserve(automated[d]);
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
    for (auto& channel : channels) std::fill_n(channel.begin(), n, 0.0f);

    for (const TrackInput& input : inputs) {
        const Track& source = *song->tracks[size_t(input.sourceTrack)];
        for (int32_t k = 0; k < 2; ++k) {
            const float* from = source.channels[size_t(k)].data();
            float* to = channels[size_t(input.firstChannel + k)].data();
            for (int32_t j = 0; j < n; ++j) to[j] = float(to[j] + double(from[j]) * input.gain);
        }
    }

    const double time = position / globalSampleRate;
    float** pointers = channelPointers.data();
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
        const int32_t offset = eventTime + event.delta - position;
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
