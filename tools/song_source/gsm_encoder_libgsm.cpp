/*
 * Encodes with libgsm in WAV49 mode, keeping one encoder state for every block in turn. Each
 * block's two 160-sample frames are zero-filled past the recording's end and written at byte
 * offsets 0 and 32.
 */
#include "tools/song_source/gsm_encoder.h"

#include <gsm.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kFrameSamples = 160;
constexpr int32_t kFirstFrameBytes = 32;  // the encoder keeps half a byte back for the second

struct GsmStateDeleter {
    void operator()(gsm_state* state) const { gsm_destroy(state); }
};

}  // namespace

std::vector<uint8_t> GsmEncoder::Encode(std::span<const int16_t> samples) {
    const size_t blocks = (samples.size() + kBlockSamples - 1) / kBlockSamples;
    std::vector<uint8_t> out(blocks * kBlockBytes);
    // Empty input returns an empty buffer without creating an encoder state.
    if (blocks == 0) return out;
    const std::unique_ptr<gsm_state, GsmStateDeleter> state(gsm_create());
    // If no state can be created, the result is an empty vector.
    if (!state) return {};
    int wav49 = 1;
    // WAV49 mode gives the 32-byte then 33-byte frame pair, and the state tracks which half comes
    // next, so frames must be encoded strictly in order.
    gsm_option(state.get(), GSM_OPT_WAV49, &wav49);
    gsm_signal frame[kFrameSamples];
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t* block = out.data() + b * kBlockBytes;
        for (int32_t half = 0; half < 2; ++half) {
            const size_t first = b * kBlockSamples + size_t(half) * kFrameSamples;
            // Clearing every frame first zero-pads the final partial frame.
            std::fill(std::begin(frame), std::end(frame), gsm_signal(0));
            if (first < samples.size()) {
                const size_t count = std::min<size_t>(kFrameSamples, samples.size() - first);
                std::copy_n(samples.begin() + ptrdiff_t(first), count, frame);
            }
            gsm_encode(state.get(), frame, block + (half == 0 ? 0 : kFirstFrameBytes));
        }
    }
    return out;
}
