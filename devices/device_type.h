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

struct DeviceTypeInfo {
    std::string_view name;   // short name, as in song sources
    int32_t parameterCount;  // length of the parameter table
    bool isInstrument;
};

inline constexpr std::array<DeviceTypeInfo, kDeviceTypeCount> kDeviceTypes{{
    {"fm", 24, true},
    {"subtractive", 40, true},
    {"sampler", 0, true},
    {"distortion", 5, false},
    {"eq", 13, false},
    {"bitcrusher", 3, false},
    {"delay", 9, false},
    {"compressor", 7, false},
    {"reverb", 5, false},
}};
