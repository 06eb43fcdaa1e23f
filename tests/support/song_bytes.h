#pragma once

// Pieces of song data that SongModel does not build: raw little-endian
// fields and sampler saved-state blocks.

#include <cstdint>
#include <vector>

#include "devices/packed_field.h"

namespace test {

using Bytes = std::vector<uint8_t>;

template <typename T>
void Put(Bytes& out, T value) {
    AppendField(out, value);
}

// A sampler's saved state: N, U, the GSM 6.10 wave format with its two extra
// bytes, `blocks` blocks of 65 (patterned, not real GSM) bytes, and the
// total N + 2 + 30.
inline Bytes SamplerBlock(int32_t blocks, int32_t uncompressed) {
    const int32_t compressed = 65 * blocks;
    Bytes block;
    Put(block, compressed);
    Put(block, uncompressed);
    Put<uint16_t>(block, 49);  // GSM 6.10
    Put<uint16_t>(block, 1);   // mono
    Put<uint32_t>(block, 44100);
    Put<uint32_t>(block, 8957);
    Put<uint16_t>(block, 65);   // block alignment
    Put<uint16_t>(block, 0);    // bits per sample
    Put<uint16_t>(block, 2);    // extra size
    Put<uint16_t>(block, 320);  // samples per block
    for (int32_t i = 0; i < compressed; ++i) block.push_back(uint8_t(i * 37));
    Put(block, compressed + 2 + 30);
    return block;
}

}  // namespace test
