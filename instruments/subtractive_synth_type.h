#pragma once

#include "devices/device_type_info.h"
#include "instruments/subtractive_synth.h"

// The subtractive synth as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace subtractive_synth_type {

inline constexpr auto kParameters = Parameter::Descriptions(kSubtractiveSynthParameters);
MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace subtractive_synth_type

inline constexpr DeviceTypeInfo kSubtractiveSynthType{DeviceType::SubtractiveSynth,
                                                      "subtractive",
                                                      true,
                                                      DeviceTypeInfo::Create<SubtractiveSynth>,
                                                      subtractive_synth_type::kParameters,
                                                      subtractive_synth_type::Memory,
                                                      subtractive_synth_type::NanosecondsPerSample,
                                                      SubtractiveSynth::Common + int32_t(Instrument::VoiceCount),
                                                      SubtractiveSynth::AmpRelease};
