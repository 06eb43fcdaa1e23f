#pragma once

#include <cstdint>

// Mixes channels 0 and 1 of an earlier track into this one.
struct TrackInput {
    int32_t sourceTrack = 0;   // lower than the reading track's index
    int32_t firstChannel = 0;  // 0: main pair; 2: side-chain pair (channels 2 and 3)
    float gain = 1.0f;
};
