/*
 * Estimates the heap bytes a device type needs and the length, in seconds, of its longest delay
 * line.
 */
#include "engine/device_memory.h"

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

template <typename Synth, typename Voice>
int64_t InstrumentBytes() {
    // The instrument object plus a full pool of VoicePoolSize voices.
    return int64_t(sizeof(Synth)) + int64_t(Instrument::VoicePoolSize) * int64_t(sizeof(Voice));
}

}  // namespace

DeviceMemory DeviceMemory::Of(DeviceType type, const ParameterValues& values, int32_t sampleRate,
                              int32_t tempo, int32_t blockBytes, int32_t decodedSamples) {
    DeviceMemory memory;
    // Each sample is one float. Example: 48000 samples at 48000 Hz add 192000 bytes and a 1 s
    // line.
    auto addLine = [&](int64_t samples) {
        memory.bytes += samples * int64_t(sizeof(float));
        memory.longestLineSeconds = std::max(memory.longestLineSeconds, double(samples) / sampleRate);
    };
    switch (type) {
        case DeviceType::FmSynth: memory.bytes = InstrumentBytes<FmSynth, FmVoice>(); break;
        case DeviceType::SubtractiveSynth: memory.bytes = InstrumentBytes<SubtractiveSynth, SubtractiveVoice>(); break;
        // Example: 1000 decoded samples add 6000 bytes, 2 for the 16-bit copy and 4 for the float
        // one.
        case DeviceType::GsmSampler:
            // The block kept twice (the compressed data and the saved state),
            // and the recording decoded to 16 bits, then to floats.
            memory.bytes = InstrumentBytes<GsmSampler, GsmVoice>() + 2 * int64_t(blockBytes) +
                           int64_t(decodedSamples) * int64_t(sizeof(int16_t) + sizeof(float));
            break;
        case DeviceType::Distortion: memory.bytes = sizeof(Distortion); break;
        case DeviceType::Equalizer: memory.bytes = sizeof(Equalizer); break;
        case DeviceType::Bitcrusher: memory.bytes = sizeof(Bitcrusher); break;
        case DeviceType::StereoDelay:
            memory.bytes = sizeof(StereoDelay);
            // The temporary StereoDelay supplies the default settings that LongestLines reads
            // alongside values and tempo.
            for (int32_t samples : StereoDelay().LongestLines(values, sampleRate, tempo)) addLine(samples);
            break;
        case DeviceType::Compressor:
            memory.bytes = sizeof(Compressor);
            // Two lines of kLookAheadMs each, whatever the settings.
            addLine(DelayLine::LengthFor(Compressor::kLookAheadMs, sampleRate));
            addLine(DelayLine::LengthFor(Compressor::kLookAheadMs, sampleRate));
            break;
        case DeviceType::Reverb:
            memory.bytes = sizeof(Reverb);
            // The temporary Reverb supplies the default settings that LongestLines reads alongside
            // values.
            for (int32_t samples : Reverb().LongestLines(values, sampleRate)) addLine(samples);
            break;
    }
    return memory;
}
