/*
 * Builds the table of device types that CreateDevice and DeviceParameters index by type code.
 */
#include "engine/device_types.h"

#include "effects/bitcrusher_type.h"
#include "effects/compressor_type.h"
#include "effects/distortion_type.h"
#include "effects/equalizer_type.h"
#include "effects/reverb_type.h"
#include "effects/stereo_delay_type.h"
#include "instruments/fm_synth_type.h"
#include "instruments/gsm_sampler_type.h"
#include "instruments/subtractive_synth_type.h"

namespace {

// The entries must appear in DeviceType code order, because the code is the index.
constexpr std::array<DeviceTypeInfo, kDeviceTypeCount> kTypes{
    kFmSynthType,    kSubtractiveSynthType, kGsmSamplerType, kDistortionType, kEqualizerType,
    kBitcrusherType, kStereoDelayType,      kCompressorType, kReverbType,
};

constexpr bool EachAtItsCode() {
    for (size_t code = 0; code < kTypes.size(); ++code) {
        if (kTypes[code].code != DeviceType(code)) return false;
    }
    return true;
}
// A table out of code order fails the build instead of creating the wrong device.
static_assert(EachAtItsCode(), "one type per code, in code order");

}  // namespace

// constinit forces constant initialisation, so other static initialisers can already read the
// table.
constinit const std::array<DeviceTypeInfo, kDeviceTypeCount> kDeviceTypes = kTypes;
