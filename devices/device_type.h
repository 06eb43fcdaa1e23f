#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Type codes of the song data.
enum class DeviceType : int32_t {
    FmSynth = 0,
    SubtractiveSynth = 1,
    GsmSampler = 2,
    Distortion = 3,
    Equalizer = 4,
    Bitcrusher = 5,
    StereoDelay = 6,
    Compressor = 7,
    Reverb = 8,
};

inline constexpr int32_t kDeviceTypeCount = 9;

// Each type's parameters are described beside the device; the engine's
// DeviceParameters finds them by type code.
struct DeviceTypeInfo {
    std::string_view name;  // short name, as in song sources
    bool isInstrument;
};

inline constexpr std::array<DeviceTypeInfo, kDeviceTypeCount> kDeviceTypes{{
    {"fm", true},
    {"subtractive", true},
    {"sampler", true},
    {"distortion", false},
    {"eq", false},
    {"bitcrusher", false},
    {"delay", false},
    {"compressor", false},
    {"reverb", false},
}};
