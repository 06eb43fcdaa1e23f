#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/rounding.h"

// A channel value as the 16-bit output writes it: full scale 1.0 is 32767,
// rounded to the nearest integer (ties to even), then held at the rails.
inline int32_t UnclampedOutputValue(double x) { return RoundToInt(x * 32767.0); }
inline int16_t ClampedOutputValue(int32_t value) { return int16_t(std::clamp(value, -32768, 32767)); }
