#include "instruments/gsm_sampler_type.h"

#include "instruments/gsm_voice.h"

double gsm_sampler_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 1.5; }

// The block kept twice (the compressed data and the saved state), and the
// recording decoded to 16 bits, then to floats.
MemoryBound gsm_sampler_type::Memory(const ParameterValues& /*values*/, int32_t /*sampleRate*/, int32_t /*tempo*/,
                                     int32_t blockBytes, int32_t decodedSamples) {
    return {MemoryBound::InstrumentBytes<GsmSampler, GsmVoice>() + 2 * int64_t(blockBytes) +
            int64_t(decodedSamples) * int64_t(sizeof(int16_t) + sizeof(float))};
}
