#include "instruments/gsm_sampler.h"

#include <cstring>
#include <vector>

#include "instruments/gsm_decoder.h"
#include "instruments/gsm_voice.h"

namespace {

constexpr int32_t kTrailerBytes = 4;  // the total size at the end of the block
constexpr uint16_t kGsmFormatTag = 49;

template <typename T>
T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Write(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

GsmSampler::GsmSampler() : Instrument(0) {
    for (auto& voice : voices) voice = std::make_unique<GsmVoice>(this);
}

void GsmSampler::LoadState(const uint8_t* block, int32_t size) {
    if (size < kHeaderBytes + kTrailerBytes || block == nullptr) return;
    const int32_t n = Read<int32_t>(block);
    const int32_t extra = Read<uint16_t>(block + kExtraSizeOffset);
    if (n < 0 || int64_t(kHeaderBytes) + extra + n + kTrailerBytes > size) return;
    DecodeSample(block + kHeaderBytes + extra, n, Read<int32_t>(block + 4), block + kFormatOffset);
}

int32_t GsmSampler::SaveState(const uint8_t** out) {
    if (!compressedData) return 0;
    const int32_t extra = Read<uint16_t>(format.get() + kFormatBytes - 2);
    const int32_t total = compressedSize + extra + kHeaderBytes + kTrailerBytes;
    stateBlock = std::make_unique<uint8_t[]>(size_t(total));
    uint8_t* at = stateBlock.get();
    Write(at, compressedSize);
    Write(at + 4, uncompressedSize);
    std::memcpy(at + kFormatOffset, format.get(), size_t(kFormatBytes + extra));
    std::memcpy(at + kHeaderBytes + extra, compressedData.get(), size_t(compressedSize));
    Write(at + total - kTrailerBytes, total);
    *out = stateBlock.get();
    return total;
}

void GsmSampler::DecodeSample(const uint8_t* data, int32_t size, int32_t uncompressed, const uint8_t* formatRecord) {
    if (size < 0) size = 0;
    compressedSize = size;
    uncompressedSize = uncompressed;
    const int32_t formatSize = kFormatBytes + Read<uint16_t>(formatRecord + kFormatBytes - 2);
    format = std::make_unique<uint8_t[]>(size_t(formatSize));
    std::memcpy(format.get(), formatRecord, size_t(formatSize));
    compressedData = std::make_unique<uint8_t[]>(size_t(size));
    if (size > 0) std::memcpy(compressedData.get(), data, size_t(size));

    // Sized from the data, not from the stored U, so a small U cannot
    // overflow anything.
    const std::vector<int16_t> pcm = GsmDecoder::Decode(compressedData.get(), size);
    sampleCount = int32_t(pcm.size());
    samples = std::make_unique<float[]>(pcm.size());
    for (int32_t i = 0; i < sampleCount; ++i) samples[size_t(i)] = float(pcm[size_t(i)] * 0.000030517578125);
}

const char* GsmSampler::CheckBlock(const uint8_t* block, int32_t size) {
    if (size == 0) return nullptr;
    if (size < 0) return "block size is negative";
    if (size < kHeaderBytes + kTrailerBytes) return "block is shorter than 30 bytes";
    const int32_t n = Read<int32_t>(block);
    const int32_t extra = Read<uint16_t>(block + kExtraSizeOffset);
    if (int64_t(kHeaderBytes) + extra + kTrailerBytes > size) return "extra format bytes run past the block";
    if (n < 0) return "compressed size is negative";
    if (int64_t(kHeaderBytes) + extra + n + kTrailerBytes != size)
        return "compressed size does not match the block size";
    if (Read<uint16_t>(block + kFormatOffset) != kGsmFormatTag) return "format tag is not 49 (GSM 6.10)";
    if (Read<uint16_t>(block + kFormatOffset + 2) != 1) return "recording is not mono";
    if (Read<uint16_t>(block + kFormatOffset + 12) != GsmDecoder::kBlockBytes) return "block alignment is not 65 bytes";
    if (n % GsmDecoder::kBlockBytes != 0) return "compressed size is not a whole number of 65-byte blocks";
    if (Read<int32_t>(block + size - kTrailerBytes) != size)
        return "total size at the end does not match the block size";
    return nullptr;
}
