/*
 * Holds one GSM-compressed recording as the sampler's state. LoadState splits a saved block into
 * its wave format record, compressed bytes and stored uncompressed size, then passes them to
 * DecodeSample. DecodeSample keeps copies of all three and decodes the samples to floats for the
 * voices. SaveState writes the kept copies into a new block owned by the sampler. CheckBlock
 * validates a block against the same layout.
 */
#include "instruments/gsm_sampler.h"

#include <cstring>
#include <vector>

#include "devices/packed_field.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler_block.h"
#include "instruments/gsm_voice.h"

namespace {

// Bytes of a wave format record: its fixed part and its extra bytes.
int32_t FormatBytes(const uint8_t* record) {
    // The record's size is its fixed part plus the 16-bit count of extra bytes stored inside it.
    return GsmSamplerBlock::kFormatBytes + LoadField<uint16_t>(record + GsmSamplerBlock::kExtraSizeAt);
}

}  // namespace

GsmSampler::GsmSampler() : Instrument(0) {
    for (auto& voice : voices) voice = std::make_unique<GsmVoice>(this);
}

void GsmSampler::LoadState(const uint8_t* block, int32_t size) {
    const std::optional<GsmSamplerBlock> parts = GsmSamplerBlock::Parts(block, size);
    // A block that does not split leaves the current sample as it was.
    if (!parts) return;
    DecodeSample(parts->compressed.data(), parts->compressedSize, parts->uncompressedSize, parts->formatRecord.data());
}

int32_t GsmSampler::SaveState(const uint8_t** out) {
    // With nothing loaded it returns 0 and leaves out unset.
    if (!compressedData) return 0;
    const std::span<const uint8_t> record(format.get(), size_t(FormatBytes(format.get())));
    const std::span<const uint8_t> data(compressedData.get(), size_t(compressedSize));
    const int32_t total = int32_t(GsmSamplerBlock::Size(int64_t(record.size()), compressedSize));
    // The returned pointer stays valid until the next SaveState replaces this buffer.
    stateBlock = std::make_unique<uint8_t[]>(size_t(total));
    GsmSamplerBlock::Write(stateBlock.get(), record, uncompressedSize, data);
    *out = stateBlock.get();
    return total;
}

void GsmSampler::DecodeSample(const uint8_t* data, int32_t size, int32_t uncompressed, const uint8_t* formatRecord) {
    // A negative size is treated as empty, so the allocation and copy below get 0.
    if (size < 0) size = 0;
    compressedSize = size;
    uncompressedSize = uncompressed;
    const int32_t formatSize = FormatBytes(formatRecord);
    format = std::make_unique<uint8_t[]>(size_t(formatSize));
    std::memcpy(format.get(), formatRecord, size_t(formatSize));
    compressedData = std::make_unique<uint8_t[]>(size_t(size));
    if (size > 0) std::memcpy(compressedData.get(), data, size_t(size));

    // Sized from the data, not from the stored U, so a small U cannot
    // overflow anything.
    const std::vector<int16_t> pcm = GsmDecoder::Decode(compressedData.get(), size);
    sampleCount = int32_t(pcm.size());
    samples = std::make_unique<float[]>(pcm.size());
    // Scales by 1/32768: −32768 becomes −1.0 and 32767 becomes about 0.99997.
    for (int32_t i = 0; i < sampleCount; ++i) samples[size_t(i)] = float(pcm[size_t(i)] * 0.000030517578125);
}

const char* GsmSampler::CheckBlock(const uint8_t* block, int32_t size) { return GsmSamplerBlock::Check(block, size); }
