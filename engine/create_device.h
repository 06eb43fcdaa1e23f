#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "devices/device.h"
#include "devices/parameter_description.h"

// A new device with its default settings for a song-data type code, or null
// for a code that names no device this build has.
std::unique_ptr<Device> CreateDevice(int32_t typeCode);

// Whether CreateDevice builds a device for the code, without building one.
bool CanCreateDevice(int32_t typeCode);

// The descriptions of the type's parameters, in index order (their count is
// the device's parameterCount); empty for the sampler and for an unknown code.
std::span<const ParameterDescription> DeviceParameters(int32_t typeCode);
