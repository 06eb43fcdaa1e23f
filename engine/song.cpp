/*
 * Builds the song by reading its data in order, then wires each track's inputs to the channel
 * buffers of earlier tracks and decides whether threads have work to share. Rendering runs every
 * track in index order, on this thread or through TrackWorkers, and turns the master's (last
 * track's) channels 0 and 1 into clamped 16-bit values. The noise seed is reset both before and
 * after loading, so rendering never depends on what loading drew. MuteTrack and StartAt refuse
 * once Position is past 0, and the host-facing calls forward straight to the devices of one track.
 */
#include "engine/song.h"

#include <algorithm>

#include "devices/instrument.h"
#include "dsp/globals.h"
#include "dsp/rounding.h"
#include "engine/output_value.h"
#include "engine/trusted_reader.h"

Song::Song(const uint8_t* data) {
    // The noise sequence starts at 1 with the program. Loading draws from it
    // (start phases), so a song loaded later in the same process starts from
    // 1 too and sounds the same as in a process of its own.
    randomSeed = 1;
    TrustedReader reader(data);
    const auto header = reader.Read<song_records::Header>();
    tempo = header.tempo;
    sampleRate = header.sampleRate;
    length = header.length;
    tracks.resize(size_t(reader.Count()));
    for (auto& track : tracks) track = std::make_unique<Track>(reader, sampleRate, tempo);
    // The reader's cursor has moved past every track, so this difference is the byte count the
    // loader consumed.
    loadedBytes = reader.cursor - data;
    for (auto& track : tracks) {
        // This runs only after every track exists, so each input can point at its source's channel
        // 0 and 1 buffers; inputs always name earlier tracks, whose buffers are filled first in a
        // block.
        for (size_t i = 0; i < track->inputs.size(); ++i) {
            const Track& source = *tracks[size_t(track->inputs[i].sourceTrack)];
            track->Connect(i, source.channels[0].data(), source.channels[1].data());
        }
    }
    // This runs after the inputs are connected, because whether tracks can run side by side
    // depends on who reads whom.
    shares = TrackWorkers::GiveWorkToShare(tracks);
    // Rendering always draws the same noise, whatever loading drew.
    randomSeed = 1;
}

int32_t Song::UseThreads(int32_t threads) {
    // The track threads are released before the voice pool is replaced below, since they use it.
    trackWorkers = nullptr;  // its threads end before the board they help on goes
    if (!shares) threads = 1;
    workers = threads > 1 ? std::make_unique<VoiceWorkers>(threads) : nullptr;
    if (workers) trackWorkers = std::make_unique<TrackWorkers>(tracks, *workers, threads);
    // A count of 1 means only the calling thread is left, so both pools are dropped and rendering
    // takes the single-thread path.
    if (trackWorkers && trackWorkers->ThreadCount() == 1) {
        // Not one helper could start: render as one thread does.
        trackWorkers = nullptr;
        workers = nullptr;
    }
    // Each instrument gets the new voice pool, or null for single-threaded rendering; other
    // devices are left alone.
    for (auto& track : tracks) {
        for (auto& device : track->devices) {
            if (auto* instrument = dynamic_cast<Instrument*>(device.get())) instrument->workers = workers.get();
        }
    }
    return trackWorkers ? trackWorkers->ThreadCount() : 1;
}

bool Song::MuteTrack(int32_t track) {
    if (Position() > 0) return false;
    for (auto& later : tracks) later->DropInputsFrom(track);
    // The threads follow the inputs: they take them in again.
    if (trackWorkers) UseThreads(trackWorkers->ThreadCount());
    return true;
}

bool Song::StartAt(int32_t first) {
    if (Position() > 0) return false;
    for (auto& track : tracks) track->StartAt(first);
    return true;
}

// For example, 44100 Hz × 2.5 s gives 110250 samples; values are rounded to the nearest integer.
int32_t Song::LengthInSamples() const { return RoundToInt(double(sampleRate) * length); }

void Song::AppendDevice(int32_t t, std::unique_ptr<Device> device) {
    tracks[size_t(t)]->devices.push_back(std::move(device));
}

void Song::WrapDevices(const std::function<std::unique_ptr<Device>(std::unique_ptr<Device>)>& wrap) {
    for (auto& track : tracks) {
        for (auto& device : track->devices) device = wrap(std::move(device));
    }
}

void Song::Render(int16_t* out, int32_t valueCount) {
    // Each frame takes two values, so valueCount 5 gives 2 frames, and out[4] is set to 0 below.
    int32_t remaining = std::max(valueCount, 0) / 2;
    do {
        // Chunks never exceed sampleRate samples, the most RenderChannels takes in one call.
        const int32_t n = std::min(remaining, sampleRate);
        RenderBlock(out, n);
        out += 2 * n;
        remaining -= n;
    } while (remaining > 0);
    // out now points just past the last whole frame, which is where the odd value goes.
    if (valueCount > 0 && valueCount % 2 != 0) *out = 0;
}

void Song::RenderBlock(int16_t* out, int32_t n) {
    RenderChannels(n);
    const Track& master = *tracks.back();
    for (int32_t i = 0; i < 2 * n; ++i) {
        // Even i reads channel 0 and odd i reads channel 1 of frame i / 2; the value is compared
        // with its clamped form below to count clamps.
        const int32_t value = UnclampedOutputValue(master.channels[size_t(i % 2)][size_t(i / 2)]);
        out[i] = ClampedOutputValue(value);
        if (out[i] != value) ++clampedCount;
    }
}

void Song::RenderChannels(int32_t n) {
    if (trackWorkers) {
        trackWorkers->Process(n, stop);
    } else {
        for (auto& track : tracks) {
            // The flag is checked before each track, so the tracks after it are left unrendered in
            // this block.
            if (stop && stop->load(std::memory_order_relaxed)) return;
            track->Process(n);
        }
    }
}

void Song::PlayNote(int32_t t, int32_t offset, int32_t kind, int32_t note, int32_t velocity) {
    for (auto& device : tracks[size_t(t)]->devices) {
        // A kind that is neither Start nor Release reaches no device.
        if (kind == NoteEvent::Start) {
            device->NoteOn(note, velocity, offset);
        } else if (kind == NoteEvent::Release) {
            device->NoteOff(note, offset);
        }
    }
}

void Song::SetParameter(int32_t t, int32_t d, int32_t index, float value) {
    tracks[size_t(t)]->devices[size_t(d)]->SetParameter(index, value);
}

void Song::FeedChannel(int32_t t, int32_t c, const float* samples) { tracks[size_t(t)]->feeds[size_t(c)] = samples; }

void Song::SetTempo(int32_t bpm) {
    tempo = bpm;
    for (auto& track : tracks) {
        for (auto& device : track->devices) device->SetTempo(bpm);
    }
}

void Song::ReserveAnyValue(int32_t t) {
    for (auto& device : tracks[size_t(t)]->devices) {
        // Every parameter is given both ends of its normalised range, so each device sizes itself
        // for the largest need among them.
        const ParameterValues extremes(size_t(device->parameterCount), std::vector<float>{0.0f, 1.0f});
        device->Reserve(extremes);
    }
}
