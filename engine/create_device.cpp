#include "engine/create_device.h"

#include "devices/device_type.h"
#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "instruments/fm_synth.h"
#include "instruments/gsm_sampler.h"
#include "instruments/subtractive_synth.h"

std::unique_ptr<Device> CreateDevice(int32_t typeCode) {
    switch (DeviceType(typeCode)) {
        case DeviceType::FmSynth: return std::make_unique<FmSynth>();
        case DeviceType::SubtractiveSynth: return std::make_unique<SubtractiveSynth>();
        case DeviceType::GsmSampler: return std::make_unique<GsmSampler>();
        case DeviceType::Distortion: return std::make_unique<Distortion>();
        case DeviceType::Equalizer: return std::make_unique<Equalizer>();
        case DeviceType::Bitcrusher: return std::make_unique<Bitcrusher>();
        case DeviceType::StereoDelay: return std::make_unique<StereoDelay>();
        case DeviceType::Compressor: return std::make_unique<Compressor>();
        case DeviceType::Reverb: return std::make_unique<Reverb>();
        default: return nullptr;
    }
}
