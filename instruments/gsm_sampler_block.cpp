/*
 * Reads, checks and writes the sampler's saved-state block. Parts only checks that the lengths in
 * the header fit, then hands back spans that point into the caller's bytes. Check tests the whole
 * layout and returns the first problem it finds. Build sizes a vector with Size and fills it with
 * Write, so Size is the only place where the block's length is worked out.
 */
#include "instruments/gsm_sampler_block.h"

#include <cstring>

#include "devices/packed_field.h"
#include "instruments/gsm_decoder.h"

namespace {}  // namespace

std::optional<GsmSamplerBlock> GsmSamplerBlock::Parts(const uint8_t* block, int32_t size) {
    // Anything under 30 bytes (26 of header, 4 of trailer) is rejected before any load, so the
    // fixed-offset reads below stay inside block.
    if (size < kHeaderBytes + kTrailerBytes || block == nullptr) return std::nullopt;
    const int32_t n = LoadField<int32_t>(block + kCompressedSizeAt);
    const int32_t extra = LoadField<uint16_t>(block + kFormatAt + kExtraSizeAt);
    // Size works in int64_t, so a huge N or E cannot wrap. For example, E = 2 and N = 65 need 8 +
    // 20 + 65 + 4 = 97 bytes. A longer block is still accepted here.
    if (n < 0 || Size(kFormatBytes + extra, n) > size) return std::nullopt;
    GsmSamplerBlock parts;
    parts.compressedSize = n;
    parts.uncompressedSize = LoadField<int32_t>(block + kUncompressedSizeAt);
    parts.formatRecord = std::span(block + kFormatAt, size_t(kFormatBytes + extra));
    // The data starts right after the extra format bytes, at 26 + E.
    parts.compressed = std::span(block + kHeaderBytes + extra, size_t(n));
    return parts;
}

const char* GsmSamplerBlock::Check(const uint8_t* block, int32_t size) {
    if (size == 0) return nullptr;
    if (size < 0) return "block size is negative";
    if (size < kHeaderBytes + kTrailerBytes) return "block is shorter than 30 bytes";
    const int32_t n = LoadField<int32_t>(block + kCompressedSizeAt);
    const uint8_t* format = block + kFormatAt;
    const int32_t extra = LoadField<uint16_t>(format + kExtraSizeAt);
    if (Size(kFormatBytes + extra, 0) > size) return "extra format bytes run past the block";
    if (n < 0) return "compressed size is negative";
    // Unlike Parts, the sizes must match exactly; a longer block is refused.
    if (Size(kFormatBytes + extra, n) != size) return "compressed size does not match the block size";
    if (LoadField<uint16_t>(format + kFormatTagAt) != kGsmFormatTag) return "format tag is not 49 (GSM 6.10)";
    if (LoadField<uint16_t>(format + kChannelsAt) != 1) return "recording is not mono";
    if (LoadField<uint16_t>(format + kBlockAlignAt) != GsmDecoder::kBlockBytes)
        return "block alignment is not 65 bytes";
    if (n % GsmDecoder::kBlockBytes != 0) return "compressed size is not a whole number of 65-byte blocks";
    // This read at size - 4 is in range because size is at least 30 by now.
    if (LoadField<int32_t>(block + size - kTrailerBytes) != size)
        return "total size at the end does not match the block size";
    return nullptr;
}

// With an 18-byte record and ten 65-byte blocks: 8 + 18 + 650 + 4 = 680.
int64_t GsmSamplerBlock::Size(int64_t formatBytes, int64_t compressedBytes) {
    return kFormatAt + formatBytes + compressedBytes + kTrailerBytes;
}

// out must hold Size(...) bytes. E is never written on its own: the copied record carries it, so
// its E field must agree with formatRecord's length, or Parts and Check will misread the block.
void GsmSamplerBlock::Write(uint8_t* out, std::span<const uint8_t> formatRecord, int32_t uncompressedSize,
                            std::span<const uint8_t> compressed) {
    const int32_t total = int32_t(Size(int64_t(formatRecord.size()), int64_t(compressed.size())));
    StoreField(out + kCompressedSizeAt, int32_t(compressed.size()));
    StoreField(out + kUncompressedSizeAt, uncompressedSize);
    uint8_t* at = out + kFormatAt;
    // An empty span is skipped, so memcpy never gets its possibly null data().
    if (!formatRecord.empty()) std::memcpy(at, formatRecord.data(), formatRecord.size());
    at += formatRecord.size();
    if (!compressed.empty()) std::memcpy(at, compressed.data(), compressed.size());
    StoreField(out + total - kTrailerBytes, total);
}

std::vector<uint8_t> GsmSamplerBlock::Build(std::span<const uint8_t> formatRecord, int32_t uncompressedSize,
                                            std::span<const uint8_t> compressed) {
    std::vector<uint8_t> block(size_t(Size(int64_t(formatRecord.size()), int64_t(compressed.size()))));
    Write(block.data(), formatRecord, uncompressedSize, compressed);
    return block;
}
