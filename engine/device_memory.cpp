#include "engine/device_memory.h"

#include <algorithm>

#include "dsp/curves.h"
#include "dsp/delay_line.h"
#include "dsp/rounding.h"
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

// The largest of a parameter's values as a step count (steps per unit); a
// parameter without values keeps the device's default.
int32_t LargestStep(const std::vector<std::vector<float>>& values, int32_t parameter, int32_t steps,
                    Device& defaults) {
    if (size_t(parameter) >= values.size() || values[size_t(parameter)].empty()) {
        return ParamToStep(defaults.GetParameter(parameter), steps);
    }
    int32_t largest = INT32_MIN;
    for (float value : values[size_t(parameter)]) largest = std::max(largest, ParamToStep(value, steps));
    return largest;
}

// A delay line of the given length as the device would set it, in samples.
int64_t LineSamples(double milliseconds, int32_t sampleRate) {
    const double samples = float(milliseconds) * double(sampleRate) * 0.001;
    return samples >= DelayLine::kMaxLength ? DelayLine::kMaxLength : std::max(RoundToInt(samples), 1);
}

template <typename Synth, typename Voice>
int64_t InstrumentBytes() {
    return int64_t(sizeof(Synth)) + int64_t(Instrument::VoicePoolSize) * int64_t(sizeof(Voice));
}

}  // namespace

DeviceMemory DeviceMemory::Of(DeviceType type, const std::vector<std::vector<float>>& values, int32_t sampleRate,
                              int32_t tempo, int32_t blockBytes, int32_t decodedSamples) {
    DeviceMemory memory;
    auto addLine = [&](int64_t samples) {
        memory.bytes += samples * int64_t(sizeof(float));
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
        case DeviceType::Distortion: memory.bytes = sizeof(Distortion); break;
        case DeviceType::Equalizer: memory.bytes = sizeof(Equalizer); break;
        case DeviceType::Bitcrusher: memory.bytes = sizeof(Bitcrusher); break;
        case DeviceType::StereoDelay: {
            memory.bytes = sizeof(StereoDelay);
            const double sixteenthMs = 120.0 / tempo * 0.125 * 1000.0;
            // The length grows with both the steps and the offset.
            StereoDelay defaults;
            const int32_t leftSteps = LargestStep(values, StereoDelay::LeftSteps, 16, defaults);
            const int32_t leftOffset = LargestStep(values, StereoDelay::LeftOffset, 200, defaults);
            const int32_t rightSteps = LargestStep(values, StereoDelay::RightSteps, 16, defaults);
            const int32_t rightOffset = LargestStep(values, StereoDelay::RightOffset, 200, defaults);
            addLine(LineSamples(sixteenthMs * leftSteps + leftOffset, sampleRate));
            addLine(LineSamples(sixteenthMs * rightSteps + rightOffset, sampleRate));
            break;
        }
        case DeviceType::Compressor:
            memory.bytes = sizeof(Compressor);
            addLine(LineSamples(Compressor::kLookAheadMs, sampleRate));
            addLine(LineSamples(Compressor::kLookAheadMs, sampleRate));
            break;
        case DeviceType::Reverb: {
            memory.bytes = sizeof(Reverb);
            Reverb defaults;
            const int32_t room = std::clamp(LargestStep(values, Reverb::RoomSize, 2, defaults), 0, 2);
            const int32_t factor = Reverb::ReverbSizeFactors[size_t(room)];
            for (int32_t base : Reverb::ReverbBaseLengths) addLine(LineSamples(double(factor * base), sampleRate));
            break;
        }
    }
    return memory;
}
