/*
 * Builds the 44 bytes in place: the chunk ids are copied in as text, and every size, count and
 * rate goes through PutLE, so the file is little-endian whatever the host's byte order.
 */
#include "engine/wav_header.h"

#include <cstring>

namespace {

void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

std::array<uint8_t, 44> PcmWavHeader(int32_t channels, int32_t sampleRate, int32_t frameCount) {
    const uint32_t frameBytes = uint32_t(channels) * 2;
    // For stereo and 1000 frames, frameBytes is 4 and dataSize 4000, so the RIFF size at byte 4 is
    // 4036: the 36 header bytes after it plus the data.
    const uint32_t dataSize = uint32_t(frameCount) * frameBytes;
    std::array<uint8_t, 44> header{};
    uint8_t* h = header.data();
    std::memcpy(h + 0, "RIFF", 4);
    PutLE(h + 4, dataSize + 36, 4);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutLE(h + 16, 16, 4);
    PutLE(h + 20, 1, 2);  // PCM
    PutLE(h + 22, uint32_t(channels), 2);
    PutLE(h + 24, uint32_t(sampleRate), 4);
    PutLE(h + 28, uint32_t(sampleRate) * frameBytes, 4);
    PutLE(h + 32, frameBytes, 2);
    PutLE(h + 34, 16, 2);  // bits per sample
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, dataSize, 4);
    return header;
}
