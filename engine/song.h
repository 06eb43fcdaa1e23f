#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/voice_workers.h"
#include "engine/trusted_reader.h"
#include "engine/track.h"
#include "engine/track_workers.h"

// The song model built from song data, and the block renderer. Tracks run in
// index order; the last one, the master, is the output.
class Song {
public:
    // Builds the whole song from trusted data (the embedded song, or a file
    // that passed SongCheck). Loading allocates everything rendering needs.
    explicit Song(const uint8_t* data);

    // Renders valueCount / 2 samples per channel as interleaved 16-bit
    // stereo, continuing where the previous call ended. Requests longer than
    // one second are rendered in one-second blocks; an odd last value is 0.
    void Render(int16_t* out, int32_t valueCount);

    // Renders from now on with this many threads (the calling one
    // included), with the same output as one. Not while rendering; again
    // after any change to the tracks' inputs or devices, which the threads
    // take in here. Returns how many render: fewer when the system lets no
    // more start (a limit on processes or on address space), 1 when none.
    int32_t UseThreads(int32_t threads);

    // Song length in samples per channel: length × rate, nearest integer.
    int32_t LengthInSamples() const;

    TrustedReader reader;    // while loading: where it reads; then just past the data
    int32_t tempo = 0;       // beats per minute
    int32_t sampleRate = 0;  // samples per second
    double length = 0.0;     // seconds
    int32_t trackCount = 0;
    std::unique_ptr<VoiceWorkers> workers;  // voices side by side, for UseThreads; outlives the tracks
    std::vector<std::unique_ptr<Track>> tracks;
    std::unique_ptr<TrackWorkers> trackWorkers;  // the threads for UseThreads; goes before the tracks
    int64_t clampedCount = 0;                    // output values clamped at the 16-bit rails

private:
    void RenderBlock(int16_t* out, int32_t n);
};
