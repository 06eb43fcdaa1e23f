#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The sampler's saved-state block, little-endian and packed: N (int32,
// compressed bytes), U (int32, byte size of the sound before compression),
// the 18 + E byte wave format record (E, its extra size, in its last fixed
// field), N bytes of 65-byte GSM blocks, then the total size N + E + 30
// (int32). The one place this layout is written.
struct GsmSamplerBlock {
    static constexpr int32_t kCompressedSizeAt = 0;
    static constexpr int32_t kUncompressedSizeAt = 4;
    static constexpr int32_t kFormatAt = 8;
    // The wave format record: tag, channels (uint16), samples per second,
    // average bytes per second (uint32), block alignment, bits per sample,
    // extra size E (uint16), then E extra bytes.
    static constexpr int32_t kFormatBytes = 18;  // before its extra bytes
    static constexpr int32_t kFormatTagAt = 0;   // offsets in the record
    static constexpr int32_t kChannelsAt = 2;
    static constexpr int32_t kBlockAlignAt = 12;
    static constexpr int32_t kExtraSizeAt = 16;
    static constexpr int32_t kHeaderBytes = kFormatAt + kFormatBytes;  // up to the extra bytes
    static constexpr int32_t kTrailerBytes = 4;                        // the total size
    static constexpr uint16_t kGsmFormatTag = 49;

    // Null when block is a well-formed sampler block (size 0 included), else
    // a short reason. Reads nothing outside block[0, size).
    static const char* Check(const uint8_t* block, int32_t size);

    // The parts of a block long enough for what its header announces (the
    // format record, N >= 0 bytes of data and the trailing total); nothing
    // for any other, such as an empty block. Reads nothing outside
    // block[0, size); the parts point into it.
    static std::optional<GsmSamplerBlock> Parts(const uint8_t* block, int32_t size);

    // Bytes of the block that holds formatBytes of format record and
    // compressedBytes of data.
    static int64_t Size(int64_t formatBytes, int64_t compressedBytes);
    // Writes the block of those parts at out, Size(...) bytes.
    static void Write(uint8_t* out, std::span<const uint8_t> formatRecord, int32_t uncompressedSize,
                      std::span<const uint8_t> compressed);
    static std::vector<uint8_t> Build(std::span<const uint8_t> formatRecord, int32_t uncompressedSize,
                                      std::span<const uint8_t> compressed);

    int32_t compressedSize = 0;             // N
    int32_t uncompressedSize = 0;           // U, as stored
    std::span<const uint8_t> formatRecord;  // 18 + E bytes
    std::span<const uint8_t> compressed;    // N bytes
};
