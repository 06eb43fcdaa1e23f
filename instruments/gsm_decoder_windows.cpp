/*
 * Decodes GSM on Windows by passing the whole blocks to AcmGsmCodec. Compile-time checks make sure
 * both classes agree on block size. A codec failure returns an empty vector, not partly decoded
 * samples.
 */
#include "instruments/gsm_decoder.h"

#include "instruments/acm_gsm_codec.h"

static_assert(GsmDecoder::kBlockBytes == AcmGsmCodec::kBlockBytes);
static_assert(GsmDecoder::kBlockSamples == AcmGsmCodec::kBlockSamples);

std::vector<int16_t> GsmDecoder::Decode(const uint8_t* data, int32_t size) {
    std::vector<int16_t> out(size_t(DecodedLength(size)));
    if (out.empty()) return out;
    if (!AcmGsmCodec::Decode(data, int32_t(out.size()) / kBlockSamples, out.data())) return {};
    return out;
}
