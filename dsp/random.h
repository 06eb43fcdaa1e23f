#pragma once

#include <cstdint>

#include "dsp/globals.h"

// The engine's one noise sequence: a multiplicative generator on randomSeed.
// Returns one of 509 evenly spaced values in -254/255 .. 254/255.
inline double Random() {
    randomSeed = int32_t(uint32_t(randomSeed) * 22695477u);  // wraps like 32-bit signed
    const int32_t r = randomSeed % 255;                      // keeps the sign of the seed
    return r * double(0.003921569f);
}
