#pragma once

#include <cstdint>
#include <memory>

#include "devices/instrument.h"

// One-shot player of one GSM 6.10 recording. Its saved state is the
// compressed recording itself (GsmSamplerBlock), decoded once when it is
// loaded; every note then plays the whole sound, unchanged, on both channels.
class GsmSampler final : public Instrument {
public:
    GsmSampler();

    // A block too short for what its header announces (the format record,
    // N bytes of data and the trailing total: any size from 1 to 29, a
    // negative N, an E or N reaching past the end) is ignored like an empty
    // one, so the current recording stays (GsmSamplerBlock::Parts).
    void LoadState(const uint8_t* block, int32_t size) override;
    // The loaded block rebuilt; 0 (out untouched) when nothing was loaded.
    int32_t SaveState(const uint8_t** out) override;

    // Replaces the recording. data holds compressedSize bytes and
    // formatRecord its 18 + E bytes; uncompressedSize is only kept.
    void DecodeSample(const uint8_t* data, int32_t compressedSize, int32_t uncompressedSize,
                      const uint8_t* formatRecord);

    // GsmSamplerBlock::Check: null when block is a well-formed sampler block
    // (size 0 included), else a short reason.
    static const char* CheckBlock(const uint8_t* block, int32_t size);

    std::unique_ptr<uint8_t[]> stateBlock;      // built by SaveState
    std::unique_ptr<uint8_t[]> format;          // wave format record, 18 + E bytes
    int32_t compressedSize = 0;                 // bytes
    int32_t uncompressedSize = 0;               // as stored with the recording
    std::unique_ptr<uint8_t[]> compressedData;  // null until a recording is loaded
    std::unique_ptr<float[]> samples;           // -1 .. 1 - 2^-15
    int32_t sampleCount = 0;
};
