#include "engine/create_device.h"

#include "devices/device_type.h"
#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"

std::unique_ptr<Device> CreateDevice(int32_t typeCode) {
    switch (DeviceType(typeCode)) {
        case DeviceType::Distortion: return std::make_unique<Distortion>();
        case DeviceType::Equalizer: return std::make_unique<Equalizer>();
        case DeviceType::Bitcrusher: return std::make_unique<Bitcrusher>();
        case DeviceType::StereoDelay: return std::make_unique<StereoDelay>();
        case DeviceType::Compressor: return std::make_unique<Compressor>();
        case DeviceType::Reverb: return std::make_unique<Reverb>();
        default: return nullptr;
    }
}
