#include "song_file/device_memory.h"

#include <algorithm>

#include "dsp/delay_line.h"
#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "instruments/fm_synth.h"
#include "instruments/fm_voice.h"
#include "instruments/gsm_sampler.h"
#include "instruments/gsm_voice.h"
#include "instruments/subtractive_synth.h"
#include "instruments/subtractive_voice.h"

namespace {

// What the heap holds for one block of size bytes: the block and the heap's
// 8-byte header, rounded up to its 16-byte granule. A type aligned beyond 16
// bytes (a voice on cache lines of its own) is cut from a larger block,
// with room to find an aligned place; what is left over stays behind as
// small free pieces.
int64_t HeapBytes(size_t size, size_t alignment) {
    constexpr int64_t kGranule = 16;
    constexpr int64_t kHeader = 8;
    constexpr int64_t kSmallest = 32;
    auto block = [&](int64_t bytes) {
        return std::max(kSmallest, (bytes + kHeader + kGranule - 1) / kGranule * kGranule);
    };
    const int64_t bytes = block(int64_t(size));
    return alignment > size_t(kGranule) ? block(bytes + int64_t(alignment) + kSmallest) : bytes;
}

template <typename T>
int64_t HeapBytes() {
    return HeapBytes(sizeof(T), alignof(T));
}

// The instrument and its voices, each allocated on its own.
template <typename Synth, typename Voice>
int64_t InstrumentBytes() {
    return HeapBytes<Synth>() + int64_t(Instrument::VoicePoolSize) * HeapBytes<Voice>();
}

}  // namespace

DeviceMemory DeviceMemory::Of(DeviceType type, const ParameterValues& values, int32_t sampleRate, int32_t tempo,
                              int32_t blockBytes, int32_t decodedSamples) {
    DeviceMemory memory;
    auto addLine = [&](int64_t samples) {
        memory.bytes += HeapBytes(size_t(samples) * sizeof(float), alignof(float));
        memory.longestLineSeconds = std::max(memory.longestLineSeconds, double(samples) / sampleRate);
    };
    switch (type) {
        case DeviceType::FmSynth: memory.bytes = InstrumentBytes<FmSynth, FmVoice>(); break;
        case DeviceType::SubtractiveSynth: memory.bytes = InstrumentBytes<SubtractiveSynth, SubtractiveVoice>(); break;
        case DeviceType::GsmSampler:
            // The block kept twice (the compressed data and the saved state),
            // and the recording decoded to 16 bits, then to floats.
            memory.bytes = InstrumentBytes<GsmSampler, GsmVoice>() + 2 * int64_t(blockBytes) +
                           int64_t(decodedSamples) * int64_t(sizeof(int16_t) + sizeof(float));
            break;
        case DeviceType::Distortion: memory.bytes = HeapBytes<Distortion>(); break;
        case DeviceType::Equalizer: memory.bytes = HeapBytes<Equalizer>(); break;
        case DeviceType::Bitcrusher: memory.bytes = HeapBytes<Bitcrusher>(); break;
        case DeviceType::StereoDelay:
            memory.bytes = HeapBytes<StereoDelay>();
            for (int32_t samples : StereoDelay().LongestLines(values, sampleRate, tempo)) addLine(samples);
            break;
        case DeviceType::Compressor:
            memory.bytes = HeapBytes<Compressor>();
            addLine(DelayLine::LengthFor(Compressor::kLookAheadMs, sampleRate));
            addLine(DelayLine::LengthFor(Compressor::kLookAheadMs, sampleRate));
            break;
        case DeviceType::Reverb:
            memory.bytes = HeapBytes<Reverb>();
            for (int32_t samples : Reverb().LongestLines(values, sampleRate)) addLine(samples);
            break;
    }
    return memory;
}
