#pragma once

#include "devices/device_type_info.h"
#include "effects/distortion.h"

// The distortion as a type of device: its code and name in song data, its
// factory, its parameters, its memory and its cost.
namespace distortion_type {

inline constexpr auto kParameters = Parameter::Descriptions(kDistortionParameters);
double NanosecondsPerSample(const SavedParameters& settings);

}  // namespace distortion_type

inline constexpr DeviceTypeInfo kDistortionType{DeviceType::Distortion,
                                                "distortion",
                                                false,
                                                DeviceTypeInfo::Create<Distortion>,
                                                distortion_type::kParameters,
                                                DeviceTypeInfo::ItselfOnly<Distortion>,
                                                distortion_type::NanosecondsPerSample};
