#include "engine/song.h"

#include <algorithm>

#include "devices/instrument.h"
#include "dsp/globals.h"
#include "dsp/rounding.h"
#include "engine/output_value.h"

Song::Song(const uint8_t* data) : reader(data) {
    // The noise sequence starts at 1 with the program. Loading draws from it
    // (start phases), so a song loaded later in the same process starts from
    // 1 too and sounds the same as in a process of its own.
    randomSeed = 1;
    const auto header = reader.Read<song_records::Header>();
    tempo = header.tempo;
    sampleRate = header.sampleRate;
    length = header.length;
    trackCount = reader.Count();
    tracks.resize(size_t(trackCount));
    for (auto& track : tracks) track = std::make_unique<Track>(this);
    // Rendering always draws the same noise, whatever loading drew.
    randomSeed = 1;
}

int32_t Song::UseThreads(int32_t threads) {
    trackWorkers = nullptr;  // its threads end before the board they help on goes
    workers = threads > 1 ? std::make_unique<VoiceWorkers>(threads) : nullptr;
    if (workers) trackWorkers = std::make_unique<TrackWorkers>(tracks, *workers, threads);
    if (trackWorkers && trackWorkers->ThreadCount() == 1) {
        // Not one helper could start: render as one thread does.
        trackWorkers = nullptr;
        workers = nullptr;
    }
    for (auto& track : tracks) {
        for (auto& device : track->devices) {
            if (auto* instrument = dynamic_cast<Instrument*>(device.get())) instrument->workers = workers.get();
        }
    }
    return trackWorkers ? trackWorkers->ThreadCount() : 1;
}

int32_t Song::LengthInSamples() const { return RoundToInt(double(sampleRate) * length); }

void Song::Render(int16_t* out, int32_t valueCount) {
    int32_t remaining = std::max(valueCount, 0) / 2;
    do {
        const int32_t n = std::min(remaining, sampleRate);
        RenderBlock(out, n);
        out += 2 * n;
        remaining -= n;
    } while (remaining > 0);
    if (valueCount > 0 && valueCount % 2 != 0) *out = 0;
}

void Song::RenderBlock(int16_t* out, int32_t n) {
    if (trackWorkers) {
        trackWorkers->Process(n);
    } else {
        for (auto& track : tracks) track->Process(n);
    }
    const Track& master = *tracks.back();
    for (int32_t i = 0; i < 2 * n; ++i) {
        const int32_t value = UnclampedOutputValue(master.channels[size_t(i % 2)][size_t(i / 2)]);
        out[i] = ClampedOutputValue(value);
        if (out[i] != value) ++clampedCount;
    }
}
