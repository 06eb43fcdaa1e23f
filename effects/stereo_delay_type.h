#pragma once

#include "devices/device_type_info.h"
#include "effects/stereo_delay.h"

// The stereo delay as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace stereo_delay_type {

inline constexpr auto kParameters = Parameter::Descriptions(kStereoDelayParameters);
MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace stereo_delay_type

inline constexpr DeviceTypeInfo kStereoDelayType{DeviceType::StereoDelay,
                                                 "delay",
                                                 false,
                                                 DeviceTypeInfo::Create<StereoDelay>,
                                                 stereo_delay_type::kParameters,
                                                 stereo_delay_type::Memory,
                                                 stereo_delay_type::NanosecondsPerSample};
