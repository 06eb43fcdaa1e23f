#pragma once

#include <cstdint>
#include <span>
#include <vector>

// GSM 6.10 encoder for the WAV format-49 layout that GsmSampler plays:
// 65-byte blocks of two frames (32 bytes, then 33) of 160 samples each, one
// encoder state through the whole recording.
class GsmEncoder {
public:
    static constexpr int32_t kBlockBytes = 65;
    static constexpr int32_t kBlockSamples = 320;

    // The recording zero-padded to whole blocks, then encoded.
    static std::vector<uint8_t> Encode(std::span<const int16_t> samples);
    // Average bytes per second of the format record, as GSM WAV files state
    // it: 65 bytes per 320 samples, rounded down (8957 at 44,100 Hz).
    static uint32_t AverageBytesPerSecond(uint32_t sampleRate);
};
