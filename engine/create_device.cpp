/*
 * Looks up device types by song-data code in kDeviceTypes, building a device or listing its
 * parameters.
 */
#include "engine/create_device.h"

#include "engine/device_types.h"

// The code indexes kDeviceTypes directly, so only 0 to kDeviceTypeCount - 1 pass.
bool CanCreateDevice(int32_t typeCode) { return typeCode >= 0 && typeCode < kDeviceTypeCount; }

std::unique_ptr<Device> CreateDevice(int32_t typeCode) {
    return CanCreateDevice(typeCode) ? kDeviceTypes[size_t(typeCode)].create() : nullptr;
}

std::span<const ParameterDescription> DeviceParameters(int32_t typeCode) {
    return CanCreateDevice(typeCode) ? kDeviceTypes[size_t(typeCode)].parameters
                                     : std::span<const ParameterDescription>();
}
