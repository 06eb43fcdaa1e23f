#include "engine/create_device.h"

#include <array>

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

namespace {

using Factory = std::unique_ptr<Device> (*)();

template <typename T>
std::unique_ptr<Device> Make() {
    return std::make_unique<T>();
}

// Indexed by type code.
constexpr std::array<Factory, kDeviceTypeCount> kFactories{
    Make<FmSynth>,    Make<SubtractiveSynth>, Make<GsmSampler>, Make<Distortion>, Make<Equalizer>,
    Make<Bitcrusher>, Make<StereoDelay>,      Make<Compressor>, Make<Reverb>,
};
static_assert(int32_t(DeviceType::Reverb) == kDeviceTypeCount - 1, "one factory per type code");

constexpr std::array<std::span<const ParameterDescription>, kDeviceTypeCount> kParameters{{
    kFmSynthParameters,
    kSubtractiveSynthParameters,
    {},
    kDistortionParameters,
    kEqualizerParameters,
    kBitcrusherParameters,
    kStereoDelayParameters,
    kCompressorParameters,
    kReverbParameters,
}};

}  // namespace

bool CanCreateDevice(int32_t typeCode) {
    return typeCode >= 0 && typeCode < kDeviceTypeCount && kFactories[size_t(typeCode)] != nullptr;
}

std::unique_ptr<Device> CreateDevice(int32_t typeCode) {
    return CanCreateDevice(typeCode) ? kFactories[size_t(typeCode)]() : nullptr;
}

std::span<const ParameterDescription> DeviceParameters(int32_t typeCode) {
    return typeCode >= 0 && typeCode < kDeviceTypeCount ? kParameters[size_t(typeCode)]
                                                        : std::span<const ParameterDescription>();
}
