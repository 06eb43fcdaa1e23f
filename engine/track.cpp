#include "engine/track.h"

#include <algorithm>

#include "dsp/globals.h"
#include "engine/create_device.h"
#include "engine/song.h"
#include "engine/song_reader.h"

Track::Track(Song* song) : song(song) {
    for (size_t c = 0; c < channels.size(); ++c) {
        channels[c].resize(size_t(song->sampleRate));
        channelPointers[c] = channels[c].data();
    }
    const uint8_t*& cursor = song->cursor;
    gain = ReadField<float>(cursor);

    inputs.resize(size_t(ReadField<int32_t>(cursor)));
    for (TrackInput& input : inputs) {
        input.sourceTrack = ReadField<int32_t>(cursor);
        input.firstChannel = ReadField<int32_t>(cursor);
        input.gain = ReadField<float>(cursor);
    }

    devices.resize(size_t(ReadField<int32_t>(cursor)));
    for (auto& device : devices) {
        device = CreateDevice(ReadField<uint8_t>(cursor));
        device->SetSampleRate(float(song->sampleRate));
        device->SetTempo(song->tempo);
        const int32_t blockSize = ReadField<int32_t>(cursor);
        device->LoadState(cursor, blockSize);
        cursor += blockSize;
    }

    events.resize(size_t(ReadField<int32_t>(cursor)));
    for (NoteEvent& event : events) {
        event.delta = ReadField<int32_t>(cursor);
        event.kind = ReadField<uint8_t>(cursor);
        event.note = ReadField<uint8_t>(cursor);
        event.velocity = ReadField<uint8_t>(cursor);
    }

    // Every value the automations will set, per device and parameter, so
    // that each device makes room for its largest buffers now.
    std::vector<ParameterValues> automated(devices.size());
    automations.resize(size_t(ReadField<int32_t>(cursor)));
    for (auto& automation : automations) {
        const int32_t deviceIndex = ReadField<int32_t>(cursor);
        automation = std::make_unique<Automation>(song, devices[size_t(deviceIndex)].get());
        ParameterValues& values = automated[size_t(deviceIndex)];
        const size_t parameter = size_t(automation->parameter);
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
