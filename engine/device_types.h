#pragma once

#include <array>

#include "devices/device_type.h"
#include "devices/device_type_info.h"

// Every type of device a song can hold, indexed by type code.
extern const std::array<DeviceTypeInfo, kDeviceTypeCount> kDeviceTypes;
