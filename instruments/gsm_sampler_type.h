#pragma once

#include "devices/device_type_info.h"
#include "instruments/gsm_sampler.h"

// The GSM sampler as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace gsm_sampler_type {

MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace gsm_sampler_type

inline constexpr DeviceTypeInfo kGsmSamplerType{DeviceType::GsmSampler,
                                                "sampler",
                                                true,
                                                DeviceTypeInfo::Create<GsmSampler>,
                                                {},
                                                gsm_sampler_type::Memory,
                                                gsm_sampler_type::NanosecondsPerSample};
