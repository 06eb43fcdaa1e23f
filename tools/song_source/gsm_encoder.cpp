/*
 * Computes the stated byte rate in 64 bits, so the product cannot overflow.
 */
#include "tools/song_source/gsm_encoder.h"

uint32_t GsmEncoder::AverageBytesPerSecond(uint32_t sampleRate) {
    return uint32_t(uint64_t(sampleRate) * kBlockBytes / kBlockSamples);
}
