#pragma once

#include <cstdint>

// GSM 6.10 in the WAV format-49 layout (65-byte blocks of 320 samples)
// through the Windows Audio Compression Manager, one codec state through the
// whole recording. Windows only (acm_gsm_codec_windows.cpp).
class AcmGsmCodec {
public:
    static constexpr int32_t kBlockBytes = 65;
    static constexpr int32_t kBlockSamples = 320;

    // blocks * kBlockBytes bytes of data into blocks * kBlockSamples samples
    // at out. False if the system has no GSM 6.10 codec or it fails.
    static bool Decode(const uint8_t* data, int32_t blocks, int16_t* out);
    // blocks * kBlockSamples samples into blocks * kBlockBytes bytes at out.
    static bool Encode(const int16_t* samples, int32_t blocks, uint8_t* out);
};
