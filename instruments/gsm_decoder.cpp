/*
 * Counts decoded samples: whole 65-byte blocks times 320, capped at kMaxBlocks.
 */
#include "instruments/gsm_decoder.h"

#include <algorithm>

int32_t GsmDecoder::DecodedLength(int32_t size) {
    if (size <= 0) return 0;
    return std::min(size / kBlockBytes, kMaxBlocks) * kBlockSamples;
}
