#pragma once

#include <cstdint>

#include "devices/device_type.h"
#include "devices/parameter_values.h"

// What the heap holds for one device, at most, when it loads and while it
// renders (its blocks with the heap's own rounding and alignment), given
// every value each of its parameters can take (its saved state and every
// automation point: between two points the value lies between them), as its
// type works it out (DeviceTypeInfo::memory). The validator adds these up to
// refuse songs that would exhaust memory.
struct DeviceMemory {
    // A delay line longer than this serves no music; the validator refuses
    // a device that can ask for one.
    static constexpr double kMaxLineSeconds = 60.0;

    // values[p]: the values parameter p takes (empty: only its default).
    // blockBytes: the saved-state block; decodedSamples: a sampler's
    // recording once decoded.
    static DeviceMemory Of(DeviceType type, const ParameterValues& values, int32_t sampleRate, int32_t tempo,
                           int32_t blockBytes, int32_t decodedSamples);

    int64_t bytes = 0;
    double longestLineSeconds = 0.0;  // of the delay lines it may ask for
};
