#pragma once

#include "devices/device_type_info.h"
#include "effects/equalizer.h"

// The equalizer as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace equalizer_type {

inline constexpr auto kParameters = Parameter::Descriptions(kEqualizerParameters);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace equalizer_type

inline constexpr DeviceTypeInfo kEqualizerType{DeviceType::Equalizer,
                                               "eq",
                                               false,
                                               DeviceTypeInfo::Create<Equalizer>,
                                               equalizer_type::kParameters,
                                               DeviceTypeInfo::ItselfOnly<Equalizer>,
                                               equalizer_type::NanosecondsPerSample};
