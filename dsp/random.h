#pragma once

#include <cstdint>

#include "dsp/globals.h"

// One draw from a noise sequence whose state is seed: a multiplicative
// generator. Returns one of 509 evenly spaced values in -254/255 .. 254/255.
inline double NextRandom(int32_t& seed) {
    seed = int32_t(uint32_t(seed) * 22695477u);  // wraps like 32-bit signed
    const int32_t r = seed % 255;                // keeps the sign of the seed
    return r * double(0.003921569f);
}

// The engine's one noise sequence, on randomSeed.
inline double Random() { return NextRandom(randomSeed); }

// The state `draws` draws after seed, without drawing: the generator only
// multiplies, so that is seed × 22695477^draws (mod 2^32).
inline int32_t SkipRandom(int32_t seed, int64_t draws) {
    uint32_t factor = 22695477u;
    uint32_t state = uint32_t(seed);
    for (; draws > 0; draws >>= 1) {
        if (draws & 1) state *= factor;
        factor *= factor;
    }
    return int32_t(state);
}
