#include "instruments/gsm_decoder.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kFirstFrameBytes = 33;  // the second frame takes the other 32
constexpr int32_t kFrameSamples = 160;

struct GsmStateDeleter {
    void operator()(gsm_state* state) const { gsm_destroy(state); }
};

}  // namespace

std::vector<int16_t> GsmDecoder::Decode(const uint8_t* data, int32_t size) {
    std::vector<int16_t> out(size_t(DecodedLength(size)));
    if (out.empty()) return out;
    const std::unique_ptr<gsm_state, GsmStateDeleter> state(gsm_create());
    if (!state) return {};
    // The library tracks which half of a block comes next and the half-byte
    // that the first frame lends the second; it wants each frame from its
    // own start.
    int wav49 = 1;
    gsm_option(state.get(), GSM_OPT_WAV49, &wav49);

    const int32_t blocks = int32_t(out.size()) / kBlockSamples;
    gsm_byte block[kBlockBytes];
    for (int32_t b = 0; b < blocks; ++b) {
        std::memcpy(block, data + size_t(b) * kBlockBytes, kBlockBytes);
        gsm_signal* samples = out.data() + size_t(b) * kBlockSamples;
        gsm_decode(state.get(), block, samples);
        gsm_decode(state.get(), block + kFirstFrameBytes, samples + kFrameSamples);
    }
    return out;
}
