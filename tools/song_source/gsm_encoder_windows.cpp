/*
 * Encodes through AcmGsmCodec, which takes whole blocks, so the recording is first copied into a
 * zero-padded buffer of blocks times 320 samples.
 */
#include "tools/song_source/gsm_encoder.h"

#include <algorithm>

#include "instruments/acm_gsm_codec.h"

std::vector<uint8_t> GsmEncoder::Encode(std::span<const int16_t> samples) {
    const size_t blocks = (samples.size() + kBlockSamples - 1) / kBlockSamples;
    std::vector<uint8_t> out(blocks * kBlockBytes);
    if (blocks == 0) return out;
    std::vector<int16_t> padded(blocks * kBlockSamples, 0);
    std::copy(samples.begin(), samples.end(), padded.begin());
    // If the codec fails, the result is an empty vector.
    if (!AcmGsmCodec::Encode(padded.data(), int32_t(blocks), out.data())) return {};
    return out;
}
