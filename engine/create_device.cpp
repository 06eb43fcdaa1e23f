#include "engine/create_device.h"

#include "devices/device_type.h"

std::unique_ptr<Device> CreateDevice(int32_t typeCode) {
    switch (DeviceType(typeCode)) {
        default:
            return nullptr;
    }
}
