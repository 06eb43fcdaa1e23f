#pragma once

#include <cstdint>

// The song data's records, little-endian and packed (no alignment): their
// sizes and the offsets of the fields inside them. The one place these
// numbers are written; the loader, SongDecoder, SongCheck and SongWriter
// read and write by them. A device's saved-state block belongs to the
// device: StateBlock (devices/) for parameter blocks, GsmSamplerBlock
// (instruments/) for the sampler's recording.
struct SongLayout {
    // Header: tempo int32, sample rate int32, length float64, track count int32.
    static constexpr int64_t kTempoAt = 0;
    static constexpr int64_t kSampleRateAt = 4;
    static constexpr int64_t kLengthAt = 8;
    static constexpr int64_t kTrackCountAt = 16;
    static constexpr int64_t kHeaderBytes = 20;

    // Every list in a track starts with its record count, int32.
    static constexpr int64_t kCountBytes = 4;
    // A track: gain float32, then its inputs, devices, events and
    // automations, each a count and records. The smallest has four empty lists.
    static constexpr int64_t kTrackGainBytes = 4;
    static constexpr int64_t kTrackBytes = kTrackGainBytes + 4 * kCountBytes;

    // Input: source track int32, first channel int32, gain float32.
    static constexpr int64_t kInputSourceAt = 0;
    static constexpr int64_t kInputChannelAt = 4;
    static constexpr int64_t kInputGainAt = 8;
    static constexpr int64_t kInputBytes = 12;

    // Device: type code uint8, block size int32, then that many bytes of
    // saved state. The smallest has an empty block.
    static constexpr int64_t kDeviceTypeAt = 0;
    static constexpr int64_t kDeviceBlockSizeAt = 1;
    static constexpr int64_t kDeviceBytes = 5;

    // Note event: delta int32 (samples since the track's previous event),
    // kind uint8, note uint8, velocity uint8.
    static constexpr int64_t kEventBytes = 7;

    // Automation: device index int32, parameter index int32, point count
    // int32, then the points. The smallest has no points.
    static constexpr int64_t kAutomationDeviceAt = 0;
    static constexpr int64_t kAutomationParameterAt = 4;
    static constexpr int64_t kAutomationPointCountAt = 8;
    static constexpr int64_t kAutomationBytes = 12;

    // Automation point: time int32 (samples since the song start), value float32.
    static constexpr int64_t kPointBytes = 8;
};

// The sizes agree with the fields the loader reads one by one.
static_assert(SongLayout::kHeaderBytes == 3 * sizeof(int32_t) + sizeof(double));
static_assert(SongLayout::kInputBytes == 2 * sizeof(int32_t) + sizeof(float));
static_assert(SongLayout::kDeviceBytes == sizeof(uint8_t) + sizeof(int32_t));
static_assert(SongLayout::kEventBytes == sizeof(int32_t) + 3 * sizeof(uint8_t));
static_assert(SongLayout::kAutomationBytes == 3 * sizeof(int32_t));
static_assert(SongLayout::kPointBytes == sizeof(int32_t) + sizeof(float));
