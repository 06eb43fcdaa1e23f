#pragma once

#include "devices/device_type_info.h"
#include "instruments/fm_synth.h"

// The FM synth as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace fm_synth_type {

inline constexpr auto kParameters = Parameter::Descriptions(kFmSynthParameters);
MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace fm_synth_type

inline constexpr DeviceTypeInfo kFmSynthType{DeviceType::FmSynth,
                                             "fm",
                                             true,
                                             DeviceTypeInfo::Create<FmSynth>,
                                             fm_synth_type::kParameters,
                                             fm_synth_type::Memory,
                                             fm_synth_type::NanosecondsPerSample,
                                             FmSynth::Common + int32_t(Instrument::VoiceCount),
                                             FmSynth::Op2Release};
