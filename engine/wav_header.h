#pragma once

#include <array>
#include <cstdint>

// The 44-byte RIFF/WAVE header of a 16-bit PCM file: a 16-byte format
// chunk, then the data chunk's id and size, the frames following it.
std::array<uint8_t, 44> PcmWavHeader(int32_t channels, int32_t sampleRate, int32_t frameCount);
