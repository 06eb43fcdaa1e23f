#pragma once

#include "devices/device_type_info.h"
#include "effects/compressor.h"

// The compressor as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace compressor_type {

inline constexpr auto kParameters = Parameter::Descriptions(kCompressorParameters);
MemoryBound Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                   int32_t decodedSamples);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace compressor_type

inline constexpr DeviceTypeInfo kCompressorType{DeviceType::Compressor,
                                                "compressor",
                                                false,
                                                DeviceTypeInfo::Create<Compressor>,
                                                compressor_type::kParameters,
                                                compressor_type::Memory,
                                                compressor_type::NanosecondsPerSample};
