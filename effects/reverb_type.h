#pragma once

#include "devices/device_type_info.h"
#include "effects/reverb.h"

// The reverb as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace reverb_type {

inline constexpr auto kParameters = Parameter::Descriptions(kReverbParameters);
MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace reverb_type

inline constexpr DeviceTypeInfo kReverbType{DeviceType::Reverb,
                                            "reverb",
                                            false,
                                            DeviceTypeInfo::Create<Reverb>,
                                            reverb_type::kParameters,
                                            reverb_type::Memory,
                                            reverb_type::NanosecondsPerSample};
