#pragma once

#include <cstdint>

// Type codes of the song data. Each type tells what it is beside its device
// (DeviceTypeInfo); the engine's kDeviceTypes lists them by code.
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
