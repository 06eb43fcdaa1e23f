#pragma once

#include <cstdint>
#include <memory>

#include "devices/device.h"

// A new device with its default settings for a song-data type code, or null
// for a code that names no device this build has.
std::unique_ptr<Device> CreateDevice(int32_t typeCode);

// Whether CreateDevice builds a device for the code, without building one.
bool CanCreateDevice(int32_t typeCode);
