#pragma once

#include <cstdint>
#include <vector>

// GSM 6.10 decoder for the WAV format-49 layout: 65-byte blocks, each two
// frames (33 bytes, then 32) of 160 samples. One decoder state runs through
// the whole recording, since every frame builds on the ones before it.
// Decoded by libgsm (gsm_decoder_libgsm.cpp), or on Windows by the system's
// Audio Compression Manager (gsm_decoder_windows.cpp): the same samples.
class GsmDecoder {
public:
    static constexpr int32_t kBlockBytes = 65;
    static constexpr int32_t kBlockSamples = 320;
    // Keeps every sample count within int32.
    static constexpr int32_t kMaxBlocks = INT32_MAX / kBlockSamples;

    // Samples that Decode produces from size bytes: whole blocks only (a
    // trailing partial block is dropped), none for a size of 0 or less.
    static int32_t DecodedLength(int32_t size);

    // Every sample of the whole blocks in data[0, size), as signed 16-bit
    // mono, in order; the count is the vector's size. Allocates.
    static std::vector<int16_t> Decode(const uint8_t* data, int32_t size);
};
