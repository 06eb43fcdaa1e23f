#pragma once

#include "devices/device_type_info.h"
#include "effects/bitcrusher.h"

// The bitcrusher as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace bitcrusher_type {

inline constexpr auto kParameters = Parameter::Descriptions(kBitcrusherParameters);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace bitcrusher_type

inline constexpr DeviceTypeInfo kBitcrusherType{DeviceType::Bitcrusher,
                                                "bitcrusher",
                                                false,
                                                DeviceTypeInfo::Create<Bitcrusher>,
                                                bitcrusher_type::kParameters,
                                                DeviceTypeInfo::ItselfOnly<Bitcrusher>,
                                                bitcrusher_type::NanosecondsPerSample};
